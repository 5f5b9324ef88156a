// Expressions, lvalues and constants: ids and list orders, the kinds of
// expression, constants, sizes, the operator maps and the failure reports.

#include "translate/cil_to_ast.h"

#include "cil/errormsg.h"
#include "facts/escape.h"
#include "model_builder.h"
#include "printer/printer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace translate_test;
using cil::BinOp;
using cil::UnOp;

// A module under way inside function f; the locals are made in this order:
// x (int), y (int), i (int), c (char), d (double), p (int *), a (int[10]).
class ExpressionTest : public ::testing::Test {
protected:
  // GoogleTest makes a new fixture object for each test, so these start afresh every time. The
  // declaration order matters: m has to stand before the variables, because their initialisers
  // call it.
  CilToAst::Translator tr;
  ModelBuilder m;
  cil::Varinfo *x = m.variable("x");
  cil::Varinfo *y = m.variable("y");
  cil::Varinfo *i = m.variable("i");
  cil::Varinfo *c = m.variable("c", cil::charType());
  cil::Varinfo *d = m.variable("d", cil::doubleType());
  cil::Varinfo *p = m.variable("p", cil::intPtrType());
  cil::Varinfo *a = m.variable("a", m.array(cil::intType(), 10));

  // Ids come from global counters, so these are reset before the module begins; otherwise the
  // literal e1 and v1 in the expected texts would depend on what ran earlier in the process. The
  // current function supplies the f in names such as local_f_y.
  void SetUp() override {
    resetCounters();
    Errormsg::verboseFlag = false;
    tr.beginModule();
    tr.setCurrentFunction(m.function("f"));
  }
  // Gives the locals their Vars in the current module. It has to run after beginModule and before
  // transExp, because reading a variable that has no Var throws, as u does in the failure test
  // below.
  void makeLocals() {
    for (cil::Varinfo *v : {x, y, i, c, d, p, a})
      tr.transVarinfo(false, false, v);
  }
  // Prints the expr clauses alone, newest first, so that a test can check ids and operand order
  // without spelling out the prog and var parts.
  std::string exprs() { return clauses(tr.currentModule(), "expr("); }
};

// The right operand is translated before the left: the literal 1 becomes e1, y becomes e2, and the
// sum, made once both operands exist, becomes e3. The printed add(e2, e1) still has the left
// operand first.
TEST_F(ExpressionTest, WorkedExampleYPlusOne) {
  tr.transVarinfo(false, false, y);
  const cil::Exp *sum = m.bin(BinOp::PlusA, m.use(y), m.num(1));
  const Ast::Expr *first = tr.transExp(sum);
  EXPECT_EQ(first->id, 3);
  EXPECT_EQ(factFile(tr.currentModule()), "prog(globals([]), functions([]), entry()).\n"
                                          "\n"
                                          "\n"
                                          "\n"
                                          "expr(e3, add(e2, e1)).\n"
                                          "expr(e2, variable(local_f_y, [])).\n"
                                          "expr(e1, number(1)).\n"
                                          "\n"
                                          "var(v1, local_f_y).\n");
  // A second translation, even of an equal copy, makes nothing.
  const cil::Exp *copy = m.bin(BinOp::PlusA, m.use(y), m.num(1));
  // The copy is built from new nodes, so a memo keyed on node addresses would miss it. Getting the
  // same pointer back shows that the lookup goes by content.
  EXPECT_EQ(tr.transExp(copy), first);
  EXPECT_EQ(tr.currentModule().exprs.size(), 3u);
}

// The lvalue is (*p).f[2]. Here the pointer comes before its offsets, unlike the operands of a
// binary operator, so p is e1, the index 2 is e2 and the deref is e3. The field gets no Expr; it
// stands in the offset list by name.
TEST_F(ExpressionTest, WorkedExampleFieldThenIndexThroughPointer) {
  tr.transVarinfo(false, false, p);
  cil::Compinfo *s = m.a.make<cil::Compinfo>();
  cil::Fieldinfo *f = m.a.make<cil::Fieldinfo>();
  f->fname = "f";
  f->fcomp = s;
  f->ftype = m.array(cil::intType(), 4);
  s->cfields = {f};
  // Offsets nest from the outside in: the field offset holds the index that follows it, and the
  // list is printed in that same order.
  const cil::Lval *lval =
      cil::mkMem(m.a, m.use(p), cil::mkField(m.a, f, cil::mkIndex(m.a, m.num(2))));
  tr.transLval(lval);
  EXPECT_EQ(exprs(), "expr(e3, deref(e1, [field(f), idx(e2)])).\n"
                     "expr(e2, number(2)).\n"
                     "expr(e1, variable(local_f_p, [])).\n");
}

