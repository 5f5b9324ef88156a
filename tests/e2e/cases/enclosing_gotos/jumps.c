/* Labels on statements that enclose gotos to themselves: a loop, a switch,
   an if and a block, each jumped to from inside, the switch also from
   before it and the block from after it. The label of a block goes to its
   first statement. Last, a goto from before a loop into its body, which
   jumps back to the loop. */
int loop(int n) {
  int k = 0;
retry:
  while (n > 0) {
    n--;
    if (n == 5) {
      k++;
      goto retry;
    }
  }
  return k;
}

int choose(int c) {
  int r = 0;
  if (c < 0)
    goto again;
again:
  switch (c) {
  case 0:
    c = 1;
    goto again;
  default:
    r++;
  }
  return r;
}

int branch(int x) {
top:
  if (x < 10) {
    x += 3;
    goto top;
  }
  return x;
}

int block(int x) {
body: {
  if (x > 5) {
    x -= 2;
    goto body;
  }
  x--;
}
  if (x > 0)
    goto body;
  return x;
}

int enter(int x) {
  goto inside;
again:
  while (x) {
  inside:
    if (x > 3) {
      x--;
      goto again;
    }
    x -= 2;
  }
  return x;
}
