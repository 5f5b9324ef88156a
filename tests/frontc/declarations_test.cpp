// File-level constructs: each small C file, converted and printed without
// line directives, gives the globals CIL builds (with this system's
// deliberate differences: static arrays end at the last explicit element).

#include "frontc_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// One conversion example: a small C file and the whole text it must print as. The fields point to
// string literals, so copies of a row stay valid for the whole run.
struct Case {
  // Becomes the last part of the test's name, so it must be unique in the table and use letters,
  // digits and underscores alone.
  const char *name;
  // Converted as a complete file of its own, so a row must declare whatever it uses: size_t, for
  // instance, is defined in the row that needs it.
  const char *source;
  // Compared character for character, spacing included. A variable without an initialiser has two
  // spaces before its semicolon while an extern one has a single space, so an editor that tidies
  // blanks would break these rows.
  const char *expected;
};

const Case kCases[] = {
    {"typedefs",
     R"c(typedef int len;
typedef const len clen;
clen limit = 3;
typedef unsigned int size_t;
size_t n = 5;
)c",
     R"c(typedef int len;
typedef len const   clen;
typedef unsigned int size_t;
int limit  =    (clen )3;
unsigned int n  =    (size_t )5;
)c"},
    {"struct_forward",
     R"c(struct s;
struct s *p;
struct s { int a; struct s *next; };
union u;
)c",
     R"c(struct s;
struct s;
struct s {
   int a ;
   struct s *next ;
};
union u;
union u;
struct s *p  ;
)c"},
    {"anonymous_tags",
     R"c(typedef struct { int a; } pair;
struct { int n; } one, two;
enum { A, B };
struct outer { struct { int p; } in; union { long l; short s; } u; };
)c",
     R"c(struct __anonstruct_pair_1 {
   int a ;
};
typedef struct __anonstruct_pair_1 pair;
struct __anonstruct_one_2 {
   int n ;
};
enum __anonenum_3 {
    A = 0,
    B = 1
};
struct __anonstruct_in_4 {
   int p ;
};
union __anonunion_u_5 {
   long l ;
   short s ;
};
struct outer {
   struct __anonstruct_in_4 in ;
   union __anonunion_u_5 u ;
};
struct __anonstruct_one_2 one  ;
struct __anonstruct_one_2 two  ;
)c"},
    {"bitfields",
     R"c(struct flags { unsigned a : 3; int : 2; signed b : 5; unsigned c; };
struct flags f;
)c",
     R"c(struct flags {
   unsigned int a : 3 ;
   int  : 2 ;
   int b : 5 ;
   unsigned int c ;
};
struct flags f  ;
)c"},
    {"enums",
     R"c(enum e { X = 5U, Y, Z };
enum c { CA = 'a', CB };
enum s { S = sizeof(double), T };
int v = Y;
)c",
     R"c(enum e {
    X = 5U,
    Y = 5U + 1,
    Z = (5U + 1) + 1
};
enum c {
    CA = 'a',
    CB = 98
};
enum s {
    S = sizeof(double ),
    T = sizeof(double ) + 1
};
int v  =    (int )(5U + 1);
)c"},
    {"storage",
     R"c(extern int e1;
int t1;
int t1;
int d1; int d1 = 2;
extern int m; int m;
static int s1;
extern int ei = 4;
)c",
     R"c(extern int e1 ;
int t1  ;
int d1 ;
int d1  =    2;
int m  ;
static int s1  ;
int ei  =    4;
)c"},
    {"prototypes",
     R"c(int f(int a, char *b);
int g();
int h(void);
int v(const char *fmt, ...);
int u(int, double);
int f(int x, char *y);
void arr(int a[], int m[3][4], int (*fp)(int));
)c",
     R"c(extern int f(int x , char *y ) ;
