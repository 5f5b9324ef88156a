/* Logical negation, indexing through arrays and pointers, and arithmetic that mixes integer,
   floating and pointer operands. */
int nots(long long x, double d, unsigned u) { return !x + !d + !u; }
int lv(int a[4][3], int *p, int **pp, int i) { struct s { int v[2]; } st, *sp = &st; char c = 'a'; st.v[1] = 2;
  return a[1][2] + p[3] + pp[1][2] + st.v[1] + sp->v[0] + (c == '\377') + (*&i) + p[i++]; }
int ar(char c, unsigned u, double d, char *p, char *q, long l) { int x = c + 1; unsigned y = u * 2; double z = d / 2; int w = p - q; int v = p == 0; int t = p < q; long s = l << c; c += 1; p += 2; u <<= 3; return x + y + z + w + v + t + s; }
