// A hand-built file with every global kind and every statement, instruction
// and expression kind: the printed C must compile with gcc -m32.

#include "printer_model.h"

#include <gtest/gtest.h>

namespace printer_test {
namespace {

// printerSettings is global, so it is reset before each test, against what other tests left
// behind, and after it, because the tests here change it.
class PrinterCompileTest : public ::testing::Test {
protected:
  void SetUp() override { printerSettings = PrinterSettings{}; }
  void TearDown() override { printerSettings = PrinterSettings{}; }
};

AttrParam *intParam(Model &m, long long v) {
  AttrParam *p = m.a.make<AttrParam>();
  p->kind = AttrParam::AInt;
  p->intValue = v;
  return p;
}

// Fills m with one file that uses each construct. The number passed to add is the source line of
// the global. The globals are appended in an order that C accepts, with types before their users
// and functions before their callers, because gcc gets the whole printed text.
void buildEverything(Model &m) {
  m.add(Global::GText, 1)->text = "/* verbatim text */";
  // A bare "//" comments out whatever follows on its line, so the printer must end the line after
  // this text.
  m.add(Global::GText, 1)->text = "//";
  Global *pack = m.add(Global::GPragma, 2);
  pack->pragma = Attribute{"pack", {intParam(m, 4)}};
  Global *tool = m.add(Global::GPragma, 2);
  AttrParam *off = m.a.make<AttrParam>();
  off->kind = AttrParam::ACons;
  off->text = "off";
  tool->pragma = Attribute{"drune", {off}};
  m.add(Global::GPragma, 2)->pragma = Attribute{"pack", {}};

  // Types.
  Typeinfo *myint = m.a.make<Typeinfo>();
  myint->tname = "myint";
  myint->ttype = intType();
  m.add(Global::GType, 3)->typeinfo = myint;
  const Type *myintT = mkNamedType(m.a, myint);
  // The struct points to itself, so it is made in two steps: first empty, to have something for
  // listT to refer to, then filled in place. The pointer stays the same, and listT and the forward
  // declaration see the finished fields.
  Compinfo *list = m.comp("list", true, {});
  m.add(Global::GCompTagDecl, 4)->compinfo = list;
  const Type *listT = mkCompType(m.a, list);
  *list = *m.comp("list", true,
                  {{"v", intType()},
                   {"next", m.ptr(listT)},
                   {"bits", m.ik(IKind::IUInt)},
                   {"___missing_field_name", m.ik(IKind::IUInt)},
                   {"arr", m.array(intType(), 3)}});
  list->cfields[2]->fbitfield = 3;
  // Width 0 together with the placeholder name gives an unnamed bit-field, printed as "unsigned
  // int  : 0 ;". C allows zero width only without a name.
  list->cfields[3]->fbitfield = 0;
  // The fields came from a second Compinfo whose contents were copied, so their owner has to be
  // set to list.
  for (Fieldinfo *f : list->cfields)
    f->fcomp = list;
  addAttribute(list->cattr, Attribute{"packed", {}});
  m.add(Global::GCompTag, 4)->compinfo = list;
  // The false makes this a union, as the expected "union num u" shows.
  Compinfo *num = m.comp("num", false, {{"i", intType()}, {"d", doubleType()}});
  m.add(Global::GCompTag, 5)->compinfo = num;
  const Type *numT = mkCompType(m.a, num);
  Enuminfo *color = m.a.make<Enuminfo>();
  color->ename = "color";
  m.add(Global::GEnumTagDecl, 6)->enuminfo = color;
  color->eitems = {{"RED", m.n(0), m.at(6)}, {"GREEN", m.n(1), m.at(6)}};
  m.add(Global::GEnumTag, 6)->enuminfo = color;
  const Type *colorT = mkEnumType(m.a, color);
  Typeinfo *fnptr = m.a.make<Typeinfo>();
  fnptr->tname = "fnptr";
  fnptr->ttype = m.ptr(m.fun(intType(), {{"", intType(), {}}}));
  m.add(Global::GType, 7)->typeinfo = fnptr;

  // Declarations and variables.
  const Type *constChar = m.ik(IKind::IChar, Model::attrs({"const"}));
  Varinfo *printfV =
      m.global("printf", m.fun(intType(), {{"fmt", m.ptr(constChar), {}}}, true), Storage::Extern);
  m.add(Global::GVarDecl, 8)->varinfo = printfV;
  // Declared like an ordinary function, but its declaration must not be printed, since va_arg
  // takes a type as argument and no C prototype can say that.
  Varinfo *vaArgV = m.global("__builtin_va_arg", m.fun(voidType(), {}));
  m.add(Global::GVarDecl, 8)->varinfo = vaArgV;
  Varinfo *g = m.global("g", myintT);
  m.add(Global::GVar, 9)->varinfo = g;
  Global *scalar = m.add(Global::GVar, 10);
  scalar->varinfo = m.global("scalar", m.ik(IKind::IULongLong), Storage::Static);
  scalar->init = m.single(mkConst(m.a, [] {
    Constant c;
    c.ikind = IKind::IULongLong;
    // As an unsigned 64-bit constant, -1 has all bits set, so it must print as
    // 0xffffffffffffffffULL and not with a minus sign.
    c.intValue = -1;
    return c;
  }()));
  // Long enough for the initialiser to start on a line of its own after a #line directive, unlike
  // the two-element arrays below.
  const Type *big = m.array(intType(), 9);
  Global *bigG = m.add(Global::GVar, 11);
  bigG->varinfo = m.global("big", big);
  bigG->init = m.intArray(big, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  Global *u = m.add(Global::GVar, 12);
  u->varinfo = m.global("u", numT);
  // Initialises the union's second member. Without the designator in "{.d = 2}" C would take the
  // value for the first member, i.
  u->init = m.compound(numT, {{mkField(m.a, m.field(num, "d")), m.single(m.n(2))}});
  const Type *grid = m.array(m.array(intType(), 2), 2);
  Global *gridG = m.add(Global::GVar, 13);
  gridG->varinfo = m.global("grid", grid);
  // The second row gives one value of two, so it prints as a shorter list and C fills the rest
  // with zero.
  gridG->init = m.compound(grid, {{mkIndex(m.a, m.n(0)), m.intArray(m.array(intType(), 2), {1, 2})},
                                  {mkIndex(m.a, m.n(1)), m.intArray(m.array(intType(), 2), {3})}});
  Global *node = m.add(Global::GVar, 14);
  node->varinfo = m.global("node", listT);
  // Skips next and the bit-fields: v comes first and needs no designator, but arr does, which
  // gives {1, .arr = {4, 5}}.
  node->init = m.compound(
      listT, {{mkField(m.a, m.field(list, "v")), m.single(m.n(1))},
              {mkField(m.a, m.field(list, "arr")), m.intArray(m.array(intType(), 3), {4, 5})}});
  Global *msg = m.add(Global::GVar, 15);
  msg->varinfo = m.global("msg", m.ptr(constChar));
  // A quote, a newline, a backslash and a control character, each of which needs an escape in the
  // printed literal.
  msg->init = m.single(mkString(m.a, "say \"hi\"\n\\\001"));
  Varinfo *col = m.global("col", colorT);
  m.add(Global::GVar, 16)->varinfo = col;
  Varinfo *fp = m.global("fp", mkNamedType(m.a, fnptr));
  m.add(Global::GVar, 17)->varinfo = fp;
  m.add(Global::GAsm, 18)->text = "nop";

  // A variadic helper using va_list and the special va_arg call.
  Type *vaList = m.a.make<Type>();
  vaList->kind = Type::TBuiltin_va_list;
  Varinfo *count = m.local("count", intType());
  Varinfo *ap = m.local("ap", vaList);
  Varinfo *item = m.local("item", intType());
  // These two get no declaration in the file, as gcc knows them as built-in functions.
  Varinfo *vaStart = m.global("__builtin_va_start", m.fun(voidType(), {}));
  Varinfo *vaEnd = m.global("__builtin_va_end", m.fun(voidType(), {}));
  Varinfo *sumV = m.global("sum", m.fun(intType(), {{"count", intType(), {}}}, true));
  sumV->vattr = Model::attrs({"noinline"});
  // The middle call carries va_arg in three arguments: the list, sizeof the wanted type and the
  // cast address of the result. The printer has to turn (ap, sizeof(int), (void *)&item) into
  // "item = __builtin_va_arg(ap, int )".
  m.function(sumV, {count}, {ap, item},
             {m.instrs({m.call(nullptr, m.v(vaStart), {m.v(ap), m.v(count)}, 20),
                        m.call(nullptr, m.v(vaArgV),
                               {m.v(ap), mkSizeOf(m.a, intType()),
                                m.cast(voidPtrType(), mkAddrOf(m.a, var(m.a, item)))},
                               21),
                        m.call(nullptr, m.v(vaEnd), {m.v(ap)}, 22)}),
              m.ret(m.v(item), 23)},
             19);

  // A static inline function returning a pointer.
  Varinfo *pick = m.global("pick", m.fun(intPtrType(), {{"p", intPtrType(), {}}}), Storage::Static);
  pick->vinline = true;
  Varinfo *pp = m.local("p", intPtrType());
  m.function(pick, {pp}, {}, {m.ret(m.v(pp), 25)}, 24);

  // main: every statement, instruction and expression kind.
  Varinfo *i = m.local("i", intType());
  Varinfo *r = m.local("r", m.ik(IKind::ILong));
  Varinfo *d = m.local("d", doubleType());
  Varinfo *b = m.local("b", boolType());
  Varinfo *c = m.local("c", charType());
  Varinfo *q = m.local("q", m.ptr(listT));
  Varinfo *buf = m.local("buf", m.array(charType(), 8));
  Varinfo *ip = m.local("ip", intPtrType());
  Varinfo *ipp = m.local("ipp", intPtrType());
  Varinfo *k = m.local("k", m.ik(IKind::IUInt));
  Varinfo *pa = m.local("pa", m.ptr(m.array(intType(), 3)));
  const Lval *iLv = var(m.a, i), *rLv = var(m.a, r), *ipLv = var(m.a, ip);
  // Makes a new expression for i on each call, so the trees below do not share that node.
  auto I = [&] { return m.v(i); };
  const Fieldinfo *nextF = m.field(list, "next");
  const Fieldinfo *arrF = m.field(list, "arr");

  // Each entry is later assigned to i through a cast to int, so it needs a type that converts to
  // int. Between them they cover the sizeof and alignof forms, the unary operators, casts, and
  // places reached through pointers, fields and indices. The places matter for parentheses: an
  // index on *pa must print as (*pa)[0], because *pa[0] means something else.
  std::vector<const Exp *> exprs = {
      mkSizeOf(m.a, listT),
      mkSizeOfE(m.a, m.v(g)),
      mkSizeOfStr(m.a, "abc"),
      mkAlignOf(m.a, doubleType()),
      mkAlignOfE(m.a, m.v(d)),
      m.un(UnOp::Neg, I()),
      m.un(UnOp::BNot, I()),
      m.un(UnOp::LNot, I()),
      m.cast(intType(), m.v(d)),
      m.cast(intType(), mkStartOf(m.a, var(m.a, buf))),
      m.cast(intType(), m.v(b)),
      m.lv(mkMem(m.a, m.v(q), mkField(m.a, arrF, mkIndex(m.a, m.n(1))))),
      m.lv(mkMem(m.a, m.lv(mkMem(m.a, m.v(q), mkField(m.a, nextF))),
                 mkField(m.a, m.field(list, "v")))),
      m.lv(mkMem(m.a, m.bin(BinOp::PlusPI, m.v(ip), m.n(1), intPtrType()))),
      m.lv(mkMem(m.a, m.v(pa), mkIndex(m.a, m.n(0)))),
      m.bin(BinOp::MinusPP, m.v(ip), m.v(ipp)),
      m.lv(
          mkLval(m.a, Lval::Var, node->varinfo, nullptr, mkField(m.a, arrF, mkIndex(m.a, m.n(2))))),
      m.lv(mkLval(m.a, Lval::Var, gridG->varinfo, nullptr,
                  mkIndex(m.a, m.n(1), mkIndex(m.a, m.n(0))))),
      m.lv(mkLval(m.a, Lval::Var, u->varinfo, nullptr, mkField(m.a, m.field(num, "i")))),
      m.cast(intType(), m.v(col)),
      m.cast(intType(), m.lv(mkLval(m.a, Lval::Var, buf, nullptr, mkIndex(m.a, m.n(2))))),
      m.cast(intType(), m.v(c)),
      m.cast(intType(), m.v(k)),
  };
  const BinOp ops[] = {BinOp::PlusA,   BinOp::MinusA,  BinOp::Mult, BinOp::Div,  BinOp::Mod,
                       BinOp::Shiftlt, BinOp::Shiftrt, BinOp::Lt,   BinOp::Gt,   BinOp::Le,
                       BinOp::Ge,      BinOp::Eq,      BinOp::Ne,   BinOp::BAnd, BinOp::BXor,
                       BinOp::BOr,     BinOp::LAnd,    BinOp::LOr};
  // Nests the operators to the left with a sum on the right: i + (i + 1), then (i + (i + 1)) - (i
  // + 1), then that times (i + 1), and so on. A missing parenthesis can change the meaning or,
  // with operands such as these, upset gcc.
  const Exp *acc = I();
  for (BinOp op : ops)
    acc = m.bin(op, acc, m.bin(BinOp::PlusA, I(), m.n(1)));
  exprs.push_back(acc);
  std::vector<Stmt *> body;
  for (const Exp *e : exprs)
    body.push_back(m.instrs({m.set(iLv, m.cast(intType(), e), 30)}));

  Stmt *label =
      m.labelled(m.instrs({m.set(iLv, m.bin(BinOp::PlusA, m.lv(iLv), m.n(1)), 31)}), "again");
  // The false marks a label that does not come from the source. It sits on an empty instruction
  // list, and C wants a statement after a label; here the return follows.
  Stmt *cilLabel = m.labelled(m.instrs({}), "out", false);
  Stmt *sw = m.stmt(Stmt::Switch, 32);
  sw->exp = I();
  // case1 has no break and falls through to the default. withCase with a null expression makes the
  // default label.
  Stmt *case1 = m.withCase(
      m.instrs({m.set(rLv, m.bin(BinOp::MinusA, m.lv(rLv), m.n(1), longType()), 33)}), m.n(1));
  Stmt *dflt = m.withCase(m.brk(34), nullptr);
  sw->body = mkBlock(m.a, {case1, dflt});
  // Lists the same statement objects as the body, not copies.
  sw->cases = {case1, dflt};
  Stmt *cont = m.stmt(Stmt::Continue, 36);
  // Opens with an if whose then branch is empty and whose else branch breaks, which amounts to
  // while (i < 10). The continue in the second if stays inside the loop.
  Stmt *whileLoop = m.loop({m.iff(m.bin(BinOp::Lt, I(), m.n(10)), {}, {m.brk(35)}, 35),
                            m.iff(m.bin(BinOp::Eq, I(), m.n(5)), {cont}, {}, 36),
                            m.instrs({m.set(iLv, m.bin(BinOp::Mult, m.lv(iLv), m.n(2)), 37)})},
                           35);
  // Here the exit test comes last, so the loop has no leading condition that could serve as a
  // while header.
  Stmt *foreverLoop =
      m.loop({m.instrs({m.set(ipLv, m.bin(BinOp::PlusPI, m.lv(ipLv), m.n(1), intPtrType()), 38)}),
              m.iff(m.v(ip), {m.brk(38)}, {}, 38)},
             38);
  Stmt *inner = mkStmt(m.a, Stmt::Block);
  inner->body = mkBlock(
      m.a, {m.instrs({m.call(var(m.a, r), m.v(printfV), {mkString(m.a, "%d\n"), I()}, 39)})});
  // Jumps back to "again" when q is not null and forward to "out" otherwise, so both directions
  // and both kinds of label are used. The two targets have to be in the body as well, or gcc would
  // find undefined labels.
  Stmt *ifElse = m.iff(m.v(q), {m.gotoStmt(label)}, {m.gotoStmt(cilLabel)}, 40);
  Instr *asmI = m.a.make<Instr>();
  asmI->kind = Instr::Asm;
  InlineAsm *parts = m.a.make<InlineAsm>();
  parts->attrs = Model::attrs({"volatile"});
  parts->templates = {"movl %1, %0"};
  // Operands are numbered with outputs first, so i is %0 as output and %1 as input, and the
  // template moves it onto itself.
  parts->outputs = {{"=r", iLv}};
  parts->inputs = {{"r", I()}};
  parts->clobbers = {"cc"};
  asmI->inlineAsm = parts;
  asmI->loc = m.at(41);
  // Calls with and without a result. fp is called both as (*fp)(i) and as fp(i), which C treats
  // alike but which are different trees here.
  Stmt *calls = m.instrs({
      m.call(var(m.a, i), m.v(sumV), {m.n(2), m.n(3), m.n(4)}, 41),
      m.call(nullptr, m.lv(mkMem(m.a, m.v(fp))), {I()}, 41),
      m.call(var(m.a, r), m.v(fp), {I()}, 41),
      m.call(ipLv, m.v(pick), {mkAddrOf(m.a, iLv)}, 41),
      asmI,
      m.set(var(m.a, d), [&] {
        Constant cr;
        cr.kind = Constant::CReal;
        cr.realValue = 2.5;
        return mkConst(m.a, cr);
      }(), 42),
      m.set(var(m.a, c), [&] {
        Constant ch;
        ch.kind = Constant::CChr;
        // A quote as a character constant has to be escaped, as ''' is no valid C.
        ch.intValue = '\'';
        return mkConst(m.a, ch);
      }(), 42),
      m.set(var(m.a, b), m.n(1), 42),
      m.set(var(m.a, col), mkConst(m.a, [] {
              Constant e;
              e.intValue = 1;
              // Name and value agree with the second item of color, so the constant can stand for
              // the enumerator.
              e.text = cil::SharedText("GREEN");
              return e;
            }()), 42),
  });
  // Put in front of the statements made from exprs; the rest is appended in the order in which it
  // should print.
  body.insert(body.begin(), calls);
  body.push_back(label);
  body.push_back(sw);
  body.push_back(whileLoop);
  body.push_back(foreverLoop);
  body.push_back(inner);
  body.push_back(ifElse);
  body.push_back(cilLabel);
  // Belongs to the function nothing below: a return without value is only right where the result
  // type is void.
  Stmt *retVoid = mkStmt(m.a, Stmt::Return);
  retVoid->loc = m.at(44);
  body.push_back(m.ret(m.cast(intType(), m.v(r)), 43));
  Varinfo *mainV = m.global("main", m.fun(intType(), {}));
  m.function(mainV, {}, {i, r, d, b, c, q, buf, ip, ipp, k, pa}, body, 29);

  Varinfo *nothing = m.global("nothing", m.fun(voidType(), {}));
  m.function(nothing, {}, {}, {retVoid}, 44);

  // The initialiser function hangs on file.globinit and is not in the globals, so the printer has
  // to look for it there. Its body is empty on purpose, which the last check above the closing
  // brace of the test spells out.
  Fundec *gi = m.a.make<Fundec>();
  gi->svar = m.global("__globinit_t", m.fun(voidType(), {}));
  gi->sbody = mkBlock(m.a, {});
  m.file.globinit = gi;
}

TEST_F(PrinterCompileTest, EveryConstructPrintsAsCompilableC) {
  Model m;
  buildEverything(m);
  std::string c = print(m.file);
  // Warnings aside, gcc must have nothing to say; on failure the whole printed file is shown,
  // since an error needs its context.
  EXPECT_EQ(gccErrors(c), "") << c;
  // Spot checks of forms that only this file reaches.
  EXPECT_NE(c.find("/* #pragma drune(off) */"), std::string::npos);
  EXPECT_NE(c.find("#pragma pack(4)\n"), std::string::npos);
  EXPECT_NE(c.find("struct list node  =    {1, .arr = {4, 5}};"), std::string::npos);
  EXPECT_NE(c.find("(*pa)[0]"), std::string::npos);
  // Here and in the next line npos is the wanted result: neither the raw three-argument call nor a
  // declaration of the built-in may appear.
  EXPECT_EQ(c.find("__builtin_va_arg(ap, sizeof"), std::string::npos);
  EXPECT_EQ(c.find("extern void __builtin_va_arg"), std::string::npos);
  EXPECT_NE(c.find("item = __builtin_va_arg(ap, int );"), std::string::npos);
  EXPECT_NE(c.find("union num u  =    {.d = 2};"), std::string::npos);
  EXPECT_NE(c.find("int grid[2][2]  = { {        1,        2}, \n   {        3}};"),
            std::string::npos);
  EXPECT_NE(c.find("} __attribute__((__packed__)) ;"), std::string::npos);
  EXPECT_NE(c.find("   unsigned int  : 0 ;"), std::string::npos);
  EXPECT_NE(c.find("static unsigned long long scalar  =    0xffffffffffffffffULL;"),
            std::string::npos);
  EXPECT_NE(c.find("int big[9]  = \n#line 11\n  {      0,"), std::string::npos);
  EXPECT_NE(c.find("void __globinit_t(void) \n{ \n\n  {\n\n}\n}\n"), std::string::npos);
}

TEST_F(PrinterCompileTest, MsvcModeAndOtherStylesStillPrint) {
  // Only looks for pieces of text, since the MSVC spellings are not meant for gcc. The settings
  // are read while printing, so one model serves for both passes, and those of the first stay on
  // in the second.
  Model m;
  buildEverything(m);
  printerSettings.lineDirectives = LineDirectiveStyle::Comment;
  printerSettings.printCilAsIs = true;
  std::string c = print(m.file);
  EXPECT_NE(c.find("//#line  9 \"t.c\""), std::string::npos);
  printerSettings.msvcMode = true;
  printerSettings.printForCilInput = true;
  c = print(m.file);
  // Comes from the unsigned long long variable scalar, as MSVC mode spells 64-bit integers this
  // way.
  EXPECT_NE(c.find("__int64"), std::string::npos);
  EXPECT_NE(c.find("#pragma drune(off)"), std::string::npos);
}

// Qualified array types (from a merge, or an unrolled typedef such as
// `typedef int A[3]; const A a;`): C has no place for a qualifier around an
// array declarator, so it goes to the element type, which is what it means.
// Casts to qualified pointers print in both modes. gcc checks the printed
// types against the intended ones.
TEST_F(PrinterCompileTest, QualifiedArraysAndCastsKeepTheirMeaning) {
  for (bool forCilInput : {false, true}) {
    // Each mode gets a new model, so the second pass does not print the globals of the first.
    Model m;
    auto array = [&](const Type *elem, long long n, Attributes attrs) {
      return mkArrayType(m.a, elem, m.n(n), std::move(attrs));
    };
    // Mixes a qualifier with an attribute that is none: const has to move to the element type,
    // while aligned(16) must still apply to the variable, which the _Alignof assertion checks.
    Attributes aligned = Model::attrs({"const"});
    addAttribute(aligned, Attribute{"aligned", {intParam(m, 16)}});
    // The const belongs to the pointer and not to the characters: char *const.
    const Type *charPtrConst = m.ptr(charType(), Model::attrs({"const"}));
    struct Decl {
      const char *name;
      const Type *type;
    };
    // Qualifiers sink through all dimensions. In rows the inner array is const and the outer one
    // volatile, so the element must come out as const volatile int. For ptrs the element is itself
    // a pointer, so const lands after the star: int *const[2].
    const Decl decls[] = {
        {"a", array(intType(), 3, Model::attrs({"const"}))},
        {"grid", array(array(intType(), 3, {}), 2, Model::attrs({"volatile"}))},
        {"rows",
         array(array(intType(), 3, Model::attrs({"const"})), 2, Model::attrs({"volatile"}))},
        {"p", m.ptr(array(intType(), 3, Model::attrs({"const"})))},
        {"ptrs", array(intPtrType(), 2, Model::attrs({"const"}))},
        {"al", array(intType(), 4, aligned)},
    };
    int line = 1;
    for (const Decl &d : decls)
      m.add(Global::GVarDecl, line++)->varinfo = m.global(d.name, d.type, Storage::Extern);
    Global *cp = m.add(Global::GVar, line++);
    cp->varinfo = m.global("cp", charPtrConst);
    cp->init = m.single(m.cast(charPtrConst, m.n(0)));
    Global *size = m.add(Global::GVar, line++);
    size->varinfo = m.global("size", m.ik(IKind::IUInt));
    // A type without a declared name, so the qualifier has to find its place in "int const   [5]"
    // too.
    size->init = m.single(mkSizeOf(m.a, array(intType(), 5, Model::attrs({"const"}))));
    // Printed as it stands after the declarations, so gcc compares the types it read with the
    // intended ones, and a failed assertion names the variable through #x.
    m.add(Global::GText, line)->text =
        "#define SAME(x, T) _Static_assert(__builtin_types_compatible_p(__typeof__(x), T), #x)\n"
        "SAME(a, const int[3]); SAME(grid, volatile int[2][3]);\n"
        "SAME(rows, const volatile int[2][3]); SAME(p, const int (*)[3]);\n"
        "SAME(ptrs, int *const[2]); SAME(al, const int[4]);\n"
        "_Static_assert(_Alignof(al) == 16, \"al\");";
    printerSettings.printForCilInput = forCilInput;
    printerSettings.lineDirectives = LineDirectiveStyle::None;
    std::string c = print(m.file);
    EXPECT_EQ(gccErrors(c, "-std=gnu11"), "") << c;
    EXPECT_NE(c.find("extern int const   a[3] ;"), std::string::npos) << c;
    EXPECT_NE(c.find("extern int const   (*p)[3] ;"), std::string::npos) << c;
    EXPECT_NE(c.find("extern int * const  ptrs[2] ;"), std::string::npos) << c;
    // A qualifier on a cast's type does not affect the value in C, so for gcc it is kept only as a
    // comment; input for CIL keeps it in full.
    EXPECT_NE(c.find(forCilInput ? "(char * const  )0" : "(char */* const  */)0"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("sizeof(int const   [5])"), std::string::npos) << c;
  }
}

} // namespace
} // namespace printer_test
