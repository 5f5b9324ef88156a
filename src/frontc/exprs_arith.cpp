// Arithmetic: integer promotion, the usual arithmetic conversion with CIL's
// "left wins" (docs/lowering.md, "Arithmetic conversions"), binary operators
// with pointer arithmetic, folding of the node just built, assignment, compound
// assignment, unary operators and increments.

#include "frontc/body.h"

#include "cil/cil.h"
#include "cil/vectors.h"
#include "frontc/operators.h"

namespace Frontc {

namespace {

bool isIntConst(const cil::Exp *e) {
  return e->kind == cil::Exp::Const && e->constant.kind == cil::Constant::CInt64;
}

std::optional<cil::IKind> foldKind(const cil::Type *t) {
  const cil::Type *u = cil::unrollType(t);
  if (u->kind == cil::Type::TInt)
    return cil::isFoldableKind(u->ikind) ? std::optional(u->ikind) : std::nullopt;
  if (u->kind == cil::Type::TEnum) return cil::IKind::IInt;
  return std::nullopt;
}

bool onlyConstAttrs(const cil::Attributes &attrs) {
  for (const cil::Attribute &a : attrs)
    if (a.name != "const") return false;
  return true;
}

} // namespace

const cil::Type *BodyConverter::integralPromotion(const cil::Type *t) {
  return Frontc::integralPromotion(arena, t);
}

// The type GCC reads a bit-field's value at: one narrower than int is an
// int whatever its declared type (an unsigned int bit-field of 7 bits
// divides as an int), one of exactly int's width and a wider declared type
// is an int of its signedness. CIL looks at the declared type only.
const cil::Type *BodyConverter::bitfieldValueType(const cil::Exp *e, const cil::Type *t) {
  if (e->kind != cil::Exp::Lval) return t;
  const cil::Offset *last = nullptr;
  for (const cil::Offset *o = e->lval->offset; o->kind != cil::Offset::NoOffset; o = o->next)
    last = o;
  if (!last || last->kind != cil::Offset::Field || !last->field->fbitfield) return t;
  const cil::Type *u = cil::unrollType(t);
  if (u->kind != cil::Type::TInt) return t;
  const int width = *last->field->fbitfield, intBits = 8 * cil::bytesSizeOfInt(cil::IKind::IInt);
  const int declared = 8 * cil::bytesSizeOfInt(u->ikind);
  if (declared < intBits ||
      (declared == intBits && u->ikind != cil::IKind::IUInt && u->ikind != cil::IKind::IULong))
    return t;
  if (width < intBits) return cil::intType();
  if (width == intBits && declared > intBits)
    return cil::isSignedKind(u->ikind) ? cil::intType() : cil::uintType();
  return t;
}

// An operand read from a bit-field, as its value's type (above).
void BodyConverter::promoteBitfield(const cil::Exp *&e, const cil::Type *&t) {
  const cil::Type *v = bitfieldValueType(e, t);
  if (v == t) return;
  e = cil::mkCast(arena, v, e);
  t = v;
}

const cil::Type *BodyConverter::arithmeticConversion(const cil::Type *t1, const cil::Type *t2) {
  return Frontc::arithmeticConversion(arena, t1, t2);
}

// As CIL's constFold, but the operands are not folded again: every node is
// folded when it is built, so a deep expression is folded in linear time.
const cil::Exp *BodyConverter::foldTop(const cil::Exp *e) {
  switch (e->kind) {
  case cil::Exp::Const:
    if (e->constant.kind == cil::Constant::CChr)
      return cil::kinteger(arena, cil::IKind::IInt, static_cast<signed char>(e->constant.intValue));
    return e;
  case cil::Exp::CastE: {
    const cil::Exp *inner = foldTop(e->e1);
    const cil::Type *t = cil::unrollType(e->type);
    if (isIntConst(inner) && t->kind == cil::Type::TInt && cil::isFoldableKind(t->ikind) &&
        onlyConstAttrs(t->attrs))
      return cil::kinteger(arena, t->ikind, inner->constant.intValue);
    return inner == e->e1 ? e : cil::mkCast(arena, e->type, inner);
  }
  case cil::Exp::UnOp: {
    auto tk = foldKind(e->type);
    if (!tk) return e;
    const cil::Exp *inner = foldTop(e->e1);
    if (isIntConst(inner)) {
      auto v = static_cast<unsigned long long>(inner->constant.intValue);
      switch (e->unop) {
      case cil::UnOp::Neg:
        return cil::kinteger(arena, *tk, static_cast<long long>(0 - v));
      case cil::UnOp::BNot:
        return cil::kinteger(arena, *tk, static_cast<long long>(~v));
      case cil::UnOp::LNot:
        return v == 0 ? cil::one() : cil::zero();
      case cil::UnOp::Real:
      case cil::UnOp::Imag:
        break;
      }
    }
    return inner == e->e1 ? e : cil::mkUnOp(arena, e->unop, inner, e->type);
  }
  case cil::Exp::BinOp:
    break;
  default:
    return e;
  }
  // Operands that are themselves operations were folded when built.
  auto operand = [&](const cil::Exp *x) { return x->kind == cil::Exp::BinOp ? x : foldTop(x); };
  const cil::Exp *e1 = operand(e->e1), *e2 = operand(e->e2);
  auto unchanged = [&]() -> const cil::Exp * {
    if (e1 == e->e1 && e2 == e->e2) return e;
    return cil::mkBinOp(arena, e->binop, e1, e2, e->type);
  };
  auto tk = foldKind(e->type);
  cil::BinOp op = e->binop;
  if (!tk || op == cil::BinOp::PlusPI || op == cil::BinOp::MinusPI || op == cil::BinOp::IndexPI ||
      op == cil::BinOp::MinusPP)
    return unchanged();
  auto isZeroConst = [](const cil::Exp *x) { return isIntConst(x) && x->constant.intValue == 0; };
  if (op == cil::BinOp::PlusA && isZeroConst(e1)) return e2;
  if (op == cil::BinOp::PlusA && isZeroConst(e2)) return e1;
  if (!isIntConst(e1) || !isIntConst(e2)) return unchanged();
  using ull = unsigned long long;
  long long i1 = e1->constant.intValue, i2 = e2->constant.intValue;
  cil::IKind k1 = e1->constant.ikind, k2 = e2->constant.ikind;
  bool same = k1 == k2;
  bool unsig = !cil::isSignedKind(k1);
  ull u1 = static_cast<ull>(i1), u2 = static_cast<ull>(i2);
  auto result = [&](ull v) { return cil::kinteger(arena, *tk, static_cast<long long>(v)); };
  auto truth = [&](bool b) { return b ? cil::one() : cil::zero(); };
  auto ge = [&](long long a, long long b) {
    return unsig ? static_cast<ull>(a) >= static_cast<ull>(b) : a >= b;
  };
  bool shiftOk = k2 == cil::IKind::IInt && i2 >= 0 && i2 < 8 * cil::bytesSizeOfInt(*tk);
  switch (op) {
  case cil::BinOp::PlusA:
    return same ? result(u1 + u2) : unchanged();
  case cil::BinOp::MinusA:
    return same ? result(u1 - u2) : unchanged();
  case cil::BinOp::Mult:
    return same ? result(u1 * u2) : unchanged();
  case cil::BinOp::Div:
  case cil::BinOp::Mod:
    if (!same || i2 == 0) return unchanged();
    if (unsig) return result(op == cil::BinOp::Div ? u1 / u2 : u1 % u2);
    if (i2 == -1) return result(op == cil::BinOp::Div ? 0 - u1 : 0);
    return result(static_cast<ull>(op == cil::BinOp::Div ? i1 / i2 : i1 % i2));
  case cil::BinOp::BAnd:
    return same ? result(u1 & u2) : unchanged();
  case cil::BinOp::BOr:
    return same ? result(u1 | u2) : unchanged();
  case cil::BinOp::BXor:
    return same ? result(u1 ^ u2) : unchanged();
  case cil::BinOp::Shiftlt:
    return shiftOk ? result(u1 << i2) : unchanged();
  case cil::BinOp::Shiftrt:
    if (!shiftOk) return unchanged();
    return unsig ? result(u1 >> i2) : result(static_cast<ull>(i1 >> i2));
  case cil::BinOp::Eq:
    return same ? truth(i1 == i2) : unchanged();
  case cil::BinOp::Ne:
    return same ? truth(i1 != i2) : unchanged();
  case cil::BinOp::Le:
    return same ? truth(ge(i2, i1)) : unchanged();
  case cil::BinOp::Ge:
    return same ? truth(ge(i1, i2)) : unchanged();
  case cil::BinOp::Lt:
    return same ? truth(i1 != i2 && ge(i2, i1)) : unchanged();
  case cil::BinOp::Gt:
    return same ? truth(i1 != i2 && ge(i1, i2)) : unchanged();
  default:
    return unchanged();
  }
}

std::pair<const cil::Type *, const cil::Exp *>
BodyConverter::doBinOp(cil::BinOp op, const cil::Exp *e1, const cil::Type *t1, const cil::Exp *e2,
                       const cil::Type *t2) {
  auto build = [&](cil::BinOp o, const cil::Exp *l, const cil::Exp *r, const cil::Type *t) {
    return foldTop(cil::mkBinOp(arena, o, l, r, t));
  };
  bool arith1 = cil::isArithmeticType(t1), arith2 = cil::isArithmeticType(t2);
  bool ptr1 = cil::isPointerType(t1), ptr2 = cil::isPointerType(t2);
  bool int1 = cil::isIntegralType(t1), int2 = cil::isIntegralType(t2);
  if (arith1 && arith2) {
    if (op == cil::BinOp::Shiftlt || op == cil::BinOp::Shiftrt) {
      if (!int1 || !int2) cil::error("Shift of non-integral operands");
      const cil::Type *p1 = integralPromotion(t1), *p2 = integralPromotion(t2);
      return {p1, build(op, mkCastT(e1, t1, p1), mkCastT(e2, t2, p2), p1)};
    }
    const cil::Type *tres = arithmeticConversion(t1, t2);
    if (op == cil::BinOp::Mod || op == cil::BinOp::BAnd || op == cil::BinOp::BOr ||
        op == cil::BinOp::BXor) {
      tres = cil::unrollType(tres);
      if (tres->kind != cil::Type::TInt) cil::error("Bitwise operation on non-integral operands");
    }
    const cil::Exp *l = mkCastT(e1, t1, operandType(t1, tres));
    const cil::Exp *r = mkCastT(e2, t2, operandType(t2, tres));
    if (isComparison(op)) return {cil::intType(), build(op, l, r, cil::intType())};
    return {tres, build(op, l, r, tres)};
  }
  if ((op == cil::BinOp::PlusA || op == cil::BinOp::MinusA) && ptr1 && int2) {
    const cil::Type *p2 = integralPromotion(t2);
    return {t1, build(op == cil::BinOp::PlusA ? cil::BinOp::PlusPI : cil::BinOp::MinusPI, e1,
                      mkCastT(e2, t2, p2), t1)};
  }
  if (op == cil::BinOp::PlusA && int1 && ptr2)
    return {t2, build(cil::BinOp::PlusPI, e2, mkCastT(e1, t1, integralPromotion(t1)), t2)};
  if (op == cil::BinOp::MinusA && ptr1 && ptr2)
    return {cil::ptrdiffType(),
            build(cil::BinOp::MinusPP, e1, mkCastT(e2, t2, t1), cil::ptrdiffType())};
  if (isComparison(op)) {
    if (ptr1 && ptr2)
      return {cil::intType(), build(op, mkCastT(e1, t1, cil::upointType()),
                                    mkCastT(e2, t2, cil::upointType()), cil::intType())};
    if (ptr1 && cil::isZero(e2) && int2)
      return doBinOp(op, e1, t1, mkCastT(e2, cil::intType(), t1), t1);
    if (ptr2 && cil::isZero(e1) && int1)
      return doBinOp(op, mkCastT(e1, cil::intType(), t2), t2, e2, t2);
    if (ptr1 && arith2)
      return doBinOp(op, mkCastT(e1, t1, cil::upointType()), cil::upointType(),
                     mkCastT(e2, t2, cil::upointType()), cil::upointType());
    if (arith1 && ptr2)
      return doBinOp(op, mkCastT(e1, t1, cil::upointType()), cil::upointType(),
                     mkCastT(e2, t2, cil::upointType()), cil::upointType());
  }
  cil::error("Invalid operands to a binary operator");
}

Converted BodyConverter::convertBinary(const clang::BinaryOperator *b, const Action &action) {
  if (b->getType()->isVectorType()) return convertVectorBinary(b, action);
  Converted l = convertWrappingOperand(b->getLHS());
  Converted r = convertWrappingOperand(b->getRHS());
  l.chunk.append(std::move(r.chunk));
  promoteBitfield(l.exp, l.type);
  promoteBitfield(r.exp, r.type);
  auto [t, e] =
      arithBinOp(binopOf(b->getOpcode()), l.exp, l.type, r.exp, r.type, bitsKeptBy(b, action));
  return finish(std::move(l.chunk), e, t, action);
}

Converted BodyConverter::convertAssign(const clang::BinaryOperator *b, const Action &action) {
  Converted l = convertExp(b->getLHS(), Action::value());
  if (l.exp->kind != cil::Exp::Lval)
    cil::errorLoc(loc(b->getOperatorLoc()), "Invalid left operand for assignment");
  const cil::Lval *lv = l.exp->lval;
  if (valueNeedsTemp(lv, action)) {
    // The value is what was stored, not a new read through a moved lvalue.
    cil::Varinfo *tmp = newTemp(l.type);
    const cil::Lval *tlv = cil::var(arena, tmp);
    Converted r = convertExp(b->getRHS(), Action::set(tlv, tmp->vtype));
    l.chunk.append(std::move(r.chunk));
    const cil::Exp *stored = cil::mkLvalExp(arena, tlv);
    l.chunk.addInstr(arena, cil::mkSet(arena, lv, stored, cil::currentLoc));
    return finish(std::move(l.chunk), stored, l.type, action);
  }
  Converted r = convertExp(b->getRHS(), Action::set(lv, l.type));
  l.chunk.append(std::move(r.chunk));
  return finish(std::move(l.chunk), l.exp, l.type, action);
}

Converted BodyConverter::convertCompoundAssign(const clang::CompoundAssignOperator *b,
                                               const Action &action) {
  if (b->getLHS()->getType()->isVectorType()) return convertVectorCompoundAssign(b, action);
  Converted l = convertExp(b->getLHS(), Action::value());
  const cil::Lval *lv = lvalueOf(l.exp, b->getLHS());
  Converted r = convertWrappingOperand(b->getRHS());
  l.chunk.append(std::move(r.chunk));
  // The stored bits of a narrow bit-field only differ where the sign does.
  const cil::BinOp op = binopOf(b->getOpcode());
  const cil::Exp *left = l.exp;
  const cil::Type *leftType = l.type;
  if (op == cil::BinOp::Div || op == cil::BinOp::Mod || op == cil::BinOp::Shiftrt) {
    promoteBitfield(left, leftType);
    promoteBitfield(r.exp, r.type);
  }
  auto [tres, result] = arithBinOp(op, left, leftType, r.exp, r.type, bitsStoredIn(lv, l.type));
  auto [t, stored] = castTo(tres, l.type, result);
  (void)t;
  const cil::Exp *value = storeValue(lv, stored, l.type, action, l.chunk);
  return finish(std::move(l.chunk), value->lval == lv ? l.exp : value, l.type, action);
}

Converted BodyConverter::convertUnaryArith(const clang::UnaryOperator *u, const Action &action) {
  if (u->getOpcode() == clang::UO_Plus) {
    Converted c = convertExp(u->getSubExpr(), Action::value());
    return finish(std::move(c.chunk), c.exp, c.type, action);
  }
  Converted c = convertWrappingOperand(u->getSubExpr());
  promoteBitfield(c.exp, c.type);
  if (cil::isVectorType(c.type)) return convertVectorUnary(u, std::move(c), action);
  bool isNeg = u->getOpcode() == clang::UO_Minus;
  if (cil::isIntegralType(c.type)) {
    const cil::Type *p = integralPromotion(c.type);
    if (isNeg && isIntConst(c.exp)) {
      // Negated in the promoted type: -(unsigned char)1 is -1.
      const cil::Type *up = cil::unrollType(p);
      cil::IKind k = up->kind == cil::Type::TInt ? up->ikind : cil::IKind::IInt;
      const cil::Exp *n = cil::kinteger(
          arena, k,
          static_cast<long long>(0ULL - static_cast<unsigned long long>(c.exp->constant.intValue)));
      return finish(std::move(c.chunk), n, p, action);
    }
    const cil::Exp *e =
        cil::mkUnOp(arena, isNeg ? cil::UnOp::Neg : cil::UnOp::BNot, mkCastT(c.exp, c.type, p), p);
    e = wideUnary(c.exp, e, p, bitsKeptBy(u, action));
    return finish(std::move(c.chunk), e, p, action);
  }
  // `~` of a complex value is its conjugate.
  if ((isNeg && cil::isArithmeticType(c.type)) || cil::isComplexType(c.type))
    return finish(std::move(c.chunk),
                  cil::mkUnOp(arena, isNeg ? cil::UnOp::Neg : cil::UnOp::BNot, c.exp, c.type),
                  c.type, action);
  cil::errorLoc(loc(u->getOperatorLoc()),
                isNeg ? "Unary - on a non-arithmetic type" : "Unary ~ on a non-integral type");
}

Converted BodyConverter::convertIncDec(const clang::UnaryOperator *u, const Action &action) {
  Converted c = convertExp(u->getSubExpr(), Action::value());
  const cil::Lval *lv = lvalueOf(c.exp, u->getSubExpr());
  cil::BinOp op = u->isIncrementOp() ? cil::BinOp::PlusA : cil::BinOp::MinusA;
  auto [tres, result] =
      arithBinOp(op, c.exp, c.type, cil::one(), cil::intType(), bitsStoredIn(lv, c.type));
  const cil::Exp *stored = mkCastT(result, tres, c.type);
  if (u->isPrefix()) {
    const cil::Exp *value = storeValue(lv, stored, c.type, action, c.chunk);
    return finish(std::move(c.chunk), value->lval == lv ? c.exp : value, tres, action);
  }
  if (action.kind == Action::Drop) {
    c.chunk.addInstr(arena, cil::mkSet(arena, lv, stored, cil::currentLoc));
    return finish(std::move(c.chunk), c.exp, tres, action);
  }
  cil::Varinfo *tmp = newTemp(c.type);
  const cil::Lval *tlv = cil::var(arena, tmp);
  c.chunk.addInstr(arena, cil::mkSet(arena, tlv, c.exp, cil::currentLoc));
  c.chunk.addInstr(arena, cil::mkSet(arena, lv, stored, cil::currentLoc));
  const cil::Exp *old = cil::mkLvalExp(arena, tlv);
  noteSameWide(c.exp, old);
  // The old value of a bit-field keeps the bit-field's own type.
  if (const cil::Type *vt = bitfieldValueType(c.exp, c.type); vt != c.type)
    return finish(std::move(c.chunk), mkCastT(old, c.type, vt), vt, action);
  return finish(std::move(c.chunk), old, tres, action);
}

} // namespace Frontc