// One row of the table below. The build function takes the builder and the fixture as arguments
// because the rows are lambdas that capture nothing, and it runs once the row's module and locals
// are ready.
struct ExpCase {
  const char *name;
  std::function<const cil::Exp *(ModelBuilder &, ExpressionTest &)> build;
  std::string expected; // the expr clauses, newest first
};

// Opens the protected locals to the table's lambdas, which receive a plain ExpressionTest
// reference. Their static_cast down to this class holds because the loop passes *this from a test
// that uses this fixture; a row run under another fixture would break it.
class ExpressionTable : public ExpressionTest {
public:
  cil::Varinfo *var(char which) {
    // A letter without a case of its own gives the array a. That includes 'y', which has no case
    // here.
    switch (which) {
    case 'x':
      return x;
    case 'i':
      return i;
    case 'c':
      return c;
    case 'd':
      return d;
    case 'p':
      return p;
    default:
      return a;
    }
  }
};

// The kind is ILongLong and no source text is set, so a value that does not fit in an int, such as
// 4294967295, reaches the translator whole.
cil::Constant intConstant(long long v) {
  cil::Constant k;
  k.kind = cil::Constant::CInt64;
  k.intValue = v;
  k.ikind = cil::IKind::ILongLong;
  return k;
}

// The text is used for CStr alone. For CChr it is dropped and ch carries the character, as in the
// line feed row.
cil::Constant textConstant(cil::Constant::Kind kind, std::string text, long long ch = 0) {
  cil::Constant k;
  k.kind = kind;
  k.intValue = ch;
  if (kind == cil::Constant::CStr) k.text = cil::SharedText(text);
  return k;
}

