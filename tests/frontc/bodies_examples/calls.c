/* Calls placed in initialisers, assignments, conditional expressions, a discarded argument and a
   statement expression. */
extern void *malloc(unsigned int);
int f(int);
int k(int n, int c) {
  char *p = (char *)malloc(n);
  char *q;
  int tmpval; long z;
  q = (char *)malloc(n);
  tmpval = f(1); z = (long)tmpval;
  z = c ? f(1) : f(2);
  f(c ? f(3) : 0);
  z = c && n;
  n = ({ int t = f(4); t * 2; });
  return *p + *q + (int)z;
}
