/*
 * Folds small expression trees with constFold and looks at the constant that comes back, or at
 * pointer identity where nothing may change. An expression that cannot be folded must return as
 * the very same node, and truth values must return as the shared zero() and one() nodes. The
 * second argument allows folding of what depends on the target machine, such as sizes, alignments
 * and field offsets. The trees live in the arena of a Model local to the test.
 */
#include "core_model.h"

#include "cil/cil.h"

#include <gtest/gtest.h>

namespace {

using namespace cil;
using core_test::Model;

// An integer constant of a chosen kind, for operands whose kind must differ from what Model::i
// makes.
const Exp *k(Arena &a, IKind kind, long long v) { return kinteger(a, kind, v); }

TEST(ConstFold, UnaryOperationsOfIntegerConstants) {
  Model m;
  const Exp *neg = constFold(m.a, false, mkUnOp(m.a, UnOp::Neg, m.i(5), intType()));
  EXPECT_EQ(isInteger(neg), -5);
  // The complement is taken in the result type, not in the operand's: all 32 bits are set, and the
  // 64-bit pattern holds 0xffffffff rather than -1.
  const Exp *bnot = constFold(m.a, false, mkUnOp(m.a, UnOp::BNot, k(m.a, IKind::IUChar, 0), uintType()));
  EXPECT_EQ(bnot->constant.ikind, IKind::IUInt);
  EXPECT_EQ(bnot->constant.intValue, 0xffffffffLL);
  EXPECT_EQ(constFold(m.a, false, mkUnOp(m.a, UnOp::LNot, m.i(7), intType())), zero());
  EXPECT_EQ(constFold(m.a, false, mkUnOp(m.a, UnOp::LNot, m.i(0), intType())), one());
  // Floating results are left alone.
  const Exp *f = mkUnOp(m.a, UnOp::Neg, mkReal(m.a, 1.0, FKind::FDouble), doubleType());
  EXPECT_EQ(constFold(m.a, false, f), f);
}

TEST(ConstFold, BinaryArithmeticNeedsOperandsOfTheSameKind) {
  Model m;
  const Exp *sum = constFold(m.a, false, m.bin(BinOp::PlusA, m.i(2), m.i(3)));
  EXPECT_EQ(isInteger(sum), 5);
  const Exp *mixed = m.bin(BinOp::MinusA, m.i(2), k(m.a, IKind::ILong, 3));
  EXPECT_EQ(constFold(m.a, false, mixed), mixed);
  // 200 * 2 = 400 does not fit in 8 bits and wraps to 400 - 256 = 144.
  const Exp *wrap =
      constFold(m.a, false, m.bin(BinOp::Mult, k(m.a, IKind::IUChar, 200), k(m.a, IKind::IUChar, 2),
                                  intTypeOfKind(IKind::IUChar)));
  EXPECT_EQ(wrap->constant.intValue, 144);
  EXPECT_EQ(wrap->constant.ikind, IKind::IUChar);
  // Division truncates toward zero as in C: -7 / 2 is -3, which leaves the remainder -7 - (-3 * 2)
  // = -1.
  EXPECT_EQ(isInteger(constFold(m.a, false, m.bin(BinOp::Div, m.i(-7), m.i(2)))), -3);
  EXPECT_EQ(isInteger(constFold(m.a, false, m.bin(BinOp::Mod, m.i(-7), m.i(2)))), -1);
  // A division by zero has no value to fold to, so the node must come back untouched.
  const Exp *byZero = m.bin(BinOp::Div, m.i(1), m.i(0));
  EXPECT_EQ(constFold(m.a, false, byZero), byZero);
  // In binary 6 is 110 and 3 is 011, so the three results are 010, 111 and 101.
  EXPECT_EQ(isInteger(constFold(m.a, false, m.bin(BinOp::BAnd, m.i(6), m.i(3)))), 2);
  EXPECT_EQ(isInteger(constFold(m.a, false, m.bin(BinOp::BOr, m.i(6), m.i(3)))), 7);
  EXPECT_EQ(isInteger(constFold(m.a, false, m.bin(BinOp::BXor, m.i(6), m.i(3)))), 5);
  // Unsigned 64-bit division is unsigned.
  const Exp *big = k(m.a, IKind::IULongLong, -2); // 0xfffffffffffffffe
  // Read as signed, the pattern would be -2 and the quotient -1; read as unsigned, halving it
  // clears the top bit.
  const Exp *half = constFold(m.a, false, m.bin(BinOp::Div, big, k(m.a, IKind::IULongLong, 2),
                                                intTypeOfKind(IKind::IULongLong)));
  EXPECT_EQ(half->constant.intValue, 0x7fffffffffffffffLL);
}

TEST(ConstFold, ComparisonsAndShifts) {
  Model m;
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::Lt, m.i(-1), m.i(1))), one());
  // The same bits as the -1 above, but as an unsigned int they mean 4294967295, so the comparison
  // with 1 turns round.
  const Exp *um1 = k(m.a, IKind::IUInt, -1);
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::Lt, um1, k(m.a, IKind::IUInt, 1))), zero());
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::Ge, um1, k(m.a, IKind::IUInt, 1))), one());
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::Eq, m.i(3), m.i(3))), one());
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::Ne, m.i(3), m.i(3))), zero());
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::Le, m.i(3), m.i(3))), one());
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::Gt, m.i(3), m.i(3))), zero());
  EXPECT_EQ(isInteger(constFold(m.a, false, m.bin(BinOp::Shiftlt, m.i(1), m.i(4)))), 16);
  // A signed right shift keeps the sign: -16 >> 2 is -4.
  EXPECT_EQ(isInteger(constFold(m.a, false, m.bin(BinOp::Shiftrt, m.i(-16), m.i(2)))), -4);
  // An unsigned right shift brings in zeros: 0xffffffff >> 28 leaves the top four bits, 15.
  const Exp *ushr = constFold(m.a, false, m.bin(BinOp::Shiftrt, um1, m.i(28), uintType()));
  EXPECT_EQ(ushr->constant.intValue, 15);
  // The shift amount must be an int constant within the result's width.
  const Exp *tooFar = m.bin(BinOp::Shiftlt, m.i(1), m.i(32));
  EXPECT_EQ(constFold(m.a, false, tooFar), tooFar);
  // The amount 2 is in range, but its kind is long, and that alone stops the fold.
  const Exp *longAmount = m.bin(BinOp::Shiftlt, m.i(1), k(m.a, IKind::ILong, 2));
  EXPECT_EQ(constFold(m.a, false, longAmount), longAmount);
}

