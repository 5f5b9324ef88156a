/* Assigns through the result of a call and passes builtins arguments that need a conversion. */
extern int *where(void) __attribute__((__const__));
int h(double d, int n) {
  *where() = 0;
  if (__builtin_expect(n > 3, 0)) return 1;
  double big = __builtin_huge_val();
  float inf = __builtin_inff();
  return (d < big) + (inf > 0) + __builtin_isnan(d) + __builtin_popcount(n) + (int)__builtin_fabsf(d);
}
