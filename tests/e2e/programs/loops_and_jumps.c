/* Control flow the translator must keep: loops with break and continue,
   switch fall-through, gotos both ways, early returns, and && / || used as
   values and as conditions. */
#include <stdio.h>

static int collatz(int n) {
  int steps = 0;
again:
  if (n == 1)
    goto done;
  n = n % 2 ? 3 * n + 1 : n / 2;
  steps++;
  goto again;
done:
  return steps;
}

static int classify(int c) {
  int r = 0;
  switch (c) {
  case 0:
    r += 1;
  case 1:
    r += 2;
    break;
  case 7:
    return -7;
  default:
    r = c * 10;
  }
  return r;
}

int main(void) {
  int total = 0;
  for (int i = 0; i < 20; i++) {
    if (i % 3 == 0 && i % 2)
      continue;
    if (i > 15 || i == -1)
      break;
    total += collatz(i + 1) + classify(i % 9);
  }
  int k = 0;
  do {
    k += 3;
  } while (k < 100 && !(k % 17 == 0));
  int both = (total > 5) && (k > 5), either = (total < 0) || (k == 102);
  printf("%d %d %d %d\n", total, k, both, either);
  return 0;
}