extern int g() ;
extern int h(void) ;
extern int v(char const   *fmt  , ...) ;
extern int u(int  , double  ) ;
extern void arr(int *a , int (*m)[4] , int (*fp)(int  ) ) ;
)c"},
    {"types",
     R"c(_Bool b; long long ll; unsigned long long ull; long double ld; signed char sc; unsigned short us;
__builtin_va_list va;
int (*fp)(int, char);
int grid[2][3];
const volatile int cv;
char *restrict rp;
int *(*handlers[2])(char *);
)c",
     R"c(_Bool b  ;
long long ll  ;
unsigned long long ull  ;
long double ld  ;
signed char sc  ;
unsigned short us  ;
__builtin_va_list va  ;
int (*fp)(int  , char  )  ;
int grid[2][3]  ;
int const volatile   cv  ;
char * __restrict  rp  ;
int *(*handlers[2])(char * )  ;
)c"},
    {"init_scalars",
     R"c(int i = 1; long l = 5; double d = 1; char c = 'a'; int ci = 'a'; unsigned u = -1; char *p = 0; int x; int *q = &x; float f = 2.5f;
int neg = -2147483648;
unsigned big = 3000000000;
)c",
     R"c(int i  =    1;
long l  =    5L;
double d  =    (double )1;
char c  =    'a';
int ci  =    (int )'a';
unsigned int u  =    4294967295U;
char *p  =    (char *)0;
int x  ;
int *q  =    & x;
float f  =    2.5f;
int neg  =    (-0x7FFFFFFF-1);
unsigned int big  =    3000000000U;
)c"},
    {"init_arrays",
     R"c(int a[5] = {1, 2};
int b[100] = {7};
int c[] = {[3] = 1};
char s[] = "hi";
char t[8] = "hi";
int g[2][4] = {{1}, {2, 3}};
int r[8] = {[2 ... 4] = 7};
unsigned char us[] = "ab";
int z[3];
int *ptrs[3] = { &z[1], 0 };
)c",
     R"c(int a[5]  = {      1,      2};
int b[100]  = {      7};
int c[4]  = {      0,      0,      0,      1};
char s[3]  = {      'h',      'i',      '\000'};
char t[8]  = {      'h',      'i',      '\000'};
int g[2][4]  = { {        1}, 
   {        2,        3}};
int r[8]  = {      0,      0,      7,      7, 
        7};
unsigned char us[3]  = {      (unsigned char )'a',      (unsigned char )'b',      (unsigned char )'\000'};
int z[3]  ;
int *ptrs[3]  = {      & z[1],      (int *)0};
)c"},
    {"init_structs",
     R"c(struct pt { int x, y; };
struct pt p = { .y = 2 };
struct line { struct pt a, b; } l = { .b.x = 5 };
union num { int i; double d; } n1 = { 4 }, n2 = { .d = 2.0 };
struct withbits { int a : 3; int : 4; int b; } wb = { 1, 2 };
struct pt arr[3] = { [1] = { 1, 1 } };
struct holder { int n; int v[4]; } h = { 1 };
)c",
     R"c(struct pt {
   int x ;
   int y ;
};
struct line {
   struct pt a ;
   struct pt b ;
};
union num {
   int i ;
   double d ;
};
struct withbits {
   int a : 3 ;
   int  : 4 ;
   int b ;
};
struct holder {
   int n ;
   int v[4] ;
};
struct pt p  =    {0, 2};
struct line l  =    {{0, 0}, {5, 0}};
union num n1  =    {.i = 4};
union num n2  =    {.d = 2.0};
struct withbits wb  =    {1, 2};
struct pt arr[3]  = {      {0, 0}, 
        {1, 1}};
