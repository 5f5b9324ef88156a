// The machine table, the size error and the parts of layout the gcc probe
// does not reach.

#include "core_model.h"
#include "decl_builder.h"

#include "cil/builtins.h"
#include "cil/cil.h"

#include <gtest/gtest.h>

namespace {

using namespace cil;
using core_test::Model;

// Sizes are compared in bits and alignments in bytes, so the byte counts in the table are scaled
// by 8 for bitsSizeOf and used unscaled for alignOf_int. The table describes a 32-bit layout: long
// and pointers take 4 bytes, while long long and double take 8 bytes but align to 4. Long double
// takes 12 bytes, that is 96 bits.
TEST(MachineTable, BasicSizesAndAlignments) {
  struct Row {
    const Type *t;
    int bytes, align;
  };
  const Row rows[] = {
      {intTypeOfKind(IKind::IChar), 1, 1},
      {intTypeOfKind(IKind::ISChar), 1, 1},
      {intTypeOfKind(IKind::IUChar), 1, 1},
      {boolType(), 1, 1},
      {intTypeOfKind(IKind::IShort), 2, 2},
      {intTypeOfKind(IKind::IUShort), 2, 2},
      {intType(), 4, 4},
      {uintType(), 4, 4},
      {longType(), 4, 4},
      {ulongType(), 4, 4},
      {intTypeOfKind(IKind::ILongLong), 8, 4},
      {intTypeOfKind(IKind::IULongLong), 8, 4},
      {floatTypeOfKind(FKind::FFloat), 4, 4},
      {doubleType(), 8, 4},
      {floatTypeOfKind(FKind::FLongDouble), 12, 4},
      {voidPtrType(), 4, 4},
      {charConstPtrType(), 4, 4},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(bitsSizeOf(r.t), 8 * r.bytes);
    EXPECT_EQ(alignOf_int(r.t), r.align);
  }
  Arena a;
  EXPECT_EQ(bitsSizeOf(mkBuiltinVaListType(a)), 32);
  EXPECT_EQ(alignOf_int(mkBuiltinVaListType(a)), 4);
  // An enum with no items still gets a size, that of a 4-byte int. The type is built from the
  // address of e, so e has to outlive the checks.
  Enuminfo e;
  e.ename = "e";
  EXPECT_EQ(bitsSizeOf(mkEnumType(a, &e)), 32);
  EXPECT_EQ(alignOf_int(mkEnumType(a, &e)), 4);
  // In the default GCC mode a function type counts as one byte with alignment 1. Void also has a
  // size of one byte, but asking for its alignment raises the size error.
  const Type *fn = mkFunType(a, intType(), std::nullopt, false);
  EXPECT_EQ(bitsSizeOf(fn), 8);
  EXPECT_EQ(alignOf_int(fn), 1);
  EXPECT_EQ(bitsSizeOf(voidType()), 8);
  EXPECT_THROW(alignOf_int(voidType()), SizeOfError);
}

TEST(Layout, ArraysTypedefsAndTheSizeError) {
  Model m;
  EXPECT_EQ(bitsSizeOf(m.arr(doubleType(), 3)), 192);
  EXPECT_EQ(alignOf_int(m.arr(doubleType(), 3)), 4);
  EXPECT_EQ(bitsSizeOf(m.arr(charType(), 0)), 0);
  // The length is folded with machine-dependent folding: sizeof(int) * 2.
  const Exp *len =
      m.bin(BinOp::Mult, mkSizeOf(m.a, intType()), kinteger(m.a, IKind::IUInt, 2), uintType());
  // Folding the length gives 4 * 2 = 8 elements of 8 bits each, hence 64. The array type holds the
  // unfolded expression, so the size query has to evaluate it.
  EXPECT_EQ(bitsSizeOf(mkArrayType(m.a, charType(), len)), 64);
  const Type *noLen = mkArrayType(m.a, intType(), nullptr);
  // Without a length there is no size, but the alignment comes from the element type alone and is
  // still 4.
  EXPECT_THROW(bitsSizeOf(noLen), SizeOfError);
  EXPECT_EQ(alignOf_int(noLen), 4);
  Varinfo *n = m.var("n", intType());
  const Type *vla = mkArrayType(m.a, doubleType(), m.v(n));
  // The catch block inspects the exception's type and text, which EXPECT_THROW would not expose.
  // ADD_FAILURE covers the case where bitsSizeOf returns normally. The length is the variable n,
  // which cannot be folded to a constant.
  try {
    bitsSizeOf(vla);
    ADD_FAILURE() << "no size error";
  } catch (const SizeOfError &e) {
    EXPECT_EQ(e.type, doubleType()); // carries the element type
    EXPECT_STREQ(e.what(), "Cil.SizeOfError(_)");
  }
  // A typedef is looked through: five ints of 32 bits give 160.
  const Type *named = mkNamedType(m.a, m.typedefOf("T", m.arr(intType(), 5)));
  EXPECT_EQ(bitsSizeOf(named), 160);
  // Incomplete structs: size error, alignment 1; also for a struct holding one.
  Compinfo *fwd = m.comp("fwd");
  const Type *fwdT = mkCompType(m.a, fwd);
  EXPECT_THROW(bitsSizeOf(fwdT), SizeOfError);
  EXPECT_EQ(alignOf_int(fwdT), 1);
  Compinfo *holder = m.comp("holder");
  // The first field has no size, so no total can be formed. The alignment is the larger of the
  // incomplete struct's 1 and the int's 4.
  m.field(holder, "f", fwdT);
  m.field(holder, "g", intType());
  EXPECT_THROW(bitsSizeOf(mkCompType(m.a, holder)), SizeOfError);
  EXPECT_EQ(alignOf_int(mkCompType(m.a, holder)), 4); // alignment needs no sizes
  // Defined without fields: size 0.
  Compinfo *empty = m.comp("empty");
  // The cdefined flag alone separates this struct from fwd above: neither has fields, but this one
  // has size 0 instead of raising the error.
  empty->cdefined = true;
  EXPECT_EQ(bitsSizeOf(mkCompType(m.a, empty)), 0);
  EXPECT_EQ(alignOf_int(mkCompType(m.a, empty)), 1);
  // A flexible array anywhere but last is a size error.
  Compinfo *bad = m.comp("bad");
  m.field(bad, "a", noLen);
  m.field(bad, "b", intType());
  EXPECT_THROW(bitsSizeOf(mkCompType(m.a, bad)), SizeOfError);
}

TEST(Layout, SizeOfGivesAnIntConstantOrTheExpression) {
  Model m;
  // A size that can be computed is folded to a constant, in bytes: 64 bits for double become 8.
  // For the incomplete struct below, the size error does not escape; sizeOf returns the
  // unevaluated SizeOf expression instead.
  const Exp *s = sizeOf(m.a, doubleType());
  EXPECT_EQ(s->constant.ikind, IKind::IInt);
  EXPECT_EQ(isInteger(s), 8);
  Compinfo *fwd = m.comp("fwd");
  const Exp *u = sizeOf(m.a, mkCompType(m.a, fwd));
  EXPECT_EQ(u->kind, Exp::SizeOf);
}

TEST(Layout, BitsOffsetOfIndicesAndUnionMembers) {
  Model m;
  testing_decl::DeclBuilder b(m.a);
  std::vector<testing_decl::FieldShape> fs;
  const Type *st = b.comp("struct s { char c; short a[4][3]; int bf:5; }", 0, &fs);
  // Builds the offset .a[2][1]. The char ends at bit 8 and short aligns to 16, so the array starts
  // at bit 16. Each row holds 3 shorts, so the element is number 2 * 3 + 1 = 7 and starts at 16 +
  // 112 = 128.
  const Offset *off = mkField(m.a, fs[1].field, mkIndex(m.a, m.i(2), mkIndex(m.a, m.i(1))));
  EXPECT_EQ(bitsOffset(st, off), (std::pair<int, int>{16 + (2 * 3 + 1) * 16, 16}));
  // bitsOffset returns the start bit and the width. The array ends at 16 + 12 * 16 = 208, and the
  // 5 bits still fit the int unit from 192 to 224, so the bit-field begins right there.
  EXPECT_EQ(bitsOffset(st, mkField(m.a, fs[2].field)), (std::pair<int, int>{208, 5}));
  EXPECT_EQ(bitsOffset(st, noOffset()), (std::pair<int, int>{0, bitsSizeOf(st)}));
  Varinfo *i = m.var("i", intType());
  // An index that is not a constant has no fixed bit position, so the offset raises the size
  // error.
  EXPECT_THROW(bitsOffset(st, mkField(m.a, fs[1].field, mkIndex(m.a, m.v(i)))), SizeOfError);
  // Union members start at 0 with the full size of their type, bit-fields too.
  std::vector<testing_decl::FieldShape> us;
  const Type *ut = b.comp("union u { char c; int bf:3; double d; }", 0, &us);
  // The width is that of the declared int, 32, not the 3 bits of the bit-field.
  EXPECT_EQ(bitsOffset(ut, mkField(m.a, us[1].field)), (std::pair<int, int>{0, 32}));
  EXPECT_EQ(bitsOffset(ut, mkField(m.a, us[2].field)), (std::pair<int, int>{0, 64}));
  // Negative constant indices count backwards.
  EXPECT_EQ(bitsOffset(m.arr(intType(), 4), mkIndex(m.a, m.i(-1))).first, -32);
}

TEST(Layout, EnumsFollowGcc) {
  Model m;
  auto mkEnum = [&](std::vector<long long> values, bool packed) {
    // The Enuminfo is made in the model's arena because the returned type refers to it after the
    // lambda has ended.
    auto *ei = m.a.make<Enuminfo>();
    ei->ename = "e";
    for (long long v : values)
      ei->eitems.push_back({"k", kinteger(m.a, IKind::ILongLong, v), locUnknown});
    if (packed) ei->eattr = m.attrs({"packed"});
    return mkEnumType(m.a, ei);
  };
  // Without packed the size is at least 32 bits. 0xffffffff still fits as an unsigned 32-bit
  // value, while 0x100000000 needs a 33rd bit and moves the enum to 64. Its alignment stays 4, as
  // for long long.
  EXPECT_EQ(bitsSizeOf(mkEnum({0, 1}, false)), 32);
  EXPECT_EQ(bitsSizeOf(mkEnum({0, 0xffffffffLL}, false)), 32);
  EXPECT_EQ(bitsSizeOf(mkEnum({0, 0x100000000LL}, false)), 64);
  EXPECT_EQ(alignOf_int(mkEnum({0, 0x100000000LL}, false)), 4);
  // A packed enum takes the smallest integer that holds its whole range. 0 to 200 fits 8 unsigned
  // bits and -1 to 100 fits 8 signed bits. -1 to 200 needs a sign as well as values above 127, so
  // it takes 16. 70000 exceeds 65535 and takes 4 bytes.
  EXPECT_EQ(bitsSizeOf(mkEnum({0, 200}, true)), 8);
  EXPECT_EQ(bitsSizeOf(mkEnum({-1, 100}, true)), 8);
  EXPECT_EQ(bitsSizeOf(mkEnum({-1, 200}, true)), 16);
  EXPECT_EQ(alignOf_int(mkEnum({0, 70000}, true)), 4);
}

} // namespace

