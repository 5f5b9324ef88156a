/* Every kind of expression: constants, lvalues with offsets, operators,
   casts, sizes, addresses, calls through pointers. */
struct point {
  int x;
  int y[2];
};

int table[4];
double scale = 1.5;

int twice(int v) { return v * 2; }

int use(struct point *p, unsigned char c, long long big) {
  int (*fn)(int) = twice;
  int r = -p->x + ~p->y[1] - !c;
  r = r * 3 / 2 % 7 + (r << 2) - (r >> 1);
  r = (r & 12) | (r ^ 5);
  r = (r < 1) + (r > 2) + (r <= 3) + (r >= 4) + (r == 5) + (r != 6);
  r += (int)big + (int)(scale * 2.0) + sizeof(struct point) + sizeof r;
  r += table[r & 3] + *(&table[1]) + fn(r);
  const char *s = "a\"b\n";
  r += s[1] + 'q';
  return r > 0 ? r : -r;
}