struct holder h  =    {1, {0, 0, 0, 0}};
)c"},
    {"init_addresses",
     R"c(int x; int a[4]; struct s { int f; int g[2]; } st;
int *p1 = &a[2];
int *p2 = a;
int *p3 = &st.g[1];
int *p4 = a + 1;
char *str = "abc";
int (*fn)(void);
int one(void);
int (*fns[2])(void) = { one, &one };
unsigned long addr = (unsigned long)&x;
)c",
     R"c(struct s {
   int f ;
   int g[2] ;
};
int x  ;
int a[4]  ;
struct s st  ;
int *p1  =    & a[2];
int *p2  =    a;
int *p3  =    & st.g[1];
int *p4  =    a + 1;
char *str  =    (char *)"abc";
int (*fn)(void)  ;
extern int one(void) ;
int (*fns[2])(void)  = {      & one,      & one};
unsigned long addr  =    (unsigned long )(& x);
)c"},
    {"file_asm_pragmas",
     R"c(#pragma drune(off)
int a = 1;
#pragma pack(2)
struct s { char c; int i; };
#pragma pack()
#pragma drune(on)
#pragma GCC visibility push(default)
asm("nop");
)c",
     R"c(#pragma pack(2)
struct s {
   char c ;
   int i ;
};
#pragma pack()
#pragma drune(off)
int a  =    1;
#pragma drune(on)
#pragma GCC visibility push(default)
__asm__("nop");
)c"},
    {"static_and_inline_functions",
     R"c(static int helper(int x);
static inline int sq(int x) { return x; }
int later(void);
int later(void) { return 7; }
extern int ext_def(int x) { return x; }
static int helper(int x) { return x; }
)c",
     R"c(static int helper(int x ) ;
__inline static int sq(int x ) 
{ 

  {
  return (x);
}
}
int later(void) ;
int later(void) 
{ 

  {
  return (7);
}
}
extern int ext_def(int x ) 
{ 

  {
  return (x);
}
}
static int helper(int x ) 
{ 

  {
  return (x);
}
}
)c"},
    {"parameter_names_in_nested_function_types",
     R"c(typedef void (*visit_t)(int depth, const char *name);
struct hooks { int (*on)(int id); int (*unnamed)(int, char); };
void reg(int (*cb)(int code, char *msg), void (*list[2])(int item));
int (*handler)(int sig, void *ctx);
int (*getcb(int which))(int arg);
void decays(int f(int inner));
)c",
     R"c(typedef void (*visit_t)(int depth , char const   *name );
