/* get_e adds 'b' and 3, 101 in ASCII, using its own two-member buf. */
struct buf {
  char *data;
  int len;
};

int twice(int x) { return 2 * x; }

int get_e(void) {
  struct buf b = {"abc", 3};
  return b.data[1] + b.len;
}