TEST(ConstFold, IdentitiesAndLogicalOperators) {
  Model m;
  Varinfo *x = m.var("x", intType());
  Varinfo *p = m.var("p", intPtrType());
  const Exp *vx = m.v(x);
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::PlusA, vx, m.i(0))), vx);
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::PlusA, m.i(0), vx)), vx);
  const Exp *vp = m.v(p);
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::PlusPI, vp, m.i(0), intPtrType())), vp);
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::MinusPI, vp, m.i(0), intPtrType())), vp);
  // A zero operand settles the result whatever x holds, so this folds although x is not a
  // constant.
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::LAnd, vx, m.i(0))), zero());
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::LAnd, m.i(2), m.i(3))), one());
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::LOr, m.i(0), m.i(5))), one());
  EXPECT_EQ(constFold(m.a, false, m.bin(BinOp::LOr, m.i(0), m.i(0))), zero());
  // Nothing foldable: the very same node comes back.
  const Exp *e = m.bin(BinOp::PlusA, vx, m.i(1));
  EXPECT_EQ(constFold(m.a, true, e), e);
  // A folded operand makes a new node around it.
  const Exp *inner = m.bin(BinOp::PlusA, vx, m.bin(BinOp::Mult, m.i(2), m.i(3)));
  const Exp *r = constFold(m.a, false, inner);
  // The sum itself cannot fold because x is unknown; only 2 * 3 becomes 6, and the untouched
  // operand keeps its identity.
  EXPECT_EQ(r->e1, vx);
  EXPECT_EQ(isInteger(r->e2), 6);
}

TEST(ConstFold, CharactersAndCasts) {
  Model m;
  const Exp *c = constFold(m.a, false, mkChr(m.a, 'a'));
  EXPECT_EQ(c->constant.kind, Constant::CInt64);
  EXPECT_EQ(c->constant.ikind, IKind::IInt);
  EXPECT_EQ(c->constant.intValue, 97);
  // Plain char counts as signed, so the byte 0xff widens to -1 and not to 255.
  EXPECT_EQ(constFold(m.a, false, mkChr(m.a, '\xff'))->constant.intValue, -1);
  // A cast to an 8-bit kind keeps the low byte: 300 - 256 = 44.
  const Exp *cast = constFold(m.a, false, mkCast(m.a, intTypeOfKind(IKind::IUChar), m.i(300)));
  EXPECT_EQ(cast->constant.ikind, IKind::IUChar);
  EXPECT_EQ(cast->constant.intValue, 44);
  // A cast to _Bool asks whether the value is nonzero, so 300 gives 1 and not its low byte 44.
  EXPECT_EQ(constFold(m.a, false, mkCast(m.a, boolType(), m.i(300)))->constant.intValue, 1);
  // A const qualifier on the target type does not stop a cast from folding, while a volatile one
  // keeps the CastE node.
  const Type *cint = mkIntType(m.a, IKind::IInt, m.attrs({"const"}));
  EXPECT_EQ(constFold(m.a, false, mkCast(m.a, cint, m.i(3)))->kind, Exp::Const);
  const Type *vint = mkIntType(m.a, IKind::IInt, m.attrs({"volatile"}));
  EXPECT_EQ(constFold(m.a, false, mkCast(m.a, vint, m.i(3)))->kind, Exp::CastE);
  // Operands of binary operations: casts of constants fold first.
  const Exp *sum = constFold(m.a, false,
                             m.bin(BinOp::PlusA, mkCast(m.a, intType(), mkChr(m.a, '0')), m.i(1)));
  // The character '0' is 48, so the sum is 49.
  EXPECT_EQ(isInteger(sum), 49);
}

