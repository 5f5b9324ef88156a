/* Second file: the same struct, the definition of the extern, its own
   static helper. */
struct pair {
  int a, b;
};
int shared = 10;
static int helper(int x) { return x * 2; }
int sum(struct pair *p);
int main(void) {
  struct pair p = {1, 2};
  return sum(&p) + helper(3);
}