struct hooks {
   int (*on)(int id ) ;
   int (*unnamed)(int  , char  ) ;
};
extern void reg(int (*cb)(int code , char *msg ) , void (**list)(int item ) ) ;
int (*handler)(int sig , void *ctx )  ;
extern int (*getcb(int which ))(int arg ) ;
extern void decays(int (*f)(int inner ) ) ;
)c"},
    {"file_scope_compound_literals_and_wide_strings",
     R"c(struct pt { int x, y; };
int *gp = (int []){1, 2, 3};
struct pt *pp = &(struct pt){4, 5};
int f(void) { return (int){7}; }
struct pt *after = &(struct pt){.y = 6};
int *ws = L"hi";
int wide_size = sizeof(L"abc");
)c",
     R"c(struct pt {
   int x ;
   int y ;
};
static int __constr_expr_0[3]  = {      1,      2,      3};
int *gp  =    __constr_expr_0;
static struct pt __constr_expr_1  =    {4, 5};
struct pt *pp  =    & __constr_expr_1;
int f(void) 
{ int __constr_expr_0___0 ;

  {
  __constr_expr_0___0 = 7;
  return (__constr_expr_0___0);
}
}
static struct pt __constr_expr_1___0  =    {0, 6};
struct pt *after  =    & __constr_expr_1___0;
static int wide_string0[3]  = {      104,      105,      0};
int *ws  =    wide_string0;
static int wide_string1[4]  = {      97,      98,      99,      0};
int wide_size  =    (int )sizeof(wide_string1);
)c"},
    // A GNU extern inline definition stands in for the library's function: a
    // static copy. A C99 one is the definition the linker sees: printed
    // without inline, gcc emits it in every language mode.
    {"extern_inline_definitions",
     R"c(extern inline __attribute__((gnu_inline)) int twice(int x) { return 2 * x; }
extern inline int c99(int x) { return x; }
int use(int v) { return twice(v) + c99(v); }
int twice(int x) { return x + x; }
int again(int v) { return twice(v); }
)c",
     R"c(__inline static int twice__extinline(int x ) 
{ 

  {
  return (2 * x);
}
}
extern int c99(int x ) 
{ 

  {
  return (x);
}
}
int use(int v ) 
{ int tmp ;
  int tmp___0 ;

  {
  tmp = twice__extinline(v);
  tmp___0 = c99(v);
  return (tmp + tmp___0);
}
}
int twice(int x ) 
{ 

  {
  return (x + x);
}
}
int again(int v ) 
{ int tmp ;

  {
  tmp = twice(v);
  return (tmp);
}
}
)c"},
    {"attribute_arguments",
     R"c(#define OLD "old"
void f(int *p, int n) __attribute__((nonnull(1), deprecated(OLD)));
int g(void) __attribute__((__warning__("do not call"), section(".text.g")));
struct s { int a; } __attribute__((aligned(8), deprecated("old")));
void *h(int) __attribute__((deprecated("use k" " now"), alloc_size(1)));
void cleaned(int *);
void use(void) { int x __attribute__((cleanup(cleaned))) = 1; }
)c",
     R"c(struct s {
   int a ;
} __attribute__((__deprecated__("old"), __aligned__(8))) ;
extern void f(int *p , int n )  __attribute__((__nonnull__(1), __deprecated__)) ;
extern int g(void)  __attribute__((__warning__("do not call"), __section__(".text.g"))) ;
extern void *h(int  )  __attribute__((__deprecated__, __alloc_size__(1))) ;
extern void cleaned(int * ) ;
void use(void) 
{ int x  __attribute__((__cleanup__(cleaned))) ;

  {
  x = 1;
  return;
}
}
)c"},
    {"formal_renaming",
     R"c(int x;
typedef int len;
int f(int x, int len, int) { return 0; }
)c",
     R"c(typedef int len;
int x  ;
int f(int x___0 , int len___0 , int  ) 
{ 

  {
  return (0);
}
}
)c"},
};

// Needs no state of its own: each row of the table is a separate test, so one wrong print does not
// hide the others.
class Declarations : public testing::TestWithParam<Case> {};

TEST_P(Declarations, PrintsTheGlobalsCilBuilds) {
  const Case &c = GetParam();
  // The helper takes the source text, not a path, and returns the print that the row's expected
  // text is compared with.
  std::string printed = frontc_test::convertAndPrint(c.source);
  // Checked apart from the text, since an error could be reported while the print still comes out
  // as expected.
  EXPECT_FALSE(Errormsg::hadErrors);
  EXPECT_EQ(printed, c.expected);
}

// ValuesIn copies the rows while the tests are being registered, so the table must be defined
// above this line in the same file.
INSTANTIATE_TEST_SUITE_P(FileLevel, Declarations, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) { return info.param.name; });

// Builds C files with gcc -m32 and runs the program under qemu-i386: its
// output, or what failed.
std::string buildAndRun(const std::string &name, const std::string &sources) {
  // The program, its output and the compiler's log take their names from the name argument, so two
  // builds in one test must be given different names or the second overwrites the first.
  std::string dir = varnel_test::scratchDir();
  std::string exe = dir + name, out = dir + name + ".out", log = dir + name + ".log";
  // The list of sources goes to the shell unquoted, which lets one string carry several paths, but
  // a path with a space in it would be split. -w silences the compiler, so the log holds errors
  // alone. The log is opened before 2>&1, so both streams end up in it.
  std::string cc = "gcc -m32 -w -o " + exe + " " + sources + " >" + log + " 2>&1";
  // A failure comes back as text in place of the program's output. The caller's comparison then
  // fails and shows the compiler's own words.
  if (std::system(cc.c_str()) != 0) return "compile failed: " + frontc_test::readFile(log);
  // User-mode qemu runs the 32-bit program whatever the host's processor. Its own complaints go to
  // the same file as the program's output.
  std::string run = "qemu-i386 " + exe + " >" + out + " 2>&1";
  // A non-zero exit status counts as a failure, so a test program must return 0 from main even
  // when its output is right.
  if (std::system(run.c_str()) != 0) return "run failed: " + frontc_test::readFile(out);
  return frontc_test::readFile(out);
}

