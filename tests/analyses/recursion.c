/* Mutual recursion: f and g are one component of the call graph and share
   their transitive mod/ref sets; h is called from it. */
int x, y, z, r;
void h(void) { z = r; }
void g(int n);
void f(int n) { x = n; if (n > 0) g(n - 1); }
void g(int n) { y = n; if (n > 0) f(n - 1); else h(); }
int main(void) { f(3); return x + y + z; }
