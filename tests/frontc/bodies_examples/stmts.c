/* Continue in two kinds of loop, switches with a case range, a long long label and a body without
   braces, and a computed goto through a local table. */
int cont(int *a, int n) { int i, s = 0; for (i = 0; i < n; i++) { if (a[i] < 0) continue; s += a[i]; } do { if (s) continue; s++; } while (s < 3); return s; }
int sw(char c, long long w) { int n = 0, m = 0, r = 0;
  switch (c) { case 'a': case 'b': n++; break; case 1 ... 3: m = 0; default: ; }
  switch (w) { case 5000000000LL: r = 1; break; }
  switch (n) case 9: r = 9;
  return n + m + r; }
int cg(int i) { void *t[] = { &&l1, &&l2 }; goto *t[i]; l1: return 1; l2: return 2; }
