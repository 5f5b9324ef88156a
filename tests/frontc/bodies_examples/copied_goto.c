/* Short-circuit conditions that guard a goto or a continue. */
int g(int a, int b, int *p) {
  int i, s = 0;
  if (a || b) goto done;
  for (i = 0; i < 4; i++) { if (a == i || b == i) continue; s += i; }
  do { if (s && p) goto done; s--; } while (s > 0);
  *p = s;
done:
  return s;
}