namespace {

using namespace cil;

// Sets MSVC mode for the scope of a test.
struct MsvcMode {
  MsvcMode() { cil::msvcMode = true; }
  // The mode is a global, so it must be switched off even when a test returns early, or later
  // tests would run with the wrong layout rules. It is set to false, not to an earlier value, so
  // these objects should not be nested.
  ~MsvcMode() { cil::msvcMode = false; }
};

TEST(LayoutMsvc, BitFieldsShareUnitsOnlyWithSameSizedNeighbours) {
  core_test::Model m;
  testing_decl::DeclBuilder b(m.a);
  MsvcMode msvc;
  std::vector<testing_decl::FieldShape> f;
  const Type *s1 = b.comp("struct m1 { char a; int b:4; int c:4; char d; }", 0, &f);
  // b opens an int unit at the next 32-bit boundary, and c shares it because its declared type has
  // the same size. The unit occupies bits 32 to 64 in full, so d starts at 64. The end at 72 is
  // rounded up to the alignment of 32, giving 96.
  EXPECT_EQ(bitsOffset(s1, mkField(m.a, f[1].field)), (std::pair<int, int>{32, 4}));
  EXPECT_EQ(bitsOffset(s1, mkField(m.a, f[2].field)), (std::pair<int, int>{36, 4}));
  EXPECT_EQ(bitsOffset(s1, mkField(m.a, f[3].field)).first, 64);
  EXPECT_EQ(bitsSizeOf(s1), 96);
  // Emptied before each reuse so that no shapes of the previous struct can remain and shift the
  // indices used below.
  f.clear();
  const Type *s2 = b.comp("struct m2 { short a:4; int b:4; }", 0, &f);
  // Short and int differ in size, so b cannot continue a's unit although bits are free. It opens
  // its own int unit at 32, and the struct ends at 64.
  EXPECT_EQ(bitsOffset(s2, mkField(m.a, f[1].field)).first, 32);
  EXPECT_EQ(bitsSizeOf(s2), 64);
  f.clear();
  const Type *s3 = b.comp("struct m3 { char a; int :0; char b; }", 0, &f);
  // After an ordinary field the zero-width bit-field has no effect, neither on the next position
  // nor on the alignment. It still takes a place in f, so the second char is at index 2.
  EXPECT_EQ(bitsOffset(s3, mkField(m.a, f[2].field)).first, 8);
  EXPECT_EQ(bitsSizeOf(s3), 16);
  f.clear();
  const Type *s4 = b.comp("struct m4 { int a:3; int :0; int c:3; }", 0, &f);
  // After another bit-field the zero-width one closes the open unit, so c starts a new one at 32
  // and the total is two units.
  EXPECT_EQ(bitsOffset(s4, mkField(m.a, f[2].field)).first, 32);
  EXPECT_EQ(bitsSizeOf(s4), 64);
  EXPECT_EQ(bitsSizeOf(b.comp("struct m5 { int :0; }")), 32);
  // Packing attributes play no part.
  EXPECT_EQ(bitsSizeOf(b.comp("struct m6 { char a; int b; } __attribute__((packed))")), 64);
}

TEST(LayoutMsvc, FunctionsAndEmptyStructsHaveNoSize) {
  core_test::Model m;
  testing_decl::DeclBuilder b(m.a);
  MsvcMode msvc;
  // In GCC mode the same function type has size 8 and alignment 1, and a defined struct without
  // fields has size 0. Here all three queries raise the size error.
  const Type *fn = mkFunType(m.a, intType(), std::nullopt, false);
  EXPECT_THROW(bitsSizeOf(fn), SizeOfError);
  EXPECT_THROW(alignOf_int(fn), SizeOfError);
  EXPECT_THROW(bitsSizeOf(b.comp("struct m7 { }")), SizeOfError);
  // Basic sizes stay those of the GCC table.
  EXPECT_EQ(bitsSizeOf(floatTypeOfKind(FKind::FLongDouble)), 96);
  EXPECT_EQ(alignOf_int(intTypeOfKind(IKind::ILongLong)), 4);
}

} // namespace
