/* First file: a shared struct, an extern used across files, a static that
   clashes with the other file's. */
struct pair {
  int a, b;
};
extern int shared;
static int helper(int x) { return x + 1; }
int sum(struct pair *p) { return helper(p->a) + p->b + shared; }
