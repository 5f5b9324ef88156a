/* get_d returns 2 * 10 + 3 = 23, from this file's own mode and count. */
enum mode { X, Y, Z };
static int count = 3;

int get_d(void) {
  enum mode m = Z;
  return m * 10 + count;
}
