// Integer promotion and the usual arithmetic conversion, shared by the
// expression converter and the folding of constant expressions, so both
// give an operation the type GCC gives it.

#include "frontc/converter.h"

#include "cil/cil.h"

namespace Frontc {

namespace {

bool isSmallKind(cil::IKind k) {
  switch (k) {
  case cil::IKind::IChar:
  case cil::IKind::ISChar:
  case cil::IKind::IUChar:
  case cil::IKind::IBool:
  case cil::IKind::IShort:
  case cil::IKind::IUShort:
    return true;
  default:
    return false;
  }
}

} // namespace

const cil::Type *integralPromotion(cil::Arena &a, const cil::Type *t) {
  const cil::Type *u = cil::unrollType(t);
  if (u->kind == cil::Type::TEnum) return cil::mkIntType(a, cil::IKind::IInt, u->attrs);
  if (u->kind == cil::Type::TInt && isSmallKind(u->ikind))
    return cil::mkIntType(a, cil::IKind::IInt, u->attrs);
  return t;
}

// One of the operand types, left first, where one of them is the result
// (docs/lowering.md, "Arithmetic conversions").
const cil::Type *arithmeticConversion(cil::Arena &a, const cil::Type *t1, const cil::Type *t2) {
  if (const cil::Type *c = complexConversion(t1, t2)) return c;
  const cil::Type *u1 = cil::unrollType(t1), *u2 = cil::unrollType(t2);
  for (cil::FKind k : {cil::FKind::FLongDouble, cil::FKind::FDouble, cil::FKind::FFloat}) {
    if (u1->kind == cil::Type::TFloat && u1->fkind == k) return t1;
    if (u2->kind == cil::Type::TFloat && u2->fkind == k) return t2;
  }
  const cil::Type *p1 = integralPromotion(a, t1), *p2 = integralPromotion(a, t2);
  cil::IKind k1 = cil::unrollType(p1)->ikind, k2 = cil::unrollType(p2)->ikind;
  for (cil::IKind k : {cil::IKind::IUInt128, cil::IKind::IInt128}) {
    if (k1 == k) return p1;
    if (k2 == k) return p2;
  }
  // A long long beside an unsigned long as wide (x86_64) is unsigned long long.
  if (cil::bytesSizeOfInt(cil::IKind::IULong) == 8 &&
      ((k1 == cil::IKind::ILongLong && k2 == cil::IKind::IULong) ||
       (k2 == cil::IKind::ILongLong && k1 == cil::IKind::IULong)))
    return cil::mkIntType(a, cil::IKind::IULongLong);
  for (cil::IKind k : {cil::IKind::IULongLong, cil::IKind::ILongLong, cil::IKind::IULong}) {
    if (k1 == k) return p1;
    if (k2 == k) return p2;
  }
  // A long beside an unsigned int: long when it holds every unsigned int.
  if ((k1 == cil::IKind::ILong && k2 == cil::IKind::IUInt) ||
      (k2 == cil::IKind::ILong && k1 == cil::IKind::IUInt)) {
    if (cil::bytesSizeOfInt(cil::IKind::ILong) > cil::bytesSizeOfInt(cil::IKind::IInt))
      return k1 == cil::IKind::ILong ? p1 : p2;
    return cil::ulongType();
  }
  for (cil::IKind k : {cil::IKind::ILong, cil::IKind::IUInt}) {
    if (k1 == k) return p1;
    if (k2 == k) return p2;
  }
  return p1;
}

} // namespace Frontc
