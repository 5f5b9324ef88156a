/* A static initialiser takes the sizes of two local variables. */
int f(int n) {
  long mask = 7;
  static const int bits = sizeof(mask) * 8 + sizeof n;
  return bits + (int)mask;
}
