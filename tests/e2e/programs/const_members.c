/* Locals of struct types with const members, initialised member by member:
   members of a const struct member, bit-fields (const ones and ones inside
   a const member), const arrays and arrays of const structs. */
#include <stdio.h>

struct In { unsigned long long a, b; };
struct Out { unsigned long long x; const struct In in; short y; };
struct Bits { unsigned a : 8; const unsigned b : 8; };
struct Packed { unsigned lo : 4; unsigned hi : 4; int n; };
struct Holder { const struct Packed p; const int v[2]; const struct In pair[2]; };
struct Deep { const struct Holder h; int tail; };

int f(void) {
  struct Out o = {1, {2, 3}, 4};
  struct Bits s = {1, 2};
  return (int)o.in.b + s.b + o.y;
}

int main(void) {
  struct Holder h = {{5, 6, 7}, {8, 9}, {{10, 11}, {12, 13}}};
  struct Deep d = {{{1, 2, 3}, {4, 5}, {{6, 7}, {8, 9}}}, 10};
  printf("%d\n", f());
  printf("%u %u %d %d %d %llu %llu\n", h.p.lo, h.p.hi, h.p.n, h.v[0], h.v[1], h.pair[0].b,
         h.pair[1].a);
  printf("%u %u %d %d %llu %llu %d\n", d.h.p.lo, d.h.p.hi, d.h.p.n, d.h.v[1], d.h.pair[0].a,
         d.h.pair[1].b, d.tail);
  return 0;
}
