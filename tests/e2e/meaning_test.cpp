// Small programs whose printed C once computed something else, stopped the
// run or did not build: the C printed after conversion (--cilout) and after
// the last stage (--varnelout) must print and return what the original does,
// on i386 (gcc -m32 under qemu-i386) and on x86_64 (--machine x86_64, gcc
// -m64).

#include "driver/varnel_run.h"
#include "run_program.h"

namespace driver_test {
namespace {

struct Case {
  const char *name;
  const char *source;
  std::vector<std::string> extraArgs = {};
  // Why the case does not hold on x86_64 yet, or null.
  const char *notOnX86_64 = nullptr;
};

const Case kCases[] = {
    // The value of an assignment is the value stored, even when the store
    // moves the lvalue it went through.
    {"assignment_moves_its_lvalue", R"c(
#include <stdio.h>
int main(void) {
  char p[3] = {0, 2, 5};
  int v;
  if ((*(p + p[0]) = p[1]) != 2) return 1;
  p[0] = 0;
  if (p[p[0]] = p[1]) ; else return 2;
  p[0] = 0;
  v = (p[p[0]] = 1) + 1;
  printf("%d %d %d %d\n", p[0], p[1], p[2], v);
  return 0;
}
)c"},
    {"increment_moves_its_lvalue", R"c(
#include <stdio.h>
struct l { struct l **next; };
int main(void) {
  unsigned long a, *q;
  char c[2] = {0, 7}, d;
  struct l s[4], *r[4], *old, *b;
  q = (unsigned long *)&q;
  a = ++(*q);
  if (a - 1 != (unsigned long)&q) return 1;
  r[0] = s; r[0]->next = &r[0]; old = *r[0]->next;
  b = (*r[0]->next += 1);
  if (old + 1 != b) return 2;
  d = (c[c[0]] += 1);
  printf("%d %d %d\n", c[0], c[1], d);
  return 0;
}
)c"},
    // Constant folding promotes its operand before it computes.
    {"negated_narrow_constant", R"c(
#include <stdio.h>
static int g = -(unsigned char)1;
static int h = -(unsigned short)2 + ~(unsigned char)0;
int main(void) {
  int x = -(unsigned char)1;
  long long y = -(unsigned short)3;
  printf("%d %d %d %lld\n", g, h, x, y);
  return 0;
}
)c"},
    // A narrowing cast of a call's result is applied.
    {"narrowed_call_result", R"c(
#include <stdio.h>
static int f(void) { return 0x101; }
static double d(void) { return 1.75; }
int main(void) {
  int c = (char)f();
  int e;
  short s = (unsigned char)f();
  e = (char)f();
  long long w = (int)d();
  printf("%d %d %d %lld\n", c, e, s, w);
  return 0;
}
)c"},
    {"sizeof_of_a_cast", R"c(
#include <stdio.h>
int main(void) {
  printf("%d %d %d %d\n", (int)sizeof((char)0), (int)sizeof((short)0),
         (int)sizeof((unsigned char)300), (int)__alignof__((short)1));
  return 0;
}
)c"},
    // A static local and a later file-scope static of the same name.
    {"static_local_and_later_static", R"c(
#include <stdio.h>
int g(void) { static int s; s++; return s; }
float h(void) { static float t; t += 1.5f; return t; }
static int s;
static int t;
int main(void) {
  s = 10;
  t = 7;
  g();
  h();
  printf("%d %d %d %g\n", s, g(), t, h());
  return 0;
}
)c"},
    {"address_of_string_literal", R"c(
#include <stdio.h>
int main(void) {
  char (*p)[4] = &"abc";
  printf("%s %d %d\n", *p, (int)sizeof(*p), (int)sizeof(&"hello"[0]));
  return 0;
}
)c"},
    {"multi_dimensional_vla", R"c(
#include <stdio.h>
int f(int n, int m) {
  int a[n][m + 1];
  char b[2][n][3];
  int t = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j <= m; j++) a[i][j] = i * 10 + j;
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < n; j++)
      for (int k = 0; k < 3; k++) b[i][j][k] = (char)(i + j + k);
  int *row = a[2];
  for (int j = 0; j <= m; j++) t += row[j] + *(a[1] + j);
  printf("%d %d %d %d %d\n", (int)sizeof(a), (int)sizeof(a[0]), (int)sizeof(b[1]),
         a[2][1], b[1][n - 1][2]);
  return t + a[n - 1][m];
}
int main(void) {
  printf("%d\n", f(3, 4));
  return 0;
}
)c"},
    {"omitted_middle_operand", R"c(
#include <stdio.h>
static int v = 0 ?: 5;
static int w = 3 ?: 5;
static int calls;
static int next(void) { return calls++; }
int k(int x) { return x ?: -1; }
int main(void) {
  int a = next() ?: 9, b = next() ?: 9;
  printf("%d %d %d %d %d %d %d\n", v, w, k(3), k(0), a, b, calls);
  return 0;
}
)c"},
    {"named_asm_operands", R"c(
#include <stdio.h>
int main(void) {
  int x = 42, y = 42;
  asm("mov %[in], %[out]" : [out] "=r"(x) : [in] "r"(y));
  printf("%d\n", x);
  return 0;
}
)c"},
    {"named_asm_operands_stripped",
     R"c(
#include <stdio.h>
int main(void) {
  int x = 42, y = 42;
  asm("mov %[in], %[out]" : [out] "=r"(x) : [in] "r"(y));
  printf("%d\n", x);
  return 0;
}
)c",
     {"--stripASM"}},
    {"local_labels", R"c(
#include <stdio.h>
#define CLAMP(x) ({ __label__ out; int r = (x); if (r > 5) { r = 5; goto out; } r *= 2; out: r; })
int twice(int a, int b) {
  __label__ done;
  int s = CLAMP(a) + CLAMP(b);
  if (s > 8) goto done;
  s = -s;
done:
  return s;
}
int main(void) {
  printf("%d %d %d\n", twice(1, 2), twice(2, 7), twice(9, 9));
  return 0;
}
)c"},
    {"compound_literal_in_static_initialiser", R"c(
#include <stdio.h>
typedef struct { int l; } spinlock_t;
struct list { struct list *next, *prev; };
struct T { spinlock_t lock; struct list list; };
static struct T v = { .lock = (spinlock_t){ 3 }, .list = { &v.list, &v.list } };
struct empty { };
struct S { int a; struct empty foo; int b; };
struct S X = { .a = 1, .foo = (struct empty){ }, .b = 2 };
int main(void) {
  static struct T w = { (spinlock_t){ 4 } };
  printf("%d %d %d %d %d\n", v.lock.l, v.list.next == &v.list, X.a, X.b, w.lock.l);
  return 0;
}
)c"},
    // GCC vector types: layout, element-wise operators with vector and
    // scalar operands, comparisons, subscripts, casts of equal size, literals
    // and initialisers.
    {"gcc_vector_types", R"c(
#include <stdio.h>
typedef int v4si __attribute__((vector_size(16)));
typedef unsigned v4su __attribute__((vector_size(16)));
typedef short v4hi __attribute__((vector_size(8)));
typedef float v4sf __attribute__((vector_size(16)));
typedef int v2si __attribute__((vector_size(8)));
struct S { char c; v2si a; v4sf f; };
static v4si g = {1, 2, 3};
static v4si twice(v4si x) { return x + x; }
int main(void) {
  v4si a = {10, -20, 30, 40}, b = (v4si){3, 4, 5, 6}, c;
  v4sf f = {1.5f, 2.5f, -3.0f, 4.0f};
  v4hi h = {1, 2, 3, 4};
  c = a / b + 2 * g - (a % b) ^ ~b;
  c[3] = a[0] << 2;
  c += (v4si)(a > b);
  v4su u = (v4su)a >> 1;
  f = f * 2.0f - (v4sf){0.5f, 0.5f, 0.5f, 0.5f};
  long long ll = (long long)h;
  v4si m = -twice(g);
  printf("%d %d %d %d\n", c[0], c[1], c[2], c[3]);
  printf("%u %u %d %d\n", u[0], u[1], twice(a)[1], m[2]);
  printf("%g %g %g %lld\n", f[0], f[2], f[3], ll);
  printf("%u %u %u %u\n", (unsigned)sizeof(struct S), (unsigned)__builtin_offsetof(struct S, a),
         (unsigned)__builtin_offsetof(struct S, f), (unsigned)__alignof__(v4si));
  return 0;
}
)c"},
    {"old_style_definition_called_short", R"c(
#include <stdio.h>
void f(s1, s2) char *s1, *s2; { printf("%s\n", s1); }
int g(a, b) int a, b; { return a + 1; }
int main(void) {
  f("one");
  f("a", "b");
  printf("%d\n", g(4));
  return 0;
}
)c"},
    // A real operand of a complex operation stays real (x * z is not
    // (x + 0i) * z: the signs of zero and infinities differ); the parts
    // are written through memory.
    {"complex_arithmetic", R"c(
#include <stdio.h>
typedef _Complex double cd;
static _Complex float gf = 1.5f + 2.0if;
cd gd = 3.0 - 4.0i;
_Complex long double gl = 2.0L;
double parts[2] = { __real__ (1.0 + 2.0i), 5.0 };
cd scale(cd a, double k) { return a * k; }
_Complex float conj1(_Complex float z) { return ~z; }
int main(void) {
  cd z = gd;
  double d = 2.0;
  z = z * d + 1;
  __real__ z = 7.0;
  __imag__ z += 0.5;
  double *pi = &__imag__ z;
  *pi *= 2;
  _Complex float f = conj1(gf) / 2;
  cd w = scale(z, -1.0);
  int eq = (w == -z) + (z != 0) + !z;
  long double r = __real__ gl + __imag__ gl;
  _Bool b = w;
  z++;
  double neg = -1.0;
  cd zero = 0.0;
  cd m = neg * zero;
  printf("%g %g | %g %g | %g %g | %d %Lg %d %d\n", __real__ z, __imag__ z, (double)__real__ f,
         (double)__imag__ f, __real__ w, __imag__ w, eq, r, b, (int)z);
  printf("%g %g %g %g %d %d %d\n", parts[0], parts[1], __real__ m, __imag__ m,
         (int)sizeof gf, (int)sizeof gd, (int)sizeof gl);
  return 0;
}
)c"},
    // Constant contexts: the chosen operand of __builtin_choose_expr and
    // the answer of __builtin_types_compatible_p.
    {"choose_expr_and_type_traits_as_constants", R"c(
#include <stdio.h>
int y;
int z = __builtin_choose_expr(!__builtin_constant_p(y), 3, 4);
char bound[__builtin_choose_expr(sizeof(int) == 4, 6, 9)];
float same[__builtin_types_compatible_p(int, typeof(y)) + 1];
int main(void) {
  static long s = __builtin_choose_expr(1, 10L, "no") + __builtin_types_compatible_p(char *, int);
  printf("%d %d %d %ld %d\n", z, (int)sizeof bound, (int)sizeof same, s,
         __builtin_types_compatible_p(long double, double));
  return 0;
}
)c"},
    // A local typedef of a variably sized array fixes its length where it
    // stands, once, whatever later changes the variables it reads.
    {"variably_sized_typedef", R"c(
#include <stdio.h>
int f(int n, int rounds) {
  int total = 0;
  for (int i = 0; i < rounds; i++) {
    typedef int row[n++ + 1];
    typedef row grid[2];
    row a;
    grid g;
    for (unsigned j = 0; j < sizeof a / sizeof a[0]; j++) a[j] = (int)j;
    g[1][0] = a[sizeof(row) / sizeof(int) - 1];
    total += (int)sizeof(row) + (int)sizeof(grid) + (int)sizeof g + g[1][0] + n;
  }
  return total;
}
int main(void) {
  printf("%d %d\n", f(2, 3), f(0, 1));
  return 0;
}
)c"},
    // A bit-field narrower than int is read as an int, whatever its declared
    // type; a cast to that type still converts.
    {"narrow_bitfield_promotes_to_int", R"c(
#include <stdio.h>
struct B {
  unsigned u3 : 3;
  unsigned long long l5 : 5;
  unsigned long long w : 32;
  signed int i : 7;
  unsigned int u : 7;
};
int main(void) {
  struct B b = {1, 1, 3, -13, 61};
  int i = -13;
  printf("%d %d %d\n", (b.u3 - 2) < 0, (b.l5 - 2) < 0, (b.w - 4) < 0);
  printf("%d %d %u %u\n", i % b.u, b.i % b.u, i % (unsigned)b.u, b.i % (unsigned int)b.u);
  printf("%d %d %d\n", -b.u3 < 0, ~b.u < 0, b.u / -1);
  b.u /= -1;
  printf("%d\n", b.u);
  return 0;
}
)c"},
    // GCC gives an unsigned long long bit-field of 33 to 63 bits a type of
    // that many bits: arithmetic on it wraps there, an int it meets converts
    // to it, a signed 64-bit operand wins over it.
    {"wide_bitfield_arithmetic_wraps_at_its_width", R"c(
#include <stdio.h>
typedef unsigned long long u64;
struct S {
  unsigned long long a : 2;
  unsigned long long w : 32;
  unsigned long long c : 33;
  u64 d : 40;
  long long e : 40;
};
int main(void) {
  struct S s = {0, 2, 2, 2, -3};
  int m = -7;
  printf("%llx %d\n", (unsigned long long)(s.w - 8), (int)sizeof(s.w - 8));
  printf("%llx %llx %llx\n", (unsigned long long)(s.c - 8), (unsigned long long)(s.d - 8),
         (unsigned long long)(s.c + s.d - 8));
  printf("%llx %llx %llx\n", (unsigned long long)((s.d - 8) * s.c), (unsigned long long)-s.d,
         (unsigned long long)~s.d);
  printf("%llx %llx %llx\n", (unsigned long long)(s.d << 39), (unsigned long long)(s.d - 8u),
         s.d - 8 + 0ULL);
  printf("%lld %d %d %d\n", s.d - 8LL, (s.d - 8) > 0, s.d - 8 > -7, s.d > m);
  printf("%llx %llx %llx\n", (unsigned long long)(s.d / m), (unsigned long long)(s.d % m),
         (unsigned long long)((s.d - 8) >> 4));
  printf("%llx %llx %llx\n", (unsigned long long)(s.d | m), (unsigned long long)(s.d ^ -1),
         (unsigned long long)((s.c - 3) + s.d));
  printf("%llx %d %d\n", (unsigned long long)(s.e + s.d), s.e < s.d, (s.e + s.c) < 0);
  printf("%.1f %llx\n", (double)(s.d - 8), (unsigned long long)((s.d - 8) & 0xff));
  s.d = 0x8000000000ULL;
  printf("%llx %llx %llx\n", ((unsigned long long)(s.d - 8)) + 8,
         (unsigned long long)s.d * (unsigned long long)s.c,
         (u64)(s.d & s.d) * (unsigned long long)(s.d | s.c));
  return 0;
}
)c"},
    // The value of an increment, a store or a conditional keeps that type
    // (a negative branch converts to it); a store into the bit-field
    // truncates. A 32-bit one is an unsigned int in a conditional too, and
    // the old value of any bit-field has its type.
    {"wide_bitfield_values_keep_their_width", R"c(
#include <stdio.h>
typedef unsigned long long u64;
struct S {
  u64 d : 40;
  unsigned long long c : 33;
  unsigned long long w : 32;
  long long e : 40;
  unsigned u7 : 7;
} s = {2, 3, 4, -5, 3};
static u64 f(u64 x) { return x; }
int main(void) {
  int i = -1, k = 1;
  unsigned long long v;
  printf("%llx\n", (unsigned long long)(s.d++ - 3));
  s.d = 3;
  v = s.d - 5;
  printf("%llx %llx\n", v, f(s.d - 5));
  printf("%llx %llx\n", (unsigned long long)(--s.c - 5), (unsigned long long)((s.d -= 4) + 0ULL));
  s.d = 0;
  printf("%llx\n", (unsigned long long)((s.d = 1) - 2));
  printf("%llx %llx\n", (unsigned long long)((k ? s.d : 0) - 2), (unsigned long long)((k, s.d) - 2));
  printf("%llx %llx %llx\n", (unsigned long long)(k ? i : s.d), (unsigned long long)(k ? s.e : s.c),
         (unsigned long long)~(k ? s.e : s.d));
  printf("%llx %llx\n", (unsigned long long)((k ? s.w : 0) - 5), (unsigned long long)(k ? i : s.w));
  printf("%d %llx %llx\n", (s.u7++ - 8) < 0, (unsigned long long)(s.w-- - 8),
         (unsigned long long)(s.w++ * -s.d));
  i /= s.d + 1;
  s.d += 0xffffffffffULL;
  printf("%d %llx\n", i, (unsigned long long)s.d);
  _Bool b = 1;
  s.d = 0xffffffffffULL;
  b += s.d;
  printf("%d\n", b);
  s.c *= 5;
  s.d = -s.c;
  printf("%llx %llx\n", (unsigned long long)s.c, (unsigned long long)s.d);
  return 0;
}
)c"},
    // The size of a parameter declared as an array is evaluated on entry.
    {"parameter_array_size_side_effect", R"c(
#include <stdio.h>
static int f(int n, int a[n++], int m, int c[m += 2]) { return n * 100 + m; }
int main(void) {
  int a[4], b[9];
  printf("%d\n", f(3, a, 5, b));
  return 0;
}
)c"},
    // What the initialised member of a union does not cover is zero.
    {"union_initialiser_zeroes_the_rest", R"c(
#include <stdio.h>
union U { char c; int j[4]; };
static void dirty(void) {
  volatile int junk[64];
  for (int k = 0; k < 64; k++) junk[k] = -1;
}
static void show(void) {
  union U u = {};
  union U v = {5};
  printf("%d %d %d %d\n", u.j[1], u.j[3], v.c, v.j[2]);
}
int main(void) {
  dirty();
  show();
  return 0;
}
)c"},
    // A cast that takes a qualifier away the model does not see.
    {"cast_drops_const_of_member", R"c(
#include <stdio.h>
typedef struct { int c, l; char ch[4]; } pstr;
pstr ao = {2, 2, "OK"};
const pstr *const a = &ao;
int main(void) {
  if (a->ch[a->l] == 0) ((char *)a->ch)[a->l] = '!';
  printf("%s\n", ao.ch);
  return 0;
}
)c"},
    // A variable-length array met again (a loop, a jump back) reuses its
    // stack instead of taking more each time.
    {"variable_length_array_met_again", R"c(
#include <stdio.h>
void *volatile p;
int main(void) {
  int n = 0, t = 0;
  for (int k = 0; k < 100000; k++) {
    int x[k % 1000 + 1];
    x[k % 1000] = k;
    p = x;
    t += x[k % 1000] & 1;
  }
lab:;
  int y[n % 1000 + 1];
  y[n % 1000] = n;
  p = y;
  n++;
  if (n < 100000) goto lab;
  printf("%d %d %d\n", t, n, y[(n - 1) % 1000]);
  return 0;
}
)c"},
    // What depends on the machine: the types of literals, of sizeof and of
    // a pointer difference, the usual conversions at the machine's widths,
    // folded and computed, and pointers compared at full width.
    {"machine_widths", R"c(
#include <stdio.h>
#include <stdlib.h>
#include <limits.h>
#include <stddef.h>
struct rec { char c; long l; long double d; short s; };
enum big { SMALL = 1, LARGE = 0x100000000LL };
struct holder { char c; enum big e; };
static long folded = LONG_MAX / 3 + (-1L < 1U) + (-1LL < 1UL) * 2;
static unsigned long mask = ~0UL >> 1;
int main(void) {
  long l = -1;
  unsigned u = 1;
  long long ll = -1;
  unsigned long ul = 1;
  int a[8], local = 0;
  char *heap = malloc(1);
  printf("%d %d %d %d %d %d\n", (int)sizeof 2147483648, (int)sizeof 4294967295,
         (int)sizeof 0xFFFFFFFF, (int)sizeof 0x100000000, (int)sizeof 1L, (int)sizeof(size_t));
  printf("%d %d %d %d\n", (int)sizeof(&a[5] - &a[1]), (int)sizeof(sizeof(int)),
         (int)sizeof(offsetof(struct rec, s)), (int)(&a[5] - &a[1]));
  printf("%d %d %ld %lu\n", l < u, ll < ul, folded, mask);
  printf("%d %d %d %d %d %d\n", (int)sizeof(struct rec), (int)offsetof(struct rec, d),
         (int)offsetof(struct rec, s), (int)_Alignof(struct rec), (int)sizeof(struct holder),
         (int)_Alignof(long double));
  printf("%d %d\n", (char *)&local > heap, heap < (char *)&local);
  printf("%ld %lu %lld\n", LONG_MAX, ULONG_MAX, (long long)(l * 3000000000L));
  free(heap);
  return 0;
}
)c"},
    // va_list as the machine has it (an array of one record on x86_64):
    // passed on, copied, read with va_arg of several types.
    {"va_list_passed_and_copied", R"c(
#include <stdio.h>
#include <stdarg.h>
struct pair { long a; double b; };
static long sum(int n, va_list ap) {
  long s = 0;
  for (int i = 0; i < n; i++) s += va_arg(ap, long);
  return s;
}
static void show(const char *fmt, ...) {
  va_list ap, again;
  char buf[64];
  va_start(ap, fmt);
  va_copy(again, ap);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  printf("%s|%d\n", buf, va_arg(again, int));
  va_end(again);
}
static double mixed(int n, ...) {
  va_list ap;
  double d = 0;
  va_start(ap, n);
  long first = sum(2, ap);
  struct pair p = va_arg(ap, struct pair);
  d = va_arg(ap, double) + p.b + (double)p.a;
  va_end(ap);
  return d + first;
}
int main(void) {
  struct pair p = {5, 0.25};
  show("%d-%s-%ld", 7, "x", 1L << 20);
  printf("%g %d\n", mixed(0, 10L, 20L, p, 1.5), (int)sizeof(va_list));
  return 0;
}
)c"},
    // A va_list parameter is a pointer to the list on x86_64 (as an array
    // parameter is): sizeof and __alignof__ measure a pointer there, also in
    // a static initialiser and an array length.
    {"va_list_parameter_size", R"c(
#include <stdio.h>
#include <stdarg.h>
static int measure(int n, va_list ap) {
  static int s = sizeof(ap);
  char b[sizeof ap];
  return s * 100 + (int)sizeof b * 10 + (int)__alignof__(ap) + va_arg(ap, int) * n;
}
static int f(int n, ...) {
  va_list ap;
  va_start(ap, n);
  int r = measure(n, ap) * 1000 + (int)sizeof ap;
  va_end(ap);
  return r;
}
int main(void) {
  printf("%d\n", f(2, 7));
  return 0;
}
)c"},
    // Variable-length arrays count their bytes in size_t.
    {"vla_sizes_in_size_t", R"c(
#include <stdio.h>
static unsigned long long grid(long n, long m) {
  typedef char g[n][m];
  return sizeof(g);
}
static int last(long n, int k) {
  char a[n];
  int b[k][n % 7 + 1];
  a[n - 1] = 3;
  b[k - 1][n % 7] = 4;
  return a[n - 1] + b[k - 1][n % 7] + (int)(sizeof a >> 10) + (int)sizeof b;
}
int main(void) {
  printf("%llu %llu %d\n", grid(100000, 100000), grid(3, 5), last(5L << 10, 3));
  return 0;
}
)c"},
    // 128-bit integers (x86_64): conversions and arithmetic in them are
    // computed, not folded at 64 bits.
    {"int128_arithmetic", R"c(
#include <stdio.h>
int main(void) {
#ifdef __SIZEOF_INT128__
  unsigned long long a = 0xFFFFFFFFFFFFFFFFULL, b = 3;
  unsigned __int128 p = (unsigned __int128)a * b;
  __int128 big = (__int128)1 << 100, neg = -(__int128)5;
  static unsigned __int128 s = ((unsigned __int128)1 << 64) + 7;
  printf("%llu %llu %d %d %llu %d\n", (unsigned long long)(p >> 64), (unsigned long long)p,
         (int)(big >> 98), (int)(neg / 2), (unsigned long long)(s >> 64), (int)sizeof(__int128));
#else
  printf("no __int128\n");
#endif
  return 0;
}
)c"},
    // __alignof__ of a function is 1, as GCC says, also in the constants the
    // front end folds itself (an explicit `aligned` still counts).
    {"alignof_function", R"c(
#include <stdio.h>
int f(int x) { return x + 1; }
void wide(void) __attribute__((aligned(64)));
void wide(void) {}
_Static_assert(__alignof__(f) == 1, "as GCC");
enum { A = __alignof__(f), B };
struct bits { unsigned w : 28 + __alignof__(f); unsigned rest : 3; };
int arr[B], big[__alignof__(wide)];
static int tab[] = { [__alignof__(f)] = 5 };
int main(void) {
  static int g = __alignof__(f);
  int local[__alignof__(f) * 3];
  int chosen = __builtin_choose_expr(__alignof__(f) == 1, 10, 20);
  switch (chosen) { case __alignof__(f) + 9: chosen++; }
  printf("%d %d %d %d %d\n", (int)__alignof__(f), (int)__alignof__(main), g, A, B);
  printf("%d %d %d %d %d %d\n", (int)sizeof(struct bits), (int)sizeof arr, (int)sizeof big,
         (int)sizeof tab, (int)sizeof local, chosen);
  return 0;
}
)c"},
    // Library functions called undeclared have the prototype GCC knows for
    // them: their pointer and long results are not cut to an int.
    {"undeclared_library_functions", R"c(
int printf(const char *, ...);
int main(void) {
  char *p = malloc(32);
  char *r = memset(p, 'x', 31);
  p[31] = 0;
  char *q = strchr(p + 3, 'x');
  long big = labs(-5L << 33);
  printf("%d %d %d %ld\n", (int)strlen(p), r == p, (int)(q - p), big >> 33);
  free(p);
  exit(0);
}
)c"},
    // The __sync family, which Clang resolves to the sized built-ins
    // (`__sync_fetch_and_add_4`, `_8`): the printed calls link.
    {"sync_builtins", R"c(
#include <stdio.h>
int lock;
long long wide = 5;
int main(void) {
  int old = __sync_val_compare_and_swap(&lock, 0, 1);
  int added = __sync_fetch_and_add(&lock, 2);
  long long w = __sync_add_and_fetch(&wide, 10);
  _Bool swapped = __sync_bool_compare_and_swap(&lock, 3, 9);
  __sync_synchronize();
  printf("%d %d %d %lld %d\n", old, added, lock, w, (int)swapped);
  return 0;
}
)c"},
    // GCC's own built-ins, called undeclared (or declared, for the jumps).
    {"undeclared_compiler_builtins", R"c(
#include <stdio.h>
static void *buf[5];
static void jump(void) { __builtin_longjmp(buf, 1); }
int main(void) {
  char *p = alloca(16);
  p[0] = 3;
  if (__builtin_setjmp(buf)) {
    printf("back %d\n", p[0]);
    return 0;
  }
  jump();
  return 1;
}
)c"},
    // Case ranges over unsigned 64-bit values are read as unsigned: a range
    // across 2^63 has its few values, not none.
    {"unsigned_case_ranges", R"c(
#include <stdio.h>
int f(unsigned long long x) {
  switch (x) {
  case 0xFFFFFFFFFFFFFFF0ULL ... 0xFFFFFFFFFFFFFFFFULL: return 1;
  case 0x7FFFFFFFFFFFFFFEULL ... 0x8000000000000001ULL: return 4;
  case 5 ... 7: return 2;
  default: return 3;
  }
}
int g(int x) {
  switch (x) {
  case -3 ... 2: return 1;
  default: return 0;
  }
}
int main(void) {
  printf("%d %d %d %d %d %d %d %d\n", f(-1ULL), f(0xFFFFFFFFFFFFFFF0ULL), f(0xFFFFFFFFFFFFFFEFULL),
         f(6), f(0x7FFFFFFFFFFFFFFFULL), f(0x8000000000000000ULL), g(-3), g(3));
  return 0;
}
)c"},
    // The intrinsics headers: Clang's shuffle and conversion built-ins are
    // GCC's too, and every function keeps the instruction set it is for.
    {
        "sse_intrinsics",
        R"c(
#include <immintrin.h>
#include <stdio.h>
__attribute__((target("sse2"))) int main(void) {
  __m128 a = _mm_set_ps(4.0f, 3.0f, 2.0f, 1.0f);
  __m128 b = _mm_set1_ps(2.5f);
  __m128 s = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 1, 2, 3));
  __m128i i = _mm_cvtps_epi32(_mm_mul_ps(s, b));
  __m128d d = _mm_cvtps_pd(a);
  __m128i w = _mm_unpacklo_epi16(i, _mm_set1_epi16(7));
  float out[4];
  int n[4], m[4];
  double e[2];
  _mm_storeu_ps(out, s);
  _mm_storeu_si128((__m128i *)n, i);
  _mm_storeu_si128((__m128i *)m, w);
  _mm_storeu_pd(e, d);
  printf("%g %g %g %g | %d %d %d %d | %g %g | %x %x\n", out[0], out[1], out[2], out[3], n[0],
         n[1], n[2], n[3], e[0], e[1], m[0], m[1]);
  return 0;
}
)c",
    },
};

