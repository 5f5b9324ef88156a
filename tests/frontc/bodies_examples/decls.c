/* Local initialisers for scalars, partly filled arrays and a variable-length array. */
int m(void) { int a = 1; a = 5; int b = a; return b; }
int arrs(void) { int big[100] = {1}; char buf[20] = ""; int v[4] = {1, 2}; return big[0] + buf[0] + v[3]; }
int vla(int n) { int a[n]; a[0] = 1; return a[0] + (int)sizeof a; }