// The expected sizes are those of a 32-bit layout: 4 bytes for int and for pointers, 8 for long
// long, 12 for long double, with double aligned to 4. Writing the host compiler's sizeof here
// instead would give other numbers on a 64-bit machine.
TEST_F(ExpressionTable, KindsConstantsAndSizes) {
  const std::vector<ExpCase> cases = {
      {"sizeof(int)", [](ModelBuilder &m, auto &) { return cil::mkSizeOf(m.a, cil::intType()); },
       "expr(e1, number(4)).\n"},
      {"sizeof(long long)",
       [](ModelBuilder &m, auto &) {
         return cil::mkSizeOf(m.a, cil::mkIntType(m.a, cil::IKind::ILongLong));
       },
       "expr(e1, number(8)).\n"},
      {"sizeof(long double)",
       [](ModelBuilder &m, auto &) {
         return cil::mkSizeOf(m.a, cil::mkFloatType(m.a, cil::FKind::FLongDouble));
       },
       "expr(e1, number(12)).\n"},
      {"sizeof(char *)",
       [](ModelBuilder &m, auto &) { return cil::mkSizeOf(m.a, cil::charPtrType()); },
       "expr(e1, number(4)).\n"},
      {"sizeof of a string of three bytes counts the zero",
       [](ModelBuilder &m, auto &) { return cil::mkSizeOfStr(m.a, "abc"); },
       "expr(e1, number(4)).\n"},
      {"__alignof__(double)",
       [](ModelBuilder &m, auto &) { return cil::mkAlignOf(m.a, cil::doubleType()); },
       "expr(e1, number(4)).\n"},
      {"__alignof__ of a double variable",
       [](ModelBuilder &m, ExpressionTest &t) {
         return cil::mkAlignOfE(m.a, m.use(static_cast<ExpressionTable &>(t).var('d')));
       },
       "expr(e1, number(4)).\n"},
      {"__alignof__ of a char variable",
       [](ModelBuilder &m, ExpressionTest &t) {
         // The alignment follows the type of the variable: 1 for this char, 4 for the double in
         // the row above.
         return cil::mkAlignOfE(m.a, m.use(static_cast<ExpressionTable &>(t).var('c')));
       },
       "expr(e1, number(1)).\n"},
      {"sizeof of an expression does not translate it",
       [](ModelBuilder &m, ExpressionTest &t) {
         // The variable is an int[10], so the size is 10 * 4 = 40. That the number is e1 and
         // stands alone shows that the array itself got no Expr.
         return cil::mkSizeOfE(m.a, m.use(static_cast<ExpressionTable &>(t).var('a')));
       },
       "expr(e1, number(40)).\n"},
      {"4294967295 narrows to -1",
       [](ModelBuilder &m, auto &) { return m.constant(intConstant(4294967295LL)); },
       "expr(e1, number(-1)).\n"},
      {"2147483648 narrows to 0",
       [](ModelBuilder &m, auto &) { return m.constant(intConstant(2147483648LL)); },
       "expr(e1, number(0)).\n"},
      {"1073741824 narrows to -1073741824",
       [](ModelBuilder &m, auto &) { return m.constant(intConstant(1073741824LL)); },
       "expr(e1, number(-1073741824)).\n"},
      {"1073741823 is kept",
       [](ModelBuilder &m, auto &) { return m.constant(intConstant(1073741823LL)); },
       "expr(e1, number(1073741823)).\n"},
      {"character line feed",
       [](ModelBuilder &m, auto &) {
         // A character constant also becomes a string fact, and the line feed is printed as a
         // backslash followed by n.
         return m.constant(textConstant(cil::Constant::CChr, "", '\n'));
       },
       "expr(e1, string('\\n')).\n"},
      {"string it's",
       [](ModelBuilder &m, auto &) {
         return m.constant(textConstant(cil::Constant::CStr, "it's"));
       },
       "expr(e1, string('it\\'s')).\n"},
      {"string with byte 1 and a high byte",
       [](ModelBuilder &m, auto &) {
         return m.constant(textConstant(cil::Constant::CStr, std::string("\x01\xff", 2)));
       },
       // Escaped by the fact model's own rule.
       "expr(e1, string('" + Ast::escapeString(std::string("\x01\xff", 2)) + "')).\n"},
      {"negation, complement and logical not",
       [](ModelBuilder &m, ExpressionTest &t) {
         cil::Varinfo *x = static_cast<ExpressionTable &>(t).var('x');
         // An operand gets its id before the operator around it, so the ids grow from the inside
         // out: x is e1, the negation e2, the complement e3 and the logical not e4.
         return m.un(UnOp::LNot, m.un(UnOp::BNot, m.un(UnOp::Neg, m.use(x))));
       },
       "expr(e4, not(e3)).\n"
       "expr(e3, bitnot(e2)).\n"
       "expr(e2, neg(e1)).\n"
       "expr(e1, variable(local_f_x, [])).\n"},
      {"Mem of an IndexPI is a deref of an addition, no offsets",
       [](ModelBuilder &m, ExpressionTest &t) {
         auto &tt = static_cast<ExpressionTable &>(t);
         const cil::Exp *sum =
             m.bin(BinOp::IndexPI, m.use(tt.var('p')), m.use(tt.var('i')), cil::intPtrType());
         // The index is already part of the addition, which is why the deref has an empty offset
         // list. As the right operand i takes e1, then p takes e2, the sum e3 and the deref e4.
         return m.use(cil::mkMem(m.a, sum));
       },
       "expr(e4, deref(e3, [])).\n"
       "expr(e3, add(e2, e1)).\n"
       "expr(e2, variable(local_f_p, [])).\n"
       "expr(e1, variable(local_f_i, [])).\n"},
      {"pointer minus pointer is a subtraction",
       [](ModelBuilder &m, ExpressionTest &t) {
         cil::Varinfo *p = static_cast<ExpressionTable &>(t).var('p');
         // The zero is cast to int *, yet a bare number(0) comes out: casts vanish inside operands
         // too.
         return m.bin(BinOp::MinusPP, m.use(p), m.cast(cil::intPtrType(), m.num(0)));
       },
       "expr(e3, sub(e2, e1)).\n"
       "expr(e2, variable(local_f_p, [])).\n"
       "expr(e1, number(0)).\n"},
      {"an array passed as a pointer is the array's Expr",
       [](ModelBuilder &m, ExpressionTest &t) {
         return cil::mkStartOf(m.a, m.lv(static_cast<ExpressionTable &>(t).var('a')));
       },
       "expr(e1, variable(local_f_a, [])).\n"},
      {"address of a variable",
       [](ModelBuilder &m, ExpressionTest &t) {
         // The lvalue under the & has an Expr of its own, e1, which addrof refers to. The array
         // row above differs: its result is the array's Expr itself, with no addrof around it.
         return cil::mkAddrOf(m.a, m.lv(static_cast<ExpressionTable &>(t).var('x')));
       },
       "expr(e2, addrof(e1)).\n"
       "expr(e1, variable(local_f_x, [])).\n"},
      {"casts leave no trace",
       [](ModelBuilder &m, ExpressionTest &t) {
         cil::Varinfo *x = static_cast<ExpressionTable &>(t).var('x');
         return m.cast(cil::longType(), m.cast(cil::uintType(), m.use(x)));
       },
       "expr(e1, variable(local_f_x, [])).\n"},
  };
  for (const ExpCase &k : cases) {
    SCOPED_TRACE(k.name);
    // A new module remembers nothing of the row before; otherwise a repeated x would be found in
    // the memo and missing from the printed clauses. The function set in SetUp stays current
    // across beginModule, which the local_f_ names rely on.
    resetCounters();
    tr.beginModule();
    makeLocals();
    tr.transExp(k.build(m, *this));
    EXPECT_EQ(exprs(), k.expected);
  }
}