TEST(ConstFold, SizeofAndAlignofOnlyWithMachdep) {
  Model m;
  const Exp *s = mkSizeOf(m.a, doubleType());
  // Without the machine flag even the size of a basic type stays unfolded.
  EXPECT_EQ(constFold(m.a, false, s), s);
  const Exp *f = constFold(m.a, true, s);
  EXPECT_EQ(f->constant.ikind, IKind::IUInt);
  EXPECT_EQ(f->constant.intValue, 8);
  // On this target a double takes 8 bytes but needs only 4-byte alignment, which the offset test
  // below relies on too.
  EXPECT_EQ(constFold(m.a, true, mkAlignOf(m.a, doubleType()))->constant.intValue, 4);
  // Three characters and the terminating null make 4 bytes.
  EXPECT_EQ(constFold(m.a, true, mkSizeOfStr(m.a, "abc"))->constant.intValue, 4);
  EXPECT_EQ(constFold(m.a, true, mkAlignOfE(m.a, mkString(m.a, "abc")))->constant.intValue, 1);
  Varinfo *x = m.var("x", intTypeOfKind(IKind::IShort));
  EXPECT_EQ(constFold(m.a, true, mkSizeOfE(m.a, m.v(x)))->constant.intValue, 2);
  EXPECT_EQ(constFold(m.a, true, mkAlignOfE(m.a, m.v(x)))->constant.intValue, 2);
  // Unknown sizes stay; sizeof(e) comes back as sizeof(type of e).
  Compinfo *fwd = m.comp("fwd");
  // No field was ever added, so the struct stays undefined and has no size to fold to.
  const Type *fwdT = mkCompType(m.a, fwd);
  const Exp *sf = mkSizeOf(m.a, fwdT);
  EXPECT_EQ(constFold(m.a, true, sf), sf);
  Varinfo *y = m.var("y", fwdT);
  const Exp *se = constFold(m.a, true, mkSizeOfE(m.a, m.v(y)));
  EXPECT_EQ(se->kind, Exp::SizeOf);
  EXPECT_EQ(se->type, fwdT);
  // The alignment of void is an error, not merely unknown: it throws instead of returning the
  // node.
  EXPECT_THROW(constFold(m.a, true, mkAlignOf(m.a, voidType())), SizeOfError);
}

TEST(ConstFold, OffsetofPattern) {
  Model m;
  Compinfo *ci = m.comp("s");
  m.field(ci, "a", charType());
  Fieldinfo *b = m.field(ci, "b", doubleType());
  m.field(ci, "bf0", intType(), 3);
  Fieldinfo *bf = m.field(ci, "bf", intType(), 3);
  const Type *pt = m.ptr(mkCompType(m.a, ci));
  // Builds (unsigned int)&((struct s *)0)->f, the classic spelling of offsetof: with a null base,
  // the address of the field is its offset.
  auto offsetofExp = [&](Fieldinfo *f) {
    const Exp *null = mkCast(m.a, pt, zero());
    return mkCast(m.a, uintType(), mkAddrOf(m.a, mkLval(m.a, Lval::Mem, nullptr, null, mkField(m.a, f))));
  };
  // The report names the current location: none here, whatever ran before.
  cil::currentLoc = locUnknown;
  const Exp *r = constFold(m.a, true, offsetofExp(b));
  // The char a takes byte 0, and b moves up to the next multiple of its alignment, 4.
  EXPECT_EQ(r->constant.intValue, 4);
  EXPECT_EQ(r->constant.ikind, IKind::IUInt);
  std::string err = core_test::stderrOf(
      [&] { EXPECT_THROW(constFold(m.a, true, offsetofExp(bf)), Errormsg::Error); });
  EXPECT_EQ(err, "\n:-1: Error: Using offset of bitfield\n\n");
  // The error provoked above is expected, so the global flag is cleared before other tests run.
  Errormsg::hadErrors = false;
}

} // namespace