using varnel_test::Machine;

class Meaning : public testing::TestWithParam<std::tuple<Case, Machine>> {};

TEST_P(Meaning, PrintedProgramBehavesAsTheOriginal) {
  const auto &[c, machine] = GetParam();
  if (machine != Machine::I386 && c.notOnX86_64) GTEST_SKIP() << c.notOnX86_64;
  Sandbox box;
  box.write("p.c", c.source);
  std::vector<std::string> args = c.extraArgs;
  if (machine != Machine::I386) args.insert(args.end(), {"--machine", "x86_64"});
  args.insert(args.end(), {"--cilout", "cil.c", "--varnelout", "last.c", "--out", "f.pl", "p.c"});
  RunResult r = box.run(args);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  auto run = [&, machine = machine](const std::string &file) {
    return varnel_test::buildAndRun(box.path(file).string() + ".exe", {box.path(file).string()},
                                    machine);
  };
  std::string expected = run("p.c");
  ASSERT_FALSE(expected.starts_with("build failed")) << expected;
  EXPECT_EQ(run("cil.c"), expected) << box.read("cil.c");
  EXPECT_EQ(run("last.c"), expected) << box.read("last.c");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Meaning,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Machine::I386, Machine::X86_64)),
                         [](const testing::TestParamInfo<std::tuple<Case, Machine>> &info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  varnel_test::machineName(std::get<1>(info.param));
                         });