TEST_F(ExpressionTest, CastAndUncastShareOneExprInEitherOrder) {
  makeLocals();
  const cil::Exp *plain = m.use(x);
  const cil::Exp *widened = m.cast(cil::longType(), m.use(x));
  const Ast::Expr *first = tr.transExp(widened);
  EXPECT_EQ(tr.transExp(plain), first);

  // The new module forgets the Expr of the first half, so the second order is tried from nothing
  // and the size below counts one Expr for both forms.
  tr.beginModule();
  makeLocals();
  const Ast::Expr *second = tr.transExp(plain);
  EXPECT_EQ(tr.transExp(widened), second);
  EXPECT_EQ(tr.currentModule().exprs.size(), 1u);
}

TEST_F(ExpressionTest, EqualLiteralsAndTheLoopConstantOneShareAnExpr) {
  const Ast::Expr *one = tr.transExp(cil::one());
  EXPECT_EQ(tr.transExp(m.num(1)), one);
  // Another source text is another key.
  cil::Constant spelled = intConstant(1);
  spelled.ikind = cil::IKind::IInt;
  spelled.text = cil::SharedText("0x1");
  // The value is still 1, so equal values alone do not merge two constants.
  EXPECT_NE(tr.transExp(m.constant(spelled)), one);
}

TEST_F(ExpressionTest, LocalHidesGlobalOfTheSameName) {
  cil::Varinfo *globalX = m.global("x");
  tr.transVarinfo(true, false, globalX);
  tr.transVarinfo(false, false, x);
  const Ast::Expr *e = tr.transExp(m.use(x));
  EXPECT_EQ(std::get<Ast::VariableExpr>(e->kind).var->name, "local_f_x");
  // The expression holds the global's own Varinfo and still ends at the local's Var. Once a local
  // of that name has been made, the name decides and not the Varinfo.
  const Ast::Expr *g = tr.transExp(m.use(globalX));
  EXPECT_EQ(std::get<Ast::VariableExpr>(g->kind).var->name, "local_f_x");
}

