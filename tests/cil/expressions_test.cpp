/*
 * Checks how expression nodes are built and simplified: integer constants cut to their kind,
 * constants read back through casts, and lvalues and offsets composed and split. Nodes are mostly
 * compared by pointer, because types such as intType() and the end marker noOffset() are shared
 * objects. These are plain tests without a fixture, so a test that changes the warning flag or the
 * current location has to put it back itself.
 */
#include "core_model.h"

#include "cil/cil.h"

#include <gtest/gtest.h>

namespace {

using namespace cil;
using core_test::Model;
using core_test::stderrOf;

TEST(Constants, ZeroOneMoneAreIntWithoutText) {
  // Writing std::pair in the first element fixes the element type of the list, which lets the
  // others be plain braces.
  for (auto [e, v] : {std::pair{zero(), 0LL}, {one(), 1LL}, {mone(), -1LL}}) {
    EXPECT_EQ(e->kind, Exp::Const);
    EXPECT_EQ(e->constant.kind, Constant::CInt64);
    EXPECT_EQ(e->constant.ikind, IKind::IInt);
    EXPECT_EQ(e->constant.intValue, v);
    EXPECT_FALSE(e->constant.text.has_value());
  }
}

TEST(Constants, KintegerTruncatesToTheKindAndWarnsUnderWarnAll) {
  Arena a;
  // The low bits that fit the kind are kept, then read with its sign: 0x1ff becomes 0xff as
  // unsigned char, 0xff becomes -1 as char, and 0x18000 keeps 0x8000, which is -32768 as short.
  EXPECT_EQ(kinteger(a, IKind::IUChar, 0x1ff)->constant.intValue, 0xff);
  EXPECT_EQ(kinteger(a, IKind::IChar, 0xff)->constant.intValue, -1);
  EXPECT_EQ(kinteger(a, IKind::IShort, 0x18000)->constant.intValue, -32768);
  EXPECT_EQ(kinteger(a, IKind::IUInt, -1)->constant.intValue, 0xffffffffLL);
  EXPECT_EQ(kinteger(a, IKind::ILongLong, -5)->constant.intValue, -5);
  EXPECT_EQ(kinteger(a, IKind::IBool, 7)->constant.intValue, 1);
  EXPECT_EQ(kinteger(a, IKind::IULong, 7)->constant.ikind, IKind::IULong);
  EXPECT_EQ(integer(a, 42)->constant.ikind, IKind::IInt);
  currentLoc = Model::at(3);
  // Without warnFlag the value is still cut, but silently.
  EXPECT_EQ(stderrOf([&] { kinteger(a, IKind::IUChar, 0x1ff); }), "");
  Errormsg::warnFlag = true;
  EXPECT_EQ(stderrOf([&] { kinteger(a, IKind::IUChar, 0x1ff); }),
            "\nt.c:3: Warning: Truncating integer 0x1ff to 0xff\n\n");
  // -1 fits a signed int, so nothing is reported. As unsigned int it loses its upper 32 bits, and
  // the message shows the 64-bit pattern before and after.
  EXPECT_EQ(stderrOf([&] { kinteger(a, IKind::IInt, -1); }), "");
  EXPECT_EQ(stderrOf([&] { kinteger(a, IKind::IUInt, -1); }),
            "\nt.c:3: Warning: Truncating integer 0xffffffffffffffff to 0xffffffff\n\n");
  Errormsg::warnFlag = false;
  currentLoc = locUnknown;
}

TEST(Constants, IsIntegerSeesThroughCastsAndCharacters) {
  Model m;
  EXPECT_EQ(isInteger(m.i(5)), 5);
  // Both casts are looked through without converting the value.
  EXPECT_EQ(isInteger(mkCast(m.a, charType(), mkCast(m.a, longType(), m.i(-3)))), -3);
  EXPECT_EQ(isInteger(mkChr(m.a, 'A')), 65);
  // The character is taken as signed, so '\xff' gives -1 and not 255.
  EXPECT_EQ(isInteger(mkChr(m.a, '\xff')), -1);
  EXPECT_FALSE(isInteger(mkReal(m.a, 1.0, FKind::FDouble)).has_value());
  EXPECT_FALSE(isInteger(m.v(m.var("x", intType()))).has_value());
  EXPECT_TRUE(isZero(zero()));
}

TEST(Constructors, BuildTheNodesAsked) {
  Model m;
  Varinfo *x = m.var("x", intType());
  const Lval *lx = var(m.a, x);
  EXPECT_EQ(lx->host, Lval::Var);
  EXPECT_EQ(lx->var, x);
  EXPECT_EQ(lx->offset, noOffset());
  const Exp *b = m.bin(BinOp::Mult, m.v(x), m.i(2), longType());
  EXPECT_EQ(b->kind, Exp::BinOp);
  EXPECT_EQ(b->binop, BinOp::Mult);
  EXPECT_EQ(b->e2->constant.intValue, 2);
  EXPECT_EQ(b->type, longType());
  // The explicit length keeps the embedded zero byte; building the string from the literal alone
  // would stop after "a".
  const Exp *s = mkString(m.a, std::string("a\0b", 3));
  EXPECT_EQ((*s->constant.text).str(), std::string("a\0b", 3));
  EXPECT_EQ(mkSizeOfStr(m.a, "xy")->str().str(), "xy");
}

TEST(Lvalues, MkMemSimplifiesAsCilDoes) {
  Model m;
  Compinfo *ci = m.comp("s");
  Fieldinfo *f = m.field(ci, "f", intType());
  Varinfo *s = m.var("s", mkCompType(m.a, ci));
  Varinfo *arr = m.var("arr", m.arr(intType(), 4));
  Varinfo *p = m.var("p", intPtrType());
  // *&s .f  ->  s.f
  const Lval *l1 = mkMem(m.a, mkAddrOf(m.a, var(m.a, s)), mkField(m.a, f));
  EXPECT_EQ(l1->host, Lval::Var);
  EXPECT_EQ(l1->var, s);
  EXPECT_EQ(l1->offset->field, f);
  // *arr  ->  arr[0]
  const Lval *l2 = mkMem(m.a, mkStartOf(m.a, var(m.a, arr)));
  EXPECT_EQ(l2->var, arr);
  EXPECT_EQ(l2->offset->kind, Offset::Index);
  // The added index is a constant zero, so the result denotes the first element of the array.
  EXPECT_EQ(isInteger(l2->offset->index), 0);
  // *p stays a memory lvalue.
  const Lval *l3 = mkMem(m.a, m.v(p));
  EXPECT_EQ(l3->host, Lval::Mem);
  EXPECT_EQ(l3->offset, noOffset());
}

TEST(Lvalues, AddOffsetAppendsAtTheEnd) {
  Model m;
  Compinfo *ci = m.comp("s");
  Fieldinfo *f = m.field(ci, "f", m.arr(intType(), 3));
  Fieldinfo *g = m.field(ci, "g", intType());
  const Offset *base = mkField(m.a, f);
  // The part to append comes first and the base second, so this builds .f[2]. The nodes of the
  // base are copied, not relinked, because other lvalues may share them.
  const Offset *added = addOffset(m.a, mkIndex(m.a, m.i(2)), base);
  EXPECT_EQ(added->field, f);
  EXPECT_EQ(added->next->kind, Offset::Index);
  EXPECT_EQ(added->next->next, noOffset());
  EXPECT_EQ(base->next, noOffset()); // the original is unchanged
  // Appending to an empty offset leaves just the appended part.
  EXPECT_EQ(addOffset(m.a, mkField(m.a, g), noOffset())->field, g);
  Varinfo *s = m.var("s", mkCompType(m.a, ci));
  const Lval *lv = addOffsetLval(m.a, added, var(m.a, s));
  EXPECT_EQ(lv->var, s);
  EXPECT_EQ(lv->offset->next->kind, Offset::Index);
  // The inverse of addOffset: .f[2] splits into .f, again ended by noOffset(), and the final [2].
  auto [rest, last] = removeOffset(m.a, added);
  EXPECT_EQ(rest->field, f);
  EXPECT_EQ(rest->next, noOffset());
  EXPECT_EQ(last->kind, Offset::Index);
}

} // namespace
