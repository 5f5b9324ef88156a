// Expressions (precedence and parentheses), constants, types and
// declarations, attributes, instructions and the if/while simplifications,
// each printed alone.

#include "printer_model.h"

#include <gtest/gtest.h>

#include <climits>

namespace printer_test {
namespace {

// Prints hand-built nodes one at a time and compares the result with exact strings, so a changed
// space or parenthesis fails a test. A test builds a node through the fixture's model, hands it to
// the d_ function for its kind and, in several tests, flips a flag of the global printerSettings
// and prints again. Those flags outlive a test, which is why they are reset around it. The
// fixture's variables live in the model's arena and last for one test, since gtest makes a new
// fixture object for each.
class NodePrinterTest : public ::testing::Test {
protected:
  void SetUp() override {
    printerSettings = PrinterSettings{};
    printerSettings.lineDirectives = LineDirectiveStyle::None;
  }
  // Some tests end with a flag still set, such as msvcMode or printCilAsIs, so the defaults are
  // restored here for whatever runs next in the process.
  void TearDown() override { printerSettings = PrinterSettings{}; }

  // Has to stay the first member: the initializers below run in declaration order and allocate
  // from its arena.
  Model m;
  Varinfo *a = m.global("a", intType());
  Varinfo *b = m.global("b", intType());
  Varinfo *c = m.global("c", intType());
  Varinfo *d = m.global("d", intType());
  Varinfo *u = m.global("u", uintType());
  Varinfo *p = m.global("p", intPtrType());
  Varinfo *pp = m.global("pp", m.ptr(intPtrType()));
  // Declared before s and ps, whose types wrap it; field() also looks names up here.
  Compinfo *sc = m.comp("s", true, {{"f", intType()}, {"arr", m.array(intType(), 4)}});
  Varinfo *s = m.global("s", mkCompType(m.a, sc));
  Varinfo *ps = m.global("ps", m.ptr(mkCompType(m.a, sc)));
  Varinfo *buf = m.global("buf", m.array(charType(), 8));

