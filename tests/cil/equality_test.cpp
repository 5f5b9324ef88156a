/*
 * Checks structural equality and hashing of expressions, types and statements. The usual pattern
 * is to build one tree twice from scratch and expect the copies to be equal, then to change a
 * single part and expect a difference. Variables, struct descriptors and goto targets count by
 * identity, so the builders reuse the same objects for them. Hashes are compared only between
 * equal nodes, since unequal nodes may collide.
 */
#include "core_model.h"

#include "cil/equality.h"

#include <functional>
#include <pthread.h>
#include <unordered_map>

#include <gtest/gtest.h>

namespace {

using namespace cil;
using core_test::Model;

TEST(Equality, SeparatelyBuiltEqualExpressionsAreEqualAndHashAlike) {
  Model m;
  Varinfo *x = m.var("x", intType());
  Compinfo *ci = m.comp("s");
  Fieldinfo *f = m.field(ci, "f", m.arr(intType(), 3));
  Varinfo *s = m.var("s", mkCompType(m.a, ci));
  // Builds (long)(s.f[2] + -x), which passes through a cast, a binary and a unary operation, a
  // field offset and an index.
  auto build = [&] {
    const Lval *lv = mkLval(m.a, Lval::Var, s, nullptr, mkField(m.a, f, mkIndex(m.a, m.i(2))));
    return mkCast(m.a, longType(),
                  m.bin(BinOp::PlusA, mkLvalExp(m.a, lv),
                        mkUnOp(m.a, UnOp::Neg, m.v(x), intType())));
  };
  const Exp *a = build(), *b = build();
  // The copies are different objects, so the equality below cannot come from comparing pointers.
  EXPECT_NE(a, b);
  EXPECT_TRUE(expEqual(a, b));
  EXPECT_EQ(expHash(a), expHash(b));
  // From the cast, e1 is the sum and its e1 the left operand, which reads s.f[2].
  EXPECT_TRUE(lvalEqual(a->e1->e1->lval, b->e1->e1->lval));
  EXPECT_EQ(lvalHash(a->e1->e1->lval), lvalHash(b->e1->e1->lval));
  EXPECT_TRUE(offsetEqual(a->e1->e1->lval->offset, b->e1->e1->lval->offset));
  // With these functors a table keyed by pointer looks up by content, so the entry stored under a
  // is found through b.
  std::unordered_map<const Exp *, int, ExpHash, ExpEq> table;
  table[a] = 1;
  EXPECT_EQ(table.count(b), 1u);
}

TEST(Equality, DifferencesAnywhereAreSeen) {
  Model m;
  Varinfo *x = m.var("x", intType());
  Varinfo *x2 = m.var("x", intType()); // same contents, another variable
  EXPECT_FALSE(expEqual(m.v(x), m.v(x2)));
  EXPECT_FALSE(expEqual(m.bin(BinOp::PlusA, m.v(x), m.i(1)), m.bin(BinOp::MinusA, m.v(x), m.i(1))));
  // Operands and operator agree; only the result type differs, int against long.
  EXPECT_FALSE(expEqual(m.bin(BinOp::PlusA, m.v(x), m.i(1)),
                        m.bin(BinOp::PlusA, m.v(x), m.i(1), longType())));
  EXPECT_FALSE(expEqual(mkCast(m.a, intType(), m.v(x)), mkCast(m.a, uintType(), m.v(x))));
  // Taking the address of an lvalue and taking the start of it are different nodes, even for the
  // same variable.
  EXPECT_FALSE(expEqual(mkAddrOf(m.a, var(m.a, x)), mkStartOf(m.a, var(m.a, x))));
  EXPECT_FALSE(expEqual(mkSizeOfStr(m.a, "a"), mkSizeOfStr(m.a, "b")));
  // The two pointer types are separate objects, so sizeof nodes must compare their types by
  // structure.
  EXPECT_TRUE(expEqual(mkSizeOf(m.a, m.ptr(intType())), mkSizeOf(m.a, m.ptr(intType()))));
  EXPECT_FALSE(expEqual(mkSizeOf(m.a, m.ptr(intType())), mkSizeOf(m.a, m.ptr(uintType()))));
}

TEST(Equality, ConstantsCompareWithKindsAndTexts) {
  Arena a;
  // The optional text is the constant's spelling in the source; leaving it out differs from giving
  // "1".
  auto cint = [&](long long v, IKind k, std::optional<std::string> text = {}) {
    Constant c;
    c.kind = Constant::CInt64;
    c.intValue = v;
    c.ikind = k;
    if (text) c.text = SharedText(*text);
    return mkConst(a, c);
  };
  EXPECT_TRUE(expEqual(cint(1, IKind::IInt), cint(1, IKind::IInt)));
  // A constant built by hand must hash like the shared node for 1, or the two would miss each
  // other in a table.
  EXPECT_EQ(expHash(cint(1, IKind::IInt)), expHash(one()));
  EXPECT_FALSE(expEqual(cint(1, IKind::IInt), cint(1, IKind::IUInt)));
  EXPECT_FALSE(expEqual(cint(1, IKind::IInt), cint(1, IKind::IInt, "1")));
  // The value is 1 in both, yet the spellings differ, so the constants do too.
  EXPECT_FALSE(expEqual(cint(1, IKind::IInt, "1"), cint(1, IKind::IInt, "0x1")));
  // A character constant is not equal to the integer of the same value, although constFold turns
  // 'a' into 97.
  EXPECT_FALSE(expEqual(cint(97, IKind::IInt), mkChr(a, 'a')));
  EXPECT_TRUE(expEqual(mkChr(a, 'a'), mkChr(a, 'a')));
  EXPECT_FALSE(expEqual(mkReal(a, 1.0, FKind::FDouble, "1.0"), mkReal(a, 1.0, FKind::FFloat, "1.0")));
  EXPECT_FALSE(expEqual(mkReal(a, 1.0, FKind::FDouble, "1.0"), mkReal(a, 1.0, FKind::FDouble, "1.")));
  EXPECT_TRUE(expEqual(mkReal(a, 0.5, FKind::FDouble, "0.5"), mkReal(a, 0.5, FKind::FDouble, "0.5")));
  EXPECT_FALSE(expEqual(mkString(a, "ab"), mkString(a, "abc")));
  EXPECT_TRUE(expEqual(mkString(a, "ab"), mkString(a, "ab")));
}

TEST(Equality, TypesCompareComponentByComponentAndDescriptorsByIdentity) {
  Model m;
  // Two structs of the same name are still two descriptors, so types naming them differ.
  Compinfo *s1 = m.comp("s"), *s2 = m.comp("s");
  EXPECT_TRUE(typeEqual(mkCompType(m.a, s1), mkCompType(m.a, s1)));
  EXPECT_FALSE(typeEqual(mkCompType(m.a, s1), mkCompType(m.a, s2)));
  Typeinfo *t = m.typedefOf("T", intType());
  EXPECT_TRUE(typeEqual(mkNamedType(m.a, t), mkNamedType(m.a, t)));
  EXPECT_FALSE(typeEqual(mkNamedType(m.a, t), intType())); // no unrolling
  EXPECT_FALSE(typeEqual(intType(), mkIntType(m.a, IKind::IInt, m.attrs({"const"}))));
  // Only the parameter name varies, which shows that names count in function types.
  auto fn = [&](const char *name) {
    return mkFunType(m.a, intType(), std::vector<Param>{{name, intType(), {}}}, false);
  };
  EXPECT_TRUE(typeEqual(fn("a"), fn("a")));
  EXPECT_FALSE(typeEqual(fn("a"), fn("b")));
  EXPECT_TRUE(typeEqual(m.arr(intType(), 3), m.arr(intType(), 3)));
  EXPECT_FALSE(typeEqual(m.arr(intType(), 3), m.arr(intType(), 4)));
}

TEST(Equality, StatementsCompareLabelsLocationsAndBlocks) {
  Model m;
  Varinfo *x = m.var("x", intType());
  // Builds "if (x) { L: x = 1; } else { return x; }", with the return one line below the rest; a
  // null label leaves the assignment unlabelled.
  auto build = [&](int line, const char *label) {
    Stmt *s1 = m.set(x, m.i(1), line);
    if (label)
      s1->labels.push_back(m.label(label, line));
    Stmt *ret = mkStmt(m.a, Stmt::Return);
    ret->exp = m.v(x);
    ret->loc = Model::at(line + 1);
    Stmt *ifs = mkStmt(m.a, Stmt::If);
    ifs->exp = m.v(x);
    ifs->body = mkBlock(m.a, {s1});
    ifs->elseBlock = mkBlock(m.a, {ret});
    ifs->loc = Model::at(line);
    return ifs;
  };
  Stmt *a = build(3, "L"), *b = build(3, "L");
  EXPECT_TRUE(stmtEqual(a, b));
  EXPECT_EQ(stmtHash(a), stmtHash(b));
  // Each of these three changes one argument of build: the line, the label's name, or whether
  // there is a label.
  EXPECT_FALSE(stmtEqual(a, build(4, "L")));
  EXPECT_FALSE(stmtEqual(a, build(3, "M")));
  EXPECT_FALSE(stmtEqual(a, build(3, nullptr)));
  // Gotos: the target by identity.
  Stmt *g1 = mkStmt(m.a, Stmt::Goto), *g2 = mkStmt(m.a, Stmt::Goto);
  g1->target = a;
  g2->target = a;
  EXPECT_TRUE(stmtEqual(g1, g2));
  EXPECT_EQ(stmtHash(g1), stmtHash(g2));
  // b is equal to a but is another object, and a goto to it is therefore a different goto.
  g2->target = b;
  EXPECT_FALSE(stmtEqual(g1, g2));
  // A statement changed in place (compactStmts) is no longer equal to its copy.
  Stmt *c = build(3, "L");
  // The comparison has to read the present contents; an answer or hash remembered from before this
  // push would be stale.
  c->body->bstmts[0]->instrs.push_back(mkSet(m.a, var(m.a, x), m.i(2), Model::at(3)));
  EXPECT_FALSE(stmtEqual(a, c));
  // Switches: cases by their labels.
  auto sw = [&] {
    Stmt *body = m.set(x, m.i(1), 5);
    Label cl;
    cl.kind = Label::Case;
    cl.exp = m.i(1);
    cl.loc = Model::at(5);
    body->labels.push_back(cl);
    Stmt *s = mkStmt(m.a, Stmt::Switch);
    s->exp = m.v(x);
    s->body = mkBlock(m.a, {body});
    // The case list points at the statement inside the switch's own body, so two equal switches
    // hold different pointers here and comparing those would fail.
    s->cases = {body};
    s->loc = Model::at(5);
    return s;
  };
  EXPECT_TRUE(stmtEqual(sw(), sw()));
  EXPECT_EQ(stmtHash(sw()), stmtHash(sw()));
}

TEST(Equality, CallsAndAsmCompareEveryPart) {
  Model m;
  Varinfo *x = m.var("x", intType());
  Varinfo *f = m.var("f", mkFunType(m.a, intType(), std::nullopt, false));
  // Without a result the lvalue is null, as in a call whose value is dropped.
  auto call = [&](bool withResult, int arg) {
    return mkInstrStmt(m.a, {mkCall(m.a, withResult ? var(m.a, x) : nullptr, m.v(f), {m.i(arg)},
                                    Model::at(2))});
  };
  EXPECT_TRUE(stmtEqual(call(true, 1), call(true, 1)));
  EXPECT_FALSE(stmtEqual(call(true, 1), call(false, 1)));
  EXPECT_FALSE(stmtEqual(call(true, 1), call(true, 2)));
  // The template, output and input stay the same, so a difference can come only from the clobber.
  auto asmStmt = [&](const char *clobber) {
    auto *i = m.a.make<Instr>();
    i->kind = Instr::Asm;
    auto *parts = m.a.make<InlineAsm>();
    parts->templates = {"nop"};
    parts->outputs = {{"=r", var(m.a, x)}};
    parts->inputs = {{"r", m.i(1)}};
    parts->clobbers = {clobber};
    i->inlineAsm = parts;
    return mkInstrStmt(m.a, {i});
  };
  EXPECT_TRUE(stmtEqual(asmStmt("memory"), asmStmt("memory")));
  EXPECT_FALSE(stmtEqual(asmStmt("memory"), asmStmt("cc")));
}

TEST(Equality, VeryDeepNodesNeedNoDeepRecursion) {
  // Run on a small stack: equality and hashing must not recurse per level.
  Model m;
  Varinfo *x = m.var("x", intType());
  // Builds x - (x - (x - ...)), nested 100,000 levels deep on the right.
  auto chain = [&] {
    const Exp *e = m.v(x);
    for (int k = 0; k < 100000; ++k)
      e = m.bin(BinOp::MinusA, m.v(x), e);
    return e;
  };
  const Exp *a = chain(), *b = chain();
  // Nests 50,000 if statements through their else blocks, the way a long else-if chain does.
  auto nest = [&] {
    Stmt *s = mkStmt(m.a, Stmt::Return);
    for (int k = 0; k < 50000; ++k) {
      Stmt *i = mkStmt(m.a, Stmt::If);
      i->exp = m.v(x);
      i->body = mkBlock(m.a, {});
      i->elseBlock = mkBlock(m.a, {s});
      s = i;
    }
    return s;
  };
  Stmt *s1 = nest(), *s2 = nest();
  // The thread only stores its results here; the checks run on the main thread after the join.
  bool eq = false, stmtEq = false;
  std::size_t h1 = 0, h2 = 0;
  // A 512 KiB stack: 100,000 recursive frames would not fit.
  std::function<void()> work = [&] {
    eq = expEqual(a, b);
    h1 = expHash(a);
    h2 = expHash(b);
    stmtEq = stmtEqual(s1, s2);
  };
  // The raw thread interface is used because std::thread offers no way to set the stack size.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void *p) -> void * {
                  (*static_cast<std::function<void()> *>(p))();
                  return nullptr;
                },
                &work),
            0);
  // The thread works on locals of this function through a pointer, so it must finish before they
  // are read or go out of scope.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_TRUE(eq);
  EXPECT_EQ(h1, h2);
  EXPECT_TRUE(stmtEq);
}

} // namespace