// The map is many to one. Integer addition, pointer plus integer and indexing all become Add, and
// the three subtractions all become Sub, so the facts no longer tell pointer arithmetic from
// integer arithmetic.
TEST(OperatorMaps, EveryCilOperatorHasItsFactOperator) {
  using A = Ast::BinaryOp;
  const std::vector<std::pair<BinOp, A>> binary = {
      {BinOp::PlusA, A::Add},      {BinOp::PlusPI, A::Add},     {BinOp::IndexPI, A::Add},
      {BinOp::MinusA, A::Sub},     {BinOp::MinusPI, A::Sub},    {BinOp::MinusPP, A::Sub},
      {BinOp::Mult, A::Mul},       {BinOp::Div, A::Div},        {BinOp::Mod, A::Mod},
      {BinOp::Shiftlt, A::LShift}, {BinOp::Shiftrt, A::RShift}, {BinOp::Lt, A::Less},
      {BinOp::Gt, A::Greater},     {BinOp::Le, A::Leq},         {BinOp::Ge, A::Geq},
      {BinOp::Eq, A::Equal},       {BinOp::Ne, A::Neq},         {BinOp::BAnd, A::BitAnd},
      {BinOp::BXor, A::BitXor},    {BinOp::BOr, A::BitOr},      {BinOp::LAnd, A::And},
      {BinOp::LOr, A::Or},
  };
  for (auto [from, to] : binary)
    EXPECT_EQ(CilToAst::tr_bin_op(from), to);
  EXPECT_EQ(CilToAst::tr_un_op(UnOp::Neg), Ast::UnaryOp::Neg);
  EXPECT_EQ(CilToAst::tr_un_op(UnOp::BNot), Ast::UnaryOp::BitNot);
  EXPECT_EQ(CilToAst::tr_un_op(UnOp::LNot), Ast::UnaryOp::Not);
}

TEST(Constants, FloatingValueIsKeptAndKindAndTextDropped) {
  cil::Constant k;
  k.kind = cil::Constant::CReal;
  k.realValue = 2.5e-7;
  k.fkind = cil::FKind::FFloat;
  k.text = cil::SharedText("2.5e-7f");
  // The comparison is exact. 2.5e-7 has no exact float form, so rounding the value to float on
  // account of its kind would make this fail.
  EXPECT_EQ(std::get<Ast::FloatConst>(CilToAst::transConstant(k)).value, 2.5e-7);
}

// Bit 30 acts as the sign. 1073741824 is 2^30, so that bit alone is set and the result is -2^30.
// 2147483648 is 2^31, whose low 31 bits are zero, giving 0. -1073741825 has every low bit set
// except bit 30, giving 1073741823. The last input is the smallest long long, written as a
// subtraction because its magnitude does not fit the type.
TEST(Narrowing, Low31BitsReadAsSigned) {
  const std::vector<std::pair<long long, int>> cases = {
      {1073741823, 1073741823},   {1073741824, -1073741824},
      {2147483647, -1},           {2147483648LL, 0},
      {4294967295LL, -1},         {-1, -1},
      {-1073741824, -1073741824}, {-1073741825, 1073741823},
      {0x7fffffffffffffffLL, -1}, {-0x7fffffffffffffffLL - 1, 0},
  };
  for (auto [v, narrowed] : cases)
    EXPECT_EQ(CilToAst::narrowTo31Bits(v), narrowed) << v;
}

// ------------------------------------------------------------ failures

TEST_F(ExpressionTest, FailuresReportEveryEnclosingExpressionInnermostFirst) {
  // The right operand goes first at both levels: 2 becomes e1, 1 becomes e2, and then reading u
  // throws. Each enclosing transExp reports its own expression and passes the error on, so u is
  // named first and the whole product last.
  makeLocals();
  cil::Varinfo *u = m.variable("u"); // never given a Var
  cil::currentLoc = m.at(7);
  const cil::Exp *inner = m.bin(BinOp::PlusA, m.use(u), m.num(1));
  const cil::Exp *outer = m.bin(BinOp::Mult, inner, m.num(2));
  // SetUp does not clear this flag, so it is cleared here; otherwise the check below could pass on
  // an error left from before.
  Errormsg::hadErrors = false;
  testing::internal::CaptureStderr();
  EXPECT_THROW(tr.transExp(outer), Errormsg::Error);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Errormsg::hadErrors);
  const std::vector<std::string> reports = {
      "t.c:7: Bug: Undefined variable u\n",
      "t.c:7: Bug: transExp (Errormsg.Error): u in f\n",
      "t.c:7: Bug: transExp (Errormsg.Error): " + cil::d_exp(inner) + " in f\n",
      "t.c:7: Bug: transExp (Errormsg.Error): " + cil::d_exp(outer) + " in f\n",
  };
  // A report is set off by a line break before it and an empty line after it. The whole of
  // standard error is compared, so an extra message would fail the test as well.
  std::string expected;
  for (const std::string &r : reports)
    expected += "\n" + r + "\n";
  EXPECT_EQ(err, expected);
  // Records made before the failure stay: the constants 2 and 1.
  EXPECT_EQ(exprs(), "expr(e2, number(1)).\nexpr(e1, number(2)).\n");
}