  // Builds a new lvalue node per call. Two calls print the same text but are not the same node,
  // which matters to the assignment shorthands.
  const Exp *A() { return m.v(a); }
  const Exp *B() { return m.v(b); }
  const Exp *C() { return m.v(c); }
  const Exp *D() { return m.v(d); }
  // The result type is int whatever the operands are, even for the pointer addition p + 1. A test
  // that needs another type calls m.bin with a fourth argument.
  const Exp *bin(BinOp op, const Exp *l, const Exp *r) { return m.bin(op, l, r); }
  // Works for variables of struct type sc. The name must be one of its fields, because the lookup
  // gives null for others and that null would go into mkField.
  const Lval *field(Varinfo *v, const char *f) {
    return mkLval(m.a, Lval::Var, v, nullptr, mkField(m.a, m.field(sc, f)));
  }
};

// Pins down where parentheses appear, including places where C does not need them. A left-nested
// chain keeps them, as in (a + b) + c, and so does + or == under a bitwise operator, as in a & (b
// + c), while a product there stays bare, as in a ^ b * c. Dereferences bring their own pair,
// (*p), unless a field follows and the arrow form is used.
TEST_F(NodePrinterTest, ExpressionPrecedence) {
  const Exp *P = m.v(p);
  struct Case {
    const Exp *e;
    const char *expected;
  } cases[] = {
      {bin(BinOp::MinusA, bin(BinOp::MinusA, A(), B()), bin(BinOp::MinusA, C(), D())),
       "(a - b) - (c - d)"},
      {bin(BinOp::PlusA, bin(BinOp::PlusA, A(), B()), C()), "(a + b) + c"},
      {bin(BinOp::LAnd, bin(BinOp::LAnd, A(), B()), C()), "(a && b) && c"},
      {bin(BinOp::MinusA, A(), bin(BinOp::Mult, B(), C())), "a - b * c"},
      {bin(BinOp::Mult, bin(BinOp::MinusA, A(), B()), C()), "(a - b) * c"},
      {bin(BinOp::BAnd, A(), bin(BinOp::PlusA, B(), C())), "a & (b + c)"},
      {bin(BinOp::BOr, A(), bin(BinOp::Eq, B(), C())), "a | (b == c)"},
      {bin(BinOp::BXor, A(), bin(BinOp::Mult, B(), C())), "a ^ b * c"},
      {bin(BinOp::LOr, A(), bin(BinOp::BAnd, B(), C())), "a || b & c"},
      {bin(BinOp::Lt, A(), bin(BinOp::Shiftrt, B(), C())), "a < b >> c"},
      {bin(BinOp::Shiftlt, A(), bin(BinOp::PlusA, B(), C())), "a << (b + c)"},
      {m.un(UnOp::Neg, bin(BinOp::PlusA, A(), B())), "- (a + b)"},
      {m.un(UnOp::LNot, bin(BinOp::Lt, A(), B())), "! (a < b)"},
      {m.un(UnOp::BNot, A()), "~ a"},
      {m.un(UnOp::Neg, m.un(UnOp::Neg, A())), "- (- a)"},
      // C groups a unary operator before `/`; the parentheses say so to any reader.
      {bin(BinOp::Div, m.un(UnOp::Neg, m.v(u), uintType()), A()), "(- u) / a"},
      {bin(BinOp::Div, A(), m.un(UnOp::Neg, B())), "a / - b"},
      {m.un(UnOp::Neg, bin(BinOp::Div, m.v(u), A()), uintType()), "- (u / a)"},
      {bin(BinOp::Ne, m.un(UnOp::LNot, A()), m.n(0)), "! a != 0"},
      {m.cast(intType(), m.cast(longType(), A())), "(int )((long )a)"},
      {m.cast(intType(), bin(BinOp::PlusA, A(), B())), "(int )(a + b)"},
      {m.lv(mkMem(m.a, P)), "(*p)"},
      {m.lv(mkMem(m.a, bin(BinOp::PlusPI, P, m.n(1)))), "(*(p + 1))"},
      {m.lv(mkMem(m.a, m.lv(mkMem(m.a, m.v(pp))))), "(*((*pp)))"},
      {m.lv(mkMem(m.a, bin(BinOp::PlusPI, m.v(ps), m.n(1)), mkField(m.a, m.field(sc, "f")))),
       "(ps + 1)->f"},
      {m.lv(mkMem(m.a, m.v(ps), mkField(m.a, m.field(sc, "arr"), mkIndex(m.a, m.n(3))))),
       "ps->arr[3]"},
      {m.lv(mkMem(m.a, m.v(ps), noOffset())), "(*ps)"},
      {m.lv(mkMem(m.a, P, mkIndex(m.a, m.n(3)))), "(*p)[3]"},
      {mkAddrOf(m.a, field(s, "f")), "& s.f"},
      {mkAddrOf(m.a, mkLval(m.a, Lval::Var, buf, nullptr, mkIndex(m.a, A()))), "& buf[a]"},
      {m.cast(charPtrType(), mkStartOf(m.a, var(m.a, buf))), "(char *)(buf)"},
      {mkSizeOf(m.a, intType()), "sizeof(int )"},
      {mkSizeOfE(m.a, bin(BinOp::PlusA, A(), B())), "sizeof(a + b)"},
      {mkSizeOfStr(m.a, "a\"b"), "sizeof(\"a\\\"b\")"},
      {mkAlignOf(m.a, m.ptr(charType())), "__alignof__(char *)"},
      {mkAlignOfE(m.a, A()), "__alignof__(a)"},
      {bin(BinOp::PlusA, mkSizeOf(m.a, intType()), m.lv(field(s, "f"))), "sizeof(int ) + s.f"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong row.
  for (const Case &k : cases)
    EXPECT_EQ(d_exp(k.e), k.expected);
}

TEST_F(NodePrinterTest, Constants) {
  // Sets value and integer kind but no source text, so the digits and the suffix have to be worked
  // out from these two.
  auto k = [&](IKind kind, long long v) {
    Constant c;
    c.intValue = v;
    c.ikind = kind;
    return d_exp(mkConst(m.a, c));
  };
  // A negative stored value of an unsigned kind prints as its bit pattern in hex, cut to the width
  // of the kind: -1 in 32 bits gives ffffffff. Unsigned long is 32 bits wide here too, so -2 below
  // gives fffffffe.
  EXPECT_EQ(k(IKind::IUInt, -1), "0xffffffffU");
  EXPECT_EQ(k(IKind::IULongLong, LLONG_MIN), "0x8000000000000000ULL");
  EXPECT_EQ(k(IKind::IULong, -2), "0xfffffffeUL");
  // C has no negative literals: -2147483648 is a minus applied to 2147483648, which does not fit
  // int. The smallest value is therefore written as -2147483647 - 1, in parentheses so that it can
  // stand inside a larger expression.
  EXPECT_EQ(k(IKind::IInt, INT_MIN), "(-0x7FFFFFFF-1)");
  EXPECT_EQ(k(IKind::ILongLong, LLONG_MIN), "(-0x7FFFFFFFFFFFFFFF-1)");
  // Values that are not negative print in decimal even for unsigned kinds; the suffix alone
  // carries the kind.
  EXPECT_EQ(k(IKind::IUInt, 10), "10U");
  EXPECT_EQ(k(IKind::ILong, -100), "-100L");
  EXPECT_EQ(k(IKind::IULong, 200), "200UL");
  EXPECT_EQ(k(IKind::ILongLong, 300), "300LL");
  EXPECT_EQ(k(IKind::IULongLong, 400), "400ULL");
  // Kinds narrower than int get no suffix, as C has none for them.
  EXPECT_EQ(k(IKind::IChar, 7), "7");
  EXPECT_EQ(k(IKind::IBool, 1), "1");
  // In this mode the long long suffixes shrink from LL to L and from ULL to UL. The flag is put
  // back before the remaining checks.
  printerSettings.msvcMode = true;
  EXPECT_EQ(k(IKind::ILongLong, 300), "300L");
  EXPECT_EQ(k(IKind::IULongLong, 400), "400UL");
  printerSettings.msvcMode = false;

  // Stored text wins over the value: 255 prints as 0xff, the way it was spelled.
  Constant withText;
  withText.intValue = 255;
  withText.text = cil::SharedText("0xff");
  EXPECT_EQ(d_exp(mkConst(m.a, withText)), "0xff");

  // Bytes without a printable form or a named escape become three octal digits: 27 is 033, and -1
  // is taken as the byte 255, which is 377. Three is the most an octal escape can hold, so a digit
  // that follows is not swallowed.
  auto chr = [&](long long v) {
    Constant c;
    c.kind = Constant::CChr;
    c.intValue = v;
    return d_exp(mkConst(m.a, c));
  };
  EXPECT_EQ(chr('a'), "'a'");
  EXPECT_EQ(chr(0), "'\\000'");
  EXPECT_EQ(chr('\''), "'\\''");
  // C would accept a bare double quote between single quotes; the printer escapes it all the same.
  EXPECT_EQ(chr('"'), "'\\\"'");
  EXPECT_EQ(chr(-1), "'\\377'");
  EXPECT_EQ(chr(27), "'\\033'");

  // Mixes the three treatments in one string: quote and backslash get a backslash, control
  // characters with a C name use it, and the bytes 1 and 127 fall back to octal 001 and 177.
  EXPECT_EQ(d_exp(mkString(m.a, std::string("a\"b\\\001\t\n\a\b\f\r\v\x7f", 13))),
            "\"a\\\"b\\\\\\001\\t\\n\\a\\b\\f\\r\\v\\177\"");
  // The explicit length 3 is needed, since building the string from the literal alone would stop
  // at the null after n.
  EXPECT_EQ(d_exp(mkString(m.a, std::string("n\0x", 3))), "\"n\\000x\"");

  auto real = [&](double v, std::optional<std::string> text = std::nullopt) {
    Constant c;
    c.kind = Constant::CReal;
    c.realValue = v;
    if (text) c.text = cil::SharedText(*text);
    return d_exp(mkConst(m.a, c));
  };
  // The trailing point keeps the constant floating; a plain 0 would be read back as an int. With
  // an exponent, as in 1e+20, no point is needed.
  EXPECT_EQ(real(0.0), "0.");
  EXPECT_EQ(real(3.0), "3.");
  EXPECT_EQ(real(-3.0), "-3.");
  EXPECT_EQ(real(0.1), "0.1");
  EXPECT_EQ(real(1e20), "1e+20");
  // The f suffix comes from the stored text, as the double value cannot show it.
  EXPECT_EQ(real(1.5, "1.5f"), "1.5f");
}

// Checks that names are wrapped in declarators from the inside out. Parentheses appear where a
// pointer points to an array or function: int *a[3] is an array of pointers, int (*p)[3] a pointer
// to an array. The row for fpp nests both, a pointer to a function that returns a pointer to an
// array of 3 ints.
TEST_F(NodePrinterTest, Declarations) {
  const Type *constChar = m.ik(IKind::IChar, Model::attrs({"const"}));
  // The parameter has an empty name, which leaves two spaces after its type in the expected text.
  const Type *intFn = m.fun(intType(), {{"", intType(), {}}});
  // Among the function rows, an empty parameter list prints as (void), while a missing list
  // (nullopt) prints as (), which in older C leaves the parameters unspecified.
  struct Case {
    Varinfo *v;
    const char *expected;
  } cases[] = {
      {m.global("p", m.ptr(constChar)), "char const   *p ;\n"},
      {m.global("p", m.ptr(intType(), Model::attrs({"const"}))), "int * const  p ;\n"},
      {m.global("p", m.ptr(m.array(intType(), 3))), "int (*p)[3] ;\n"},
      {m.global("a", m.array(intPtrType(), 3)), "int *a[3] ;\n"},
      {m.global("a", m.array(m.array(intType(), 3), 2)), "int a[2][3] ;\n"},
      {m.global("a", m.array(intType(), std::nullopt), Storage::Extern), "extern int a[] ;\n"},
      {m.global("f", m.fun(intPtrType(), {{"x", intType(), {}}})), "int *f(int x ) ;\n"},
      {m.global("fpp", m.ptr(m.fun(m.ptr(m.array(intType(), 3)), {{"", intType(), {}}}))),
       "int (*(*fpp)(int  ))[3] ;\n"},
      {m.global("h", m.array(m.ptr(m.fun(intPtrType(), {{"", charPtrType(), {}}})), 2)),
       "int *(*h[2])(char * ) ;\n"},
      {m.global("f", m.fun(intType(), {})), "int f(void) ;\n"},
      {m.global("f", mkFunType(m.a, intType(), std::nullopt, false)), "int f() ;\n"},
      {m.global("f", m.fun(intType(), {{"fmt", m.ptr(constChar), {}}, {"n", intType(), {}}}, true)),
       "int f(char const   *fmt , int n  , ...) ;\n"},
      {m.global("g", m.ptr(intFn)), "int (*g)(int  ) ;\n"},
      {m.global("b", boolType(), Storage::Static), "static _Bool b ;\n"},
      {m.global("v", m.ik(IKind::IUInt, Model::attrs({"volatile", "const"}))),
       "unsigned int const volatile   v ;\n"},
      {m.global("l", m.ik(IKind::IULongLong)), "unsigned long long l ;\n"},
      {m.global("d", mkFloatType(m.a, FKind::FLongDouble)), "long double d ;\n"},
      {m.global("s", mkCompType(m.a, m.comp("pt", true, {}), Model::attrs({"const"}))),
       "struct pt  const  s ;\n"},
  };
  // The declaration is built loose, without being added to the file, since d_global prints a
  // single global by itself.
  for (const Case &k : cases) {
    Global *g = mkGlobal(m.a, Global::GVarDecl, m.at(1));
    g->varinfo = k.v;
    EXPECT_EQ(d_global(g), k.expected);
  }

  // Three things outside the type have their own places: inline goes before the storage class, an
  // ordinary attribute after the name, and thread turns into __thread between storage class and
  // type.
  Varinfo *inl = m.global("f", m.fun(intType(), {{"x", intType(), {}}}), Storage::Static);
  inl->vinline = true;
  Varinfo *unused = m.global("x", intType());
  unused->vattr = Model::attrs({"unused"});
  Varinfo *tls = m.global("t", intType(), Storage::Static);
  tls->vattr = Model::attrs({"thread"});
  // One Global is reused for the three variables, so varinfo must be switched before each print.
  Global g{};
  g.kind = Global::GVarDecl;
  g.varinfo = inl;
  EXPECT_EQ(d_global(&g), "__inline static int f(int x ) ;\n");
  g.varinfo = unused;
  EXPECT_EQ(d_global(&g), "int x  __attribute__((__unused__)) ;\n");
  g.varinfo = tls;
  EXPECT_EQ(d_global(&g), "static  __thread  int t ;\n");
}

TEST_F(NodePrinterTest, TypesWithoutNameAndAttributeLists) {
  // The const belongs to the pointer, not to the int. With no name to follow it, it is put inside
  // a comment, unless printForCilInput asks for the bare form.
  const Type *constPtr = m.ptr(intType(), Model::attrs({"const"}));
  EXPECT_EQ(d_type(constPtr), "int */* const  */");
  EXPECT_EQ(d_type(m.ptr(m.fun(intType(), {{"", intType(), {}}}))), "int (*)(int  )");
  EXPECT_EQ(d_type(m.ptr(m.fun(voidType(), {}))), "void (*)(void)");
  EXPECT_EQ(d_type(m.ptr(m.array(charType(), 8))), "char (*)[8]");
  printerSettings.printForCilInput = true;
  EXPECT_EQ(d_type(constPtr), "int * const  ");
  printerSettings.printForCilInput = false;

  // The list keeps the address of eight, so the two have to live in the same scope.
  Attributes aligned = Model::attrs({"packed"});
  AttrParam eight{};
  eight.kind = AttrParam::AInt;
  eight.intValue = 8;
  addAttribute(aligned, Attribute{"aligned", {&eight}});
  // Ordinary attributes share one __attribute__ clause, with underscores added around their names.
  // The qualifiers const, restrict and volatile stay outside it as keywords.
  EXPECT_EQ(d_attrlist(aligned), " __attribute__((__packed__, __aligned__(8))) ");
  EXPECT_EQ(d_attrlist(Model::attrs({"volatile", "const", "restrict"})),
            " const __restrict volatile  ");
  // An empty list gives no text at all, not even the surrounding spaces, so callers get no stray
  // blanks.
  EXPECT_EQ(d_attrlist({}), "");
  EXPECT_EQ(d_attrlist(Model::attrs({"const", "noreturn"})),
            " const __attribute__((__noreturn__)) ");
  // Here cdecl becomes the bare keyword __cdecl instead of going into an __attribute__ clause.
  printerSettings.msvcMode = true;
  EXPECT_EQ(d_attrlist(Model::attrs({"cdecl", "const"})), " __cdecl const  ");
}

TEST_F(NodePrinterTest, AssignmentShorthandsNeedTheSameLvalueNode) {
  // The shorthand is chosen when the destination and the left operand are the same node, so x and
  // q are shared between both places. The second row uses A() instead, another node for the same
  // variable, and stays in the long form.
  const Lval *x = var(m.a, a);
  const Lval *q = var(m.a, p);
  struct Case {
    const Exp *e;
    const Lval *dest;
    // The second string is for printCilAsIs, which turns off ++ and -- but keeps the compound
    // operators. Adding -1 shows the difference: a -- normally, a += -1 as is. The comparison row
    // has no compound operator in C and is written out in both modes.
    const char *expected, *asIs;
  } cases[] = {
      {bin(BinOp::PlusA, m.lv(x), m.n(1)), x, "a ++;", "a += 1;"},
      {bin(BinOp::PlusA, A(), m.n(1)), x, "a = a + 1;", "a = a + 1;"},
      {bin(BinOp::MinusA, m.lv(x), m.n(1)), x, "a --;", "a -= 1;"},
      {bin(BinOp::PlusA, m.lv(x), m.n(-1)), x, "a --;", "a += -1;"},
      {m.bin(BinOp::PlusPI, m.lv(q), m.n(1), intPtrType()), q, "p ++;", "p += 1;"},
      {bin(BinOp::Shiftlt, m.lv(x), B()), x, "a <<= b;", "a <<= b;"},
      {bin(BinOp::Mult, m.lv(x), bin(BinOp::PlusA, B(), C())), x, "a *= b + c;", "a *= b + c;"},
      {bin(BinOp::Lt, m.lv(x), B()), x, "a = a < b;", "a = a < b;"},
  };
  // Both modes print the same instruction, so a difference between the two strings comes from the
  // flag alone.
  for (const Case &k : cases) {
    const Instr *i = m.set(k.dest, k.e, 1);
    printerSettings.printCilAsIs = false;
    EXPECT_EQ(d_instr(i), k.expected);
    printerSettings.printCilAsIs = true;
    EXPECT_EQ(d_instr(i), k.asIs);
  }
}

TEST_F(NodePrinterTest, Calls) {
  // Returns int, so storing its result in the long l needs the printed cast, while storing it in a
  // does not.
  Varinfo *f = m.global("f", m.fun(intType(), {{"x", intType(), {}}}));
  Varinfo *l = m.global("l", longType());
  Varinfo *fp = m.global("fp", m.ptr(m.fun(voidType(), {}, true)));
  EXPECT_EQ(d_instr(m.call(var(m.a, l), m.v(f), {A()}, 1)), "l = (long )f(a);");
  EXPECT_EQ(d_instr(m.call(var(m.a, a), m.v(f), {A()}, 1)), "a = f(a);");
  EXPECT_EQ(d_instr(m.call(nullptr, m.lv(mkMem(m.a, m.v(fp))),
                           {m.n(1), mkAddrOf(m.a, field(s, "f"))}, 1)),
            "((*fp))(1, & s.f);");

  // The internal three-argument va_arg, and the calls that name the last formal.
  Type *vaList = m.a.make<Type>();
  vaList->kind = Type::TBuiltin_va_list;
  Varinfo *ap = m.local("ap", vaList);
  Varinfo *vaArg = m.global("__builtin_va_arg", m.fun(voidType(), {}));
  Varinfo *dbl = m.local("dbl", doubleType());
  // Printed normally, the call is turned back into source form: the variable behind the third
  // argument's address becomes the destination, and sizeof(double) becomes the plain type. With
  // printCilAsIs the three arguments stay as they are built here.
  const Instr *va = m.call(
      nullptr, m.v(vaArg),
      {m.v(ap), mkSizeOf(m.a, doubleType()), m.cast(voidPtrType(), mkAddrOf(m.a, var(m.a, dbl)))},
      1);
  EXPECT_EQ(d_instr(va), "dbl = __builtin_va_arg(ap, double );");
  printerSettings.printCilAsIs = true;
  EXPECT_EQ(d_instr(va), "__builtin_va_arg(ap, sizeof(double ), (void *)(& dbl));");
  printerSettings.printCilAsIs = false;

  Varinfo *start = m.global("__builtin_stdarg_start", m.fun(voidType(), {}));
  Varinfo *last = m.local("last", intType());
  // The call is built with ap alone. The second argument in the expected text is the last formal
  // of the enclosing function, which the printer adds while it prints that function.
  Stmt *st = m.instrs({m.call(nullptr, m.v(start), {m.v(ap)}, 2)});
  m.function(m.global("g", m.fun(voidType(), {{"last", intType(), {}}}, true)), {last}, {ap}, {st},
             1);
  // function() appends to the file's globals, so the definition just made is the last one.
  Global *gf = m.file.globals.back();
  EXPECT_NE(d_global(gf).find("__builtin_stdarg_start(ap, last);"), std::string::npos);
  // Also shows that printing the function above left no current function behind; otherwise this
  // would print instead of throwing.
  EXPECT_THROW(d_instr(st->instrs[0]), Errormsg::Error); // no current function
}

TEST_F(NodePrinterTest, InlineAsm) {
  Instr *i = m.a.make<Instr>();
  i->kind = Instr::Asm;
  InlineAsm *parts = m.a.make<InlineAsm>();
  // Volatile is kept as an attribute but printed as a keyword after __asm__.
  parts->attrs = Model::attrs({"volatile"});
  parts->templates = {"addl %2, %0"};
  parts->outputs = {{"=r", var(m.a, a)}};
  // The constraint "0" ties this input to the first output, so both name a.
  parts->inputs = {{"0", A()}, {"g", B()}};
  parts->clobbers = {"cc"};
  i->inlineAsm = parts;
  EXPECT_EQ(d_instr(i),
            "__asm__  volatile   (\"addl %2, %0\": \"=r\" (a): \"0\" (a), \"g\" (b): \"cc\");");
  // With outputs and inputs empty, their colons must still be printed, because the position after
  // the third colon is what makes "memory" a clobber.
  Instr *j = m.a.make<Instr>();
  j->kind = Instr::Asm;
  InlineAsm *bare = m.a.make<InlineAsm>();
  bare->templates = {""};
  bare->clobbers = {"memory"};
  j->inlineAsm = bare;
  EXPECT_EQ(d_instr(j), "__asm__  (\"\": : : \"memory\");");
}

// An if statement followed by `next` inside a block statement.
TEST_F(NodePrinterTest, IfSimplifications) {
  // Serves both as the statement after the if and as the goto target, so a jump to it means the
  // same as falling out of the branch.
  Stmt *next = m.labelled(m.instrs({}), "next");
  // Makes a new statement per call, so that two branches do not share one node.
  auto x1 = [&] { return m.instrs({m.set(var(m.a, a), m.n(1), 1)}); };
  auto blockOf = [&](Stmt *s) {
    Stmt *blk = mkStmt(m.a, Stmt::Block);
    blk->body = mkBlock(m.a, {s, next});
    return d_stmt(blk);
  };
  EXPECT_EQ(blockOf(m.iff(A(), {x1()}, {}, 1)), "{\nif (a) {\n  a = 1;\n}\nnext: ;\n}");
  // A branch holding just a goto to the following statement counts as empty, so the else
  // disappears.
  EXPECT_EQ(blockOf(m.iff(A(), {x1()}, {m.gotoStmt(next)}, 1)),
            "{\nif (a) {\n  a = 1;\n}\nnext: ;\n}");
  // With nothing in the then branch, the condition is negated and the else branch takes its place.
  // The next check does the same for a goto, with parentheses because ! binds tighter than <.
  EXPECT_EQ(blockOf(m.iff(A(), {}, {x1()}, 1)), "{\nif (! a) {\n  a = 1;\n}\nnext: ;\n}");
  EXPECT_EQ(blockOf(m.iff(bin(BinOp::Lt, A(), B()), {m.gotoStmt(next)}, {x1()}, 1)),
            "{\nif (! (a < b)) {\n  a = 1;\n}\nnext: ;\n}");
  EXPECT_EQ(blockOf(m.iff(A(), {x1()}, {x1()}, 1)),
            "{\nif (a) {\n  a = 1;\n} else {\n  a = 1;\n}\nnext: ;\n}");
  // As is, the empty else is printed instead of being dropped.
  printerSettings.printCilAsIs = true;
  EXPECT_EQ(blockOf(m.iff(A(), {x1()}, {}, 1)), "{\nif (a) {\n  a = 1;\n} else {\n\n}\nnext: ;\n}");
}

TEST_F(NodePrinterTest, LoopsBecomeWhileWhenTheyStartWithATest) {
  auto x1 = [&] { return m.instrs({m.set(var(m.a, a), m.n(1), 1)}); };
  auto loopOf = [&](std::vector<Stmt *> body) { return d_stmt(m.loop(std::move(body), 1)); };
  // The empty instruction statement before the test is skipped. The assignment after the break has
  // no label and cannot be reached, so it is dropped and a = 1 shows up once.
  EXPECT_EQ(loopOf({m.instrs({}), m.iff(A(), {}, {m.brk(1), x1()}, 1), x1()}),
            "while (a) {\n  a = 1;\n}");
  // The break sits in the then branch, so the loop runs while the condition is false and the test
  // is negated.
  EXPECT_EQ(loopOf({m.iff(A(), {m.brk(1)}, {}, 1), x1()}), "while (! a) {\n  a = 1;\n}");
  // A statement runs before the test here. Moving the test into the while would skip that
  // statement when a is true at the start.
  EXPECT_EQ(loopOf({x1(), m.iff(A(), {m.brk(1)}, {}, 1)}),
            "while (1) {\n  a = 1;\n  if (a) {\n    break;\n  }\n}");
  // Code after the break that a goto can reach is kept.
  EXPECT_EQ(loopOf({m.iff(A(), {}, {m.brk(1), m.labelled(x1(), "L")}, 1)}),
            "while (1) {\n  if (! a) {\n    break;\n    L: \n    a = 1;\n  }\n}");
  printerSettings.printCilAsIs = true;
  EXPECT_EQ(loopOf({m.iff(A(), {}, {m.brk(1)}, 1)}),
            "while (1) {\n  if (a) {\n\n  } else {\n    break;\n  }\n}");
}

TEST_F(NodePrinterTest, LabelsAndGotos) {
  // The inner call runs first, so labels[0] is L and labels[1] is the case. Passing false marks L
  // as not from the source, which adds the comment to its text.
  Stmt *target = m.withCase(m.labelled(m.instrs({}), "L", false), m.n(3));
  EXPECT_EQ(d_label(target->labels[0]), "L: /* CIL Label */ ");
  EXPECT_EQ(d_label(target->labels[1]), "case 3: ");
  EXPECT_EQ(d_stmt(m.gotoStmt(target)), "goto L;");
  // A null expression makes this a default label. It has no name to jump to, so the goto below
  // throws.
  Stmt *unnamed = m.withCase(m.instrs({}), nullptr);
  EXPECT_EQ(d_label(unnamed->labels[0]), "default: ");
  EXPECT_THROW(d_stmt(m.gotoStmt(unnamed)), Errormsg::Error);
}

} // namespace
} // namespace printer_test