// The facts state the sizes the model folds: a va_list parameter measures as
// a pointer on x86_64, a local va_list as the list itself.
TEST(VaListParameter, FactsMeasureAPointerOnX86_64) {
  Sandbox box;
  box.write("p.c", "#include <stdarg.h>\n"
                   "int param(va_list ap) { return sizeof ap; }\n"
                   "int local(void) { va_list ap; return sizeof ap + 1000; }\n");
  RunResult r = box.run({"--machine", "x86_64", "--out", "f.pl", "p.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string facts = box.read("f.pl");
  EXPECT_NE(facts.find("number(8)"), std::string::npos) << facts;
  EXPECT_NE(facts.find("number(24)"), std::string::npos) << facts;
}

// GCC gives a multi-character wide constant the value of its last character;
// Clang refuses it, and so does varnel, with an error that names it.
TEST(WideConstant, MultiCharacterIsRefused) {
  Sandbox box;
  box.write("p.c", "int w = L'ab';\nint main(void) { return w; }\n");
  RunResult r = box.run({"--cilout", "cil.c", "p.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(
      r.err.find("p.c:1:9: error: wide character literals may not contain multiple characters"),
      std::string::npos)
      << r.err;
}

// What the model cannot hold stops the run with an error naming the
// construct and its place.
TEST(Unrepresentable, IsRefusedByName) {
  const std::pair<const char *, const char *> cases[] = {
      {"int main(void) {\n  int k = 3;\n  int add(int x) { return x + k; }\n  return add(1);\n}\n",
       "p.c:3:18: note: GNU nested functions"},
      {"_Complex int ci;\nint main(void) { return 0; }\n",
       "p.c:1: Error: Cannot represent complex integer types"},
  };
  for (const auto &[source, message] : cases) {
    Sandbox box;
    box.write("p.c", source);
    RunResult r = box.run({"--cilout", "cil.c", "p.c"});
    EXPECT_EQ(r.status, 2) << source;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

// A function of a system header that the model cannot hold is kept as a
// declaration, with a warning and a gave_up fact; the same function in one of
// the program's own headers stays an error, which names the input read.
TEST(Unrepresentable, SystemHeaderFunctionsLoseOnlyTheirBody) {
  const char *header = "static inline int weird(void) {\n"
                       "  typedef float f3 __attribute__((ext_vector_type(3)));\n"
                       "  f3 v = {1, 2, 3};\n"
                       "  return (int)v[1];\n"
                       "}\n"
                       "static inline int fine(void) { return 4; }\n";
  Sandbox box;
  box.write("sys/h.h", header);
  box.write("own/h.h", header);
  box.write("p.c", "#include <h.h>\nint main(void) { return weird() + fine(); }\n");
  RunResult r = box.run(
      {"-isystem", "sys", "--cilout", "cil.c", "--out", "f.pl", "--detailout", "d.pl", "p.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("sys/h.h:2: Warning: Cannot represent vector types other than GCC's "
                       "vector_size: the function weird of a system header is kept without its "
                       "body"),
            std::string::npos)
      << r.err;
  EXPECT_NE(box.read("cil.c").find("int weird(void) ;"), std::string::npos) << box.read("cil.c");
  EXPECT_NE(box.read("d.pl").find("gave_up(v1, 'sys/h.h:2: Cannot represent vector types"),
            std::string::npos)
      << box.read("d.pl");
  EXPECT_EQ(checkFactFile(box.path("f.pl"), box.path("d.pl")), "");

  r = box.run({"-I", "own", "--out", "f.pl", "p.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("own/h.h:2: Error: Cannot represent vector types other than GCC's "
                       "vector_size (while reading p.c)\n"),
            std::string::npos)
      << r.err;
}

// A typedef or a function of a system header whose type the model cannot
// hold is left out without a word; the program's own use of it is the error.
TEST(Unrepresentable, SystemHeaderDeclarationsOfUnrepresentableTypesAreLeftOut) {
  Sandbox box;
  box.write("sys/v.h", "typedef float f3 __attribute__((ext_vector_type(3)));\n"
                       "f3 scale(f3 v, float k);\n"
                       "static inline f3 twice(f3 v) { return v + v; }\n"
                       "typedef int fine_t;\n");
  box.write("p.c", "#include <v.h>\nfine_t main(void) { return 0; }\n");
  RunResult r = box.run({"-isystem", "sys", "--cilout", "cil.c", "p.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
  const std::string printed = box.read("cil.c");
  EXPECT_EQ(printed.find("scale"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("twice"), std::string::npos) << printed;

  box.write("q.c", "#include <v.h>\nint main(void) { f3 v = {1, 2, 3}; return (int)v[0]; }\n");
  r = box.run({"-isystem", "sys", "--cilout", "cil.c", "q.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("q.c:2: Error: Cannot represent vector types other than GCC's "
                       "vector_size"),
            std::string::npos)
      << r.err;
}

} // namespace
} // namespace driver_test