TEST_F(ExpressionTest, FailuresOfSizesAndAlignments) {
  makeLocals();
  struct Case {
    const char *name;
    const cil::Exp *e;
    std::string firstReport;
  };
  cil::Compinfo *incomplete = m.a.make<cil::Compinfo>();
  incomplete->cname = "fwd";
  // The sum x + 1 is not an lvalue, whereas the alignment rows of the table above use plain
  // variables.
  const cil::Exp *alignOfSum = cil::mkAlignOfE(m.a, m.bin(BinOp::PlusA, m.use(x), m.num(1)));
  const cil::Exp *sizeOfFwd = cil::mkSizeOf(m.a, cil::mkCompType(m.a, incomplete));
  const cil::Exp *alignOfVoid = cil::mkAlignOf(m.a, cil::voidType());
  const std::vector<Case> cases = {
      {"__alignof__ of a non-lvalue", alignOfSum,
       "Bug: Unexpected expression kind (" + cil::d_exp(alignOfSum) + ")\n"},
      {"sizeof an incomplete struct", sizeOfFwd,
       "Bug: transExp (Cil.SizeOfError(_)): " + cil::d_exp(sizeOfFwd) + " in f\n"},
      {"__alignof__(void)", alignOfVoid,
       "Bug: transExp (Cil.SizeOfError(_)): " + cil::d_exp(alignOfVoid) + " in f\n"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    testing::internal::CaptureStderr();
    // A size failure also reaches the caller as Errormsg::Error; its own name, Cil.SizeOfError(_),
    // survives in the report text alone.
    EXPECT_THROW(tr.transExp(k.e), Errormsg::Error);
    const std::string err = testing::internal::GetCapturedStderr();
    // A search and not an exact match, since further reports may surround the one looked for.
    EXPECT_NE(err.find(k.firstReport), std::string::npos) << err;
  }
  // The failures leave no Expr behind, not even for the operands x and 1 of the sum.
  EXPECT_EQ(exprs(), "");
}

TEST_F(ExpressionTest, VerboseTraceNamesEveryCallAndEveryMemoHit) {
  makeLocals();
  // The right operand x is translated first; &x then finds its lvalue.
  const cil::Exp *sum =
      m.bin(BinOp::PlusPI, cil::mkAddrOf(m.a, m.lv(x)), m.use(x), cil::intPtrType());
  const std::string xs = cil::d_exp(m.use(x));
  const std::string addr = cil::d_exp(sum->e1);
  cil::currentLoc = m.at(3);
  Errormsg::verboseFlag = true;
  testing::internal::CaptureStderr();
  tr.transExp(sum);
  // The second call stops at the memo: it logs the call and the hit, and the operands do not
  // appear again.
  tr.transExp(sum);
  const std::string log = testing::internal::GetCapturedStderr();
  Errormsg::verboseFlag = false;
  EXPECT_EQ(log, "transExp (" + cil::d_exp(sum) + ") at t.c:3 \n" + //
                     "transExp (" + xs + ") at t.c:3 \n" +          //
                     "transExp (" + addr + ") at t.c:3 \n" +        //
                     "Found translated lval (" + xs + ") \n" +      //
                     "transExp (" + cil::d_exp(sum) + ") at t.c:3 \n" + "Found translated expr (" +
                     cil::d_exp(sum) + ") \n");

  testing::internal::CaptureStderr();
  // y + y has not been translated before, so real work is done here, and the silence comes from
  // the flag and not from a memo hit.
  tr.transExp(m.bin(BinOp::PlusA, m.use(y), m.use(y)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
