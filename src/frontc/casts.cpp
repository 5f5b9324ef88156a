// CIL's two conversions, the plain cast and the assignment conversion
// (docs/lowering.md, "The two conversions"), and explicit casts. Both work on
// the type CIL believes an expression has, which the expression itself does
// not always carry (a character constant is `char`).

#include "frontc/body.h"

#include "cil/cil.h"
#include "cil/vectors.h"
#include "printer/printer.h"

namespace Frontc {

const cil::Exp *BodyConverter::mkCastT(const cil::Exp *e, const cil::Type *from,
                                       const cil::Type *to) {
  if (cil::typeSigEqual(from, to)) return e;
  if (to->kind == cil::Type::TInt && to->attrs.empty() && cil::isFoldableKind(to->ikind) &&
      e->kind == cil::Exp::Const && e->constant.kind == cil::Constant::CInt64)
    return cil::kinteger(arena, to->ikind, e->constant.intValue);
  return cil::mkCast(arena, to, e);
}

std::pair<const cil::Type *, const cil::Exp *> BodyConverter::castTo(const cil::Type *from,
                                                                     const cil::Type *to,
                                                                     const cil::Exp *e,
                                                                     bool fromSource) {
  if (!fromSource && cil::typeSigEqual(from, to)) return {from, e};
  // A vector converts only by a cast of the same size, never folded.
  if (cil::isVectorType(from) || cil::isVectorType(to))
    return {to, cil::typeSigEqual(from, to) ? e : cil::mkCast(arena, to, e)};
  while (from->kind == cil::Type::TNamed)
    from = from->typeinfo->ttype;
  while (to->kind == cil::Type::TNamed)
    to = to->typeinfo->ttype;
  using K = cil::Type::Kind;
  K f = from->kind, t = to->kind;
  auto plain = [&]() -> std::pair<const cil::Type *, const cil::Exp *> {
    return {to, mkCastT(e, from, to)};
  };
  auto isIntLike = [](K k) { return k == K::TInt || k == K::TEnum; };
  if (f == K::TInt && t == K::TInt) {
    if (from->ikind == to->ikind) return {to, e};
    return plain();
  }
  if (f == K::TPtr && t == K::TPtr) return plain();
  if ((f == K::TInt && t == K::TPtr) || (f == K::TPtr && t == K::TInt)) return plain();
  if (f == K::TArray && t == K::TPtr) return plain();
  if (f == K::TArray && t == K::TArray && !to->length && cil::typeSigEqual(from->base, to->base))
    return {to, e};
  if (f == K::TPtr && t == K::TArray) return {to, e};
  if (isIntLike(f) && isIntLike(t)) return plain();
  if ((f == K::TFloat && (isIntLike(t) || t == K::TFloat)) || (isIntLike(f) && t == K::TFloat))
    return plain();
  if (f == K::TEnum && t == K::TPtr) return plain();
  if (f == K::TPtr && t == K::TEnum) return plain();
  if (f == K::TBuiltin_va_list && (t == K::TInt || t == K::TPtr)) return plain();
  if ((f == K::TInt || f == K::TPtr) && t == K::TBuiltin_va_list) return plain();
  if (f == K::TBuiltin_va_list && t == K::TBuiltin_va_list) return {to, e};
  if ((isIntLike(f) || f == K::TPtr) && t == K::TVoid) return {from, e};
  if (f == K::TComp && t == K::TComp && from->compinfo == to->compinfo) return {to, e};
  // A function designator converts to a pointer to it.
  if (f == K::TFun && t == K::TPtr) return plain();
  cil::error("cabs2cil: castTo " + cil::d_type(from) + " -> " + cil::d_type(to));
}

namespace {

bool dropsQualifiers(clang::QualType from, clang::QualType to) {
  if (!from->isPointerType() || !to->isPointerType()) return false;
  clang::Qualifiers lost = from->getPointeeType().getQualifiers();
  lost.removeQualifiers(to->getPointeeType().getQualifiers());
  return lost.hasConst() || lost.hasVolatile();
}

} // namespace

Converted BodyConverter::convertExplicitCast(const clang::CStyleCastExpr *c, const Action &action) {
  const cil::Type *to = conv.convertType(c->getTypeAsWritten());
  Action inner = action;
  if (action.kind == Action::Value && action.expected)
    inner = Action::value(to);
  else if (action.kind == Action::Set)
    inner = Action::value();
  const cil::Type *uto = cil::unrollType(to);
  if (uto->kind == cil::Type::TComp && !uto->compinfo->cstruct &&
      c->getCastKind() == clang::CK_ToUnion)
    return convertUnionCast(c, to, action);
  Converted v = convertExp(c->getSubExpr(), inner);
  if (uto->kind == cil::Type::TVoid && inner.kind == Action::Drop) return v;
  if (uto->kind == cil::Type::TVoid && !cil::isIntegralType(v.type) && !cil::isPointerType(v.type))
    return {std::move(v.chunk), cil::zero(), cil::voidType()};
  // A cast of a narrow bit-field to its own declared type still converts.
  auto [t, e] = castTo(bitfieldValueType(v.exp, v.type), to, v.exp, /*fromSource=*/true);
  // The model may not see a qualifier the cast takes away (a member of a
  // const struct is not const itself); the C compiler does.
  if (e == v.exp && dropsQualifiers(c->getSubExpr()->getType(), c->getType()))
    e = cil::mkCast(arena, to, e);
  // Out of a wide bit-field's own type into 64 bits: the printed C needs
  // the cast as much as the model.
  if (e == v.exp && wideIntOf(e)) e = cil::mkCast(arena, to, e);
  return finish(std::move(v.chunk), e, t, action);
}

} // namespace Frontc