// Declarations whose CIL form would change what the program does once its
// files are compiled and linked: GNU extern inline definitions (no code of
// their own), C99 ones (an external definition), file-scope compound
// literals and wide strings (static objects), sizeof of a wide string. Each
// file is converted and printed on its own; the printed files, linked, print
// what the original program prints.
TEST(DeclarationsBehaviour, PrintedFilesLinkAndRunAsTheOriginal) {
  // The printf shows one value for each construct: a GNU inline call, a C99 inline call, an
  // element of an array literal, a member of a struct literal, a character of a wide string, the
  // size of another, and a result that depends on the second file.
  const std::string a = R"c(int printf(const char *, ...);
extern inline __attribute__((gnu_inline)) int twice(int x) { return 2 * x; }
extern inline int c99(int x) { return x + 1; }
struct pt { int x, y; };
int *gp = (int []){1, 2, 3};
struct pt *pp = &(struct pt){4, 5};
int *ws = L"hi";
int wsize = sizeof(L"abc");
int from_b(void);
int main(void) {
  printf("%d %d %d %d %d %d %d\n", twice(3), c99(4), gp[2], pp->y, ws[1], wsize, from_b());
  return 0;
}
)c";
  // Supplies the external twice that the first file's GNU inline definition does not emit, and
  // calls c99, which that file must emit. It also has a compound literal and a wide string at file
  // scope: if the objects made for them were external and named alike in both files, the link
  // would fail.
  const std::string b = R"c(int twice(int x) { return x + x; }
int c99(int x);
int *gq = (int []){10, 20};
int *wt = L"b";
int from_b(void) { return c99(gq[1]) + wt[0] + twice(1); }
)c";
  std::string pa = frontc_test::writeTemp("behaviour_a.c", a);
  std::string pb = frontc_test::writeTemp("behaviour_b.c", b);
  // The untouched sources are built first, to get the output that the printed ones have to repeat.
  std::string expected = buildAndRun("behaviour_orig", pa + " " + pb);
  // Comparing with a literal stops the test here if the compiler or the emulator fails, before
  // that failure text could serve as the expected output. The 16 is four wide characters, the
  // terminator included, of four bytes each. The 121 is c99(20) = 21, plus 98 for the letter b,
  // plus twice(1) = 2.
  ASSERT_EQ(expected, "6 5 3 5 105 16 121\n");
  std::string printed;
  // Each file is converted without sight of the other, as a compiler would take them, so names
  // shared between them meet again at the link.
  for (const std::string &path : {pa, pb}) {
    auto file = frontc_test::convert(path);
    // Stops before the pointer is used; the path in the message tells which of the two files
    // failed.
    ASSERT_NE(file, nullptr) << path;
    // The new name still ends in .c, which is how gcc knows to compile it as C.
    std::string out = path + ".printed.c";
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before gcc reads it. Without line directives, gcc's errors point into the printed file
    // and not at the source it came from.
    std::ofstream(out, std::ios::binary)
        << frontc_test::print(*file, cil::LineDirectiveStyle::None);
    // The blank separates the paths on the command line; the one left at the end does no harm.
    printed += out + " ";
  }
  // If a printed file does not compile, link or run, the returned text differs from the expected
  // numbers and the failure message shows why.
  EXPECT_EQ(buildAndRun("behaviour_printed", printed), expected);
}

} // namespace
