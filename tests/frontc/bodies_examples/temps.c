/* Calls inside a sum and a loop condition with a side effect. */
int f(int);
int h(int x) {
  int r = f(x) + f(x + 1);
  while (x-- > 0)
    r += f(x) ? 1 : 2;
  return r;
}
