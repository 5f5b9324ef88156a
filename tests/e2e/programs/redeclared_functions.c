#include <stdio.h>
/* Functions declared again after their definitions, with and without
   parameter names, as amalgamated sources do. */
typedef struct Interp { int level; } Interp;
int setup(Interp *interp) { return interp->level + 1; }
int twice(int n, const char *label) { printf("%s\n", label); return 2 * n; }
extern int setup(Interp *);
int twice(int count, const char *);
int main(void) {
  Interp i = {4};
  printf("%d %d\n", setup(&i), twice(3, "three"));
  return 0;
}
