// Constant folding, as CIL's constFold. Nodes that fold to nothing new come
// back as themselves (identity is kept where nothing changed).
//
// Departures from CIL 1.2.1, which would change what the program means:
// - `0 || e` and `e || 0` fold only when e is a constant too (to 0 or 1):
//   CIL returns e itself, which is wrong when e is neither 0 nor 1;
// - division of unsigned 64-bit values is unsigned; INT64_MIN / -1 wraps;
// - a character constant folds to its C value (plain char is signed).

#include "cil/cil.h"
#include "cil/vectors.h"

namespace cil {

namespace {

using ull = unsigned long long;

// The kind an integral result type folds into; none for non-integral types
// and for vectors, which are never folded.
std::optional<IKind> resultKind(const Type *t) {
  // Typedefs are unrolled first, so a typedef name for an integer type folds like the type itself.
  // Enum results fold as IInt.
  const Type *u = unrollType(t);
  if (ownVectorBytes(u)) return std::nullopt;
  if (u->kind == Type::TInt)
    return isFoldableKind(u->ikind) ? std::optional(u->ikind) : std::nullopt;
  if (u->kind == Type::TEnum) return IKind::IInt;
  return std::nullopt;
}

const Exp *charToInt(Arena &a, const Exp *e) {
  // Narrowing to signed char and widening back sign-extends: a stored 200 becomes -56, while 65
  // stays 65.
  return kinteger(a, IKind::IInt, static_cast<signed char>(e->constant.intValue));
}

bool isIntConst(const Exp *e) {
  return e->kind == Exp::Const && e->constant.kind == Constant::CInt64;
}

bool isZeroConst(const Exp *e) {
  return isIntConst(e) && e->constant.intValue == 0;
}

// CIL's mkInt: characters become int constants; casts to integer types of
// integer constants fold (silently truncating).
const Exp *mkInt(Arena &a, const Exp *e) {
  if (e->kind == Exp::Const && e->constant.kind == Constant::CChr) return charToInt(a, e);
  // Only a cast whose own type node is an integer is looked through; typedefs are not unrolled
  // here. The operand is converted first, so nested casts fold from the inside out.
  if (e->kind == Exp::CastE && e->type->kind == Type::TInt && isFoldableKind(e->type->ikind) &&
      !ownVectorBytes(e->type)) {
    const Exp *inner = mkInt(a, e->e1);
    if (isIntConst(inner)) {
      IKind k = e->type->ikind;
      Constant c;
      c.kind = Constant::CInt64;
      c.ikind = k;
      // With an 8-bit unsigned kind, 300 becomes 300 - 256 = 44. The constant takes the cast's
      // kind, which the same-kind tests in foldBinOp then see.
      c.intValue = truncateInteger(k, inner->constant.intValue).first;
      return mkConst(a, c);
    }
    return inner == e->e1 ? e : mkCast(a, e->type, inner);
  }
  return e;
}

// Unsigned comparison "i1 >= i2" of 64-bit patterns.
bool geUnsigned(long long i1, long long i2) {
  // The stored long long is only a bit pattern here: -1 counts as 2^64 - 1, so geUnsigned(-1, 1)
  // is true.
  return static_cast<ull>(i1) >= static_cast<ull>(i2);
}

// Folds both operands, then tries the identities that need just one constant, and evaluates the
// operator last, when both sides are integer constants.
const Exp *foldBinOp(Arena &a, bool machdep, const Exp *e) {
  const Exp *e1 = constFold(a, machdep, e->e1);
  const Exp *e2 = constFold(a, machdep, e->e2);
  // Rebuilds the node only if an operand came back as a different pointer. It uses e1 and e2, not
  // the mkInt results x and y, so a conversion that led to no fold is dropped.
  auto unchanged = [&]() -> const Exp * {
    if (e1 == e->e1 && e2 == e->e2) return e;
    return mkBinOp(a, e->binop, e1, e2, e->type);
  };
  const BinOp op = e->binop;

  // Pointer arithmetic with 0.
  if ((op == BinOp::PlusPI || op == BinOp::IndexPI || op == BinOp::MinusPI) &&
      isZeroConst(mkInt(a, e2)))
    return e1;

  std::optional<IKind> tk = resultKind(e->type);
  if (!tk) return unchanged();
  const Exp *x = mkInt(a, e1);
  const Exp *y = mkInt(a, e2);
  if (op == BinOp::PlusA && isZeroConst(x)) return y;
  if (op == BinOp::PlusA && isZeroConst(y)) return x;
  // One zero side decides the result even if the other is not constant. Dropping the other side
  // loses no effect, since CIL keeps calls and assignments in instructions, not in expressions.
  if (op == BinOp::LAnd && (isZeroConst(x) || isZeroConst(y))) return zero();
  if (!isIntConst(x) || !isIntConst(y)) return unchanged();

  const long long i1 = x->constant.intValue, i2 = y->constant.intValue;
  const IKind k1 = x->constant.ikind, k2 = y->constant.ikind;
  const bool sameKind = k1 == k2;
  const bool unsig = !isSignedKind(k1);
  // Sums, differences and products run on these unsigned copies, because signed overflow is
  // undefined in C++ while unsigned arithmetic wraps modulo 2^64.
  const ull u1 = static_cast<ull>(i1), u2 = static_cast<ull>(i2);
  auto result = [&](ull v) { return kinteger(a, *tk, static_cast<long long>(v)); };
  auto truth = [&](bool b) { return b ? one() : zero(); };
  // Shifts by a negative count, or by the width or more, are undefined in C and stay unfolded: a
  // 32-bit result accepts 0 to 31. The count must have kind IInt, but need not match the left
  // operand's kind.
  auto shiftInBounds = [&] { return k2 == IKind::IInt && i2 >= 0 && i2 < bitsSizeOf(e->type); };

  switch (op) {
  case BinOp::PlusA:
    return sameKind ? result(u1 + u2) : unchanged();
  case BinOp::MinusA:
    return sameKind ? result(u1 - u2) : unchanged();
  case BinOp::Mult:
    return sameKind ? result(u1 * u2) : unchanged();
  case BinOp::Div:
  case BinOp::Mod: {
    // A zero divisor is left in the tree, since dividing by it here would be undefined behaviour
    // in the folder itself.
    if (!(sameKind || bytesSizeOfInt(k1) == bytesSizeOfInt(k2)) || i2 == 0) return unchanged();
    if (op == BinOp::Mod && !sameKind) return unchanged();
    // 2^64 - 1 is stored as -1. Divided by 2 as unsigned it gives 9223372036854775807; a signed
    // division would give 0.
    if (unsig && bytesSizeOfInt(k1) == 8) return result(op == BinOp::Div ? u1 / u2 : u1 % u2);
    // INT64_MIN / -1 and INT64_MIN % -1 overflow in C++, so neither is ever executed: the quotient
    // is a wrapping negation and the remainder is 0.
    if (i2 == -1) return result(op == BinOp::Div ? 0 - u1 : 0);
    return result(static_cast<ull>(op == BinOp::Div ? i1 / i2 : i1 % i2));
  }
  case BinOp::BAnd:
    return sameKind ? result(u1 & u2) : unchanged();
  case BinOp::BOr:
    return sameKind ? result(u1 | u2) : unchanged();
  case BinOp::BXor:
    return sameKind ? result(u1 ^ u2) : unchanged();
  case BinOp::Shiftlt:
    return shiftInBounds() ? result(u1 << i2) : unchanged();
  case BinOp::Shiftrt:
    if (!shiftInBounds()) return unchanged();
    // Unsigned values shift in zeros; signed ones keep their sign, so -8 >> 1 gives -4.
    return unsig ? result(u1 >> i2) : result(static_cast<ull>(i1 >> i2));
  case BinOp::Eq:
    return sameKind ? truth(i1 == i2) : unchanged();
  case BinOp::Ne:
    return sameKind ? truth(i1 != i2) : unchanged();
  case BinOp::Le:
    return sameKind ? truth(unsig ? geUnsigned(i2, i1) : i2 >= i1) : unchanged();
  case BinOp::Ge:
    return sameKind ? truth(unsig ? geUnsigned(i1, i2) : i1 >= i2) : unchanged();
  case BinOp::Lt:
    // The strict orders are built from "greater or equal" plus inequality: 3 < 3 fails on the
    // first test, 2 < 3 passes both.
    return sameKind ? truth(i1 != i2 && (unsig ? geUnsigned(i2, i1) : i2 >= i1)) : unchanged();
  case BinOp::Gt:
    return sameKind ? truth(i1 != i2 && (unsig ? geUnsigned(i1, i2) : i1 >= i2)) : unchanged();
  case BinOp::LAnd:
    // The logical operators compare each side with 0 on its own, so the operand kinds may differ:
    // 0 || 5 gives 1.
    return truth(i1 != 0 && i2 != 0);
  case BinOp::LOr:
    return truth(i1 != 0 || i2 != 0);
  default:
    return unchanged();
  }
}

// With a non-integral result type the node returns as it is, and its operand is not folded either.
// Otherwise a constant operand is evaluated on unsigned bits, so negating INT64_MIN wraps.
const Exp *foldUnOp(Arena &a, bool machdep, const Exp *e) {
  std::optional<IKind> tk = resultKind(e->type);
  if (!tk) return e;
  const Exp *e1 = constFold(a, machdep, e->e1);
  if (e1->kind == Exp::Const && e1->constant.kind == Constant::CChr) e1 = charToInt(a, e1);
  if (isIntConst(e1)) {
    const ull v = static_cast<ull>(e1->constant.intValue);
    switch (e->unop) {
    case UnOp::Neg:
      return kinteger(a, *tk, static_cast<long long>(0 - v));
    case UnOp::BNot:
      return kinteger(a, *tk, static_cast<long long>(~v));
    case UnOp::LNot:
      return v == 0 ? one() : zero();
    case UnOp::Real:
    case UnOp::Imag:
      break;
    }
  }
  return e1 == e->e1 ? e : mkUnOp(a, e->unop, e1, e->type);
}

// Only a cast that carries no attribute but const may be dropped.
bool onlyConst(const Attributes &attrs) {
  // An empty list passes; a single volatile, for example, keeps the cast in place.
  for (const Attribute &attr : attrs)
    if (attr.name != "const") return false;
  return true;
}

} // namespace

// Works bottom-up through foldBinOp and foldUnOp, which call back here for their operands. With
// machdep false, sizeof, alignof and offsetof forms stay symbolic, because their values depend on
// the target machine.
const Exp *constFold(Arena &a, bool machdep, const Exp *e) {
  switch (e->kind) {
  case Exp::BinOp:
    return foldBinOp(a, machdep, e);
  case Exp::UnOp:
    return foldUnOp(a, machdep, e);
  case Exp::Const:
    if (e->constant.kind == Constant::CChr) return charToInt(a, e);
    return e;
  case Exp::SizeOf:
    if (!machdep) return e;
    try {
      // The size comes in bits, so 32 gives 4. A type whose size can't be computed throws, and the
      // node then stays as it was.
      return kinteger(a, typeOfSizeOf()->ikind, bitsSizeOf(e->type) / 8);
    } catch (const SizeOfError &) {
      return e;
    }
  case Exp::SizeOfE:
    if (!machdep) return e;
    // Only the operand's type matters, so the node becomes a SizeOf and takes the branch above,
    // including its handling of unknown sizes.
    return constFold(a, machdep, mkSizeOf(a, typeOf(e->e1)));
  case Exp::SizeOfStr:
    if (!machdep) return e;
    // The extra 1 counts the terminating NUL: "abc" gives 4.
    return kinteger(a, typeOfSizeOf()->ikind, static_cast<long long>(e->str().size()) + 1);
  case Exp::AlignOf:
    if (!machdep) return e;
    return kinteger(a, typeOfSizeOf()->ikind, alignOf_int(e->type));
  case Exp::AlignOfE:
    if (!machdep) return e;
    if (e->e1->kind == Exp::Const && e->e1->constant.kind == Constant::CStr)
      return kinteger(a, typeOfSizeOf()->ikind, 1);
    return constFold(a, machdep, mkAlignOf(a, typeOf(e->e1)));
  case Exp::CastE: {
    // offsetof: (t)&((T *)0)->f...
    if (machdep && e->e1->kind == Exp::AddrOf && e->e1->lval->host == Lval::Mem) {
      const Exp *addr = e->e1->lval->mem;
      if (addr->kind == Exp::CastE && isZero(addr->e1) && addr->type->kind == Type::TPtr) {
        try {
          // The offset comes in bits: a field starting at bit 64 folds to 8.
          auto [start, width] = bitsOffset(addr->type->base, e->e1->lval->offset);
          (void)width;
          if (start % 8 != 0) error("Using offset of bitfield\n");
          // The byte offset is wrapped in the original cast and folded again, so a cast to an
          // integer type also disappears.
          return constFold(a, machdep,
                           mkCast(a, e->type, kinteger(a, typeOfSizeOf()->ikind, start / 8)));
        } catch (const SizeOfError &) {
          return e;
        }
      }
    }
    const Exp *inner = constFold(a, machdep, e->e1);
    const Type *t = unrollType(e->type);
    // Casts to pointer, floating or enum types fail this test and are kept around the folded
    // operand.
    if (isIntConst(inner) && t->kind == Type::TInt && isFoldableKind(t->ikind) &&
        onlyConst(t->attrs))
      return kinteger(a, t->ikind, inner->constant.intValue);
    return inner == e->e1 ? e : mkCast(a, e->type, inner);
  }
  default:
    return e;
  }
}

} // namespace cil
