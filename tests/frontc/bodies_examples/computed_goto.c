/* Dispatches on bytes of code through a static table of label addresses. */
int run(const unsigned char *code) {
  static const void *const table[] = { &&op_add, &&op_twice, &&op_end };
  int acc = 0;
  goto *table[*code];
op_add: acc++; goto *table[*++code];
op_twice: acc *= 2; goto *table[*++code];
op_end: return acc;
}
