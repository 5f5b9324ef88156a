/* A counted loop followed by a two-part condition. */
int g;
int sum(int *a, int n) {
  int s = 0, i;
  for (i = 0; i < n; i++)
    s += a[i];
  if (s > 100 && g) s = 100;
  return s;
}
