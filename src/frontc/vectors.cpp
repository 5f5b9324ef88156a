// GCC's vector types (`__attribute__((vector_size(N)))`): the type, its
// initialisers, and the operators that work on it element by element. The
// model keeps what the source wrote: `a + b` on vectors is one BinOp of the
// vector type, `v[i]` an Index offset, a scalar operand is cast to the
// element type (GCC widens it to every element). Nothing of a vector is
// folded: its operators are not those of its element type.

#include "frontc/body.h"

#include "cil/cil.h"
#include "cil/vectors.h"
#include "frontc/operators.h"

namespace Frontc {

// ---------------------------------------------------------------- types

const cil::Type *Converter::convertVectorType(const clang::VectorType *vt) {
  // Clang types `scalar << vector` as its own kind of vector, of the same
  // layout as GCC's when the length is a power of two.
  unsigned n = vt->getNumElements();
  bool extended = vt->getTypeClass() == clang::Type::ExtVector;
  if ((!extended && vt->getVectorKind() != clang::VectorKind::Generic) ||
      (extended && (n & (n - 1)) != 0))
    unsupported(clang::SourceLocation(), "vector types other than GCC's vector_size");
  const cil::Type *elem = convertType(vt->getElementType().getCanonicalType().getUnqualifiedType());
  if (elem->kind != cil::Type::TInt && elem->kind != cil::Type::TFloat)
    unsupported(clang::SourceLocation(), "a vector type of non-scalar elements");
  int elemBytes = cil::bitsSizeOf(elem) / 8;
  return cil::mkVectorType(arena, elem, static_cast<int>(n) * elemBytes);
}

// ---------------------------------------------------------------- initialisers

const cil::Init *Converter::convertVectorInit(const clang::InitListExpr *list, const cil::Type *t,
                                              bool staticStorage, const InitLeafConverter &leaf) {
  const cil::Type *elem = cil::vectorElementType(t);
  long long length = cil::vectorLength(t);
  long long given = list->getNumInits();
  if (given > length)
    cil::errorLoc(location(list->getBeginLoc()), "Too many initialisers for a vector");
  for (const clang::Expr *e : list->inits())
    if (e->getType()->isVectorType())
      unsupported(e->getBeginLoc(), "a vector initialised from vectors");
  auto *init = arena.make<cil::Init>();
  init->kind = cil::Init::CompoundInit;
  init->type = t;
  // As for arrays: static storage lists what is given, other storage every element.
  long long listed = staticStorage ? given : length;
  const cil::Init *zero = nullptr;
  for (long long i = 0; i < listed; ++i) {
    const cil::Init *value;
    if (i < given) {
      auto *single = arena.make<cil::Init>();
      single->exp = leaf(list->getInit(static_cast<unsigned>(i)), elem);
      value = single;
    } else {
      if (!zero) zero = zeroInit(elem);
      value = zero;
    }
    init->entries.push_back({cil::mkIndex(arena, cil::integer(arena, i)), value});
  }
  return init;
}

const cil::Init *Converter::zeroVector(const cil::Type *t) {
  auto *init = arena.make<cil::Init>();
  init->kind = cil::Init::CompoundInit;
  init->type = t;
  const cil::Init *zero = zeroInit(cil::vectorElementType(t));
  for (long long i = 0, n = cil::vectorLength(t); i < n; ++i)
    init->entries.push_back({cil::mkIndex(arena, cil::integer(arena, i)), zero});
  return init;
}

// ---------------------------------------------------------------- operators

namespace {

cil::BinOp vectorBinOp(clang::BinaryOperatorKind k) {
  return modelBinOp(k).value_or(cil::BinOp::LAnd); // LAnd: not an element-wise operator
}

} // namespace

const cil::Exp *BodyConverter::vectorOperand(const Converted &c, const cil::Type *vector) {
  if (cil::isVectorType(c.type)) return castTo(c.type, vector, c.exp).second;
  // A scalar stands for every element.
  return mkCastT(c.exp, c.type, cil::vectorElementType(vector));
}

Converted BodyConverter::convertVectorBinary(const clang::BinaryOperator *b, const Action &action) {
  cil::BinOp op = vectorBinOp(b->getOpcode());
  if (op == cil::BinOp::LAnd)
    conv.unsupported(b->getOperatorLoc(),
                     "the operator " + b->getOpcodeStr().str() + " on vector operands");
  Converted l = convertExp(b->getLHS(), Action::value());
  Converted r = convertExp(b->getRHS(), Action::value());
  l.chunk.append(std::move(r.chunk));
  // Clang's operand types are those after its conversions: the vector each
  // operand becomes.
  const cil::Exp *e1 = vectorOperand(l, conv.convertType(b->getLHS()->getType()));
  const cil::Exp *e2 = vectorOperand(r, conv.convertType(b->getRHS()->getType()));
  const cil::Type *t = conv.convertType(b->getType());
  return finish(std::move(l.chunk), cil::mkBinOp(arena, op, e1, e2, t), t, action);
}

Converted BodyConverter::convertVectorCompoundAssign(const clang::CompoundAssignOperator *b,
                                                     const Action &action) {
  cil::BinOp op = vectorBinOp(b->getOpcode());
  Converted l = convertExp(b->getLHS(), Action::value());
  const cil::Lval *lv = lvalueOf(l.exp, b->getLHS());
  Converted r = convertExp(b->getRHS(), Action::value());
  l.chunk.append(std::move(r.chunk));
  const cil::Exp *rhs = vectorOperand(r, l.type);
  const cil::Exp *value =
      storeValue(lv, cil::mkBinOp(arena, op, l.exp, rhs, l.type), l.type, action, l.chunk);
  return finish(std::move(l.chunk), value->lval == lv ? l.exp : value, l.type, action);
}

Converted BodyConverter::convertVectorUnary(const clang::UnaryOperator *u, Converted &&c,
                                            const Action &action) {
  cil::UnOp op = u->getOpcode() == clang::UO_Minus ? cil::UnOp::Neg : cil::UnOp::BNot;
  return finish(std::move(c.chunk), cil::mkUnOp(arena, op, c.exp, c.type), c.type, action);
}

Converted BodyConverter::convertVectorIndex(const clang::ArraySubscriptExpr *ix,
                                            const Action &action) {
  Converted base = convertExp(ix->getBase(), Action::value());
  Converted index = convertExp(ix->getIdx(), Action::value());
  const cil::Lval *host;
  if (base.exp->kind == cil::Exp::Lval) {
    host = base.exp->lval;
  } else {
    // An element of a value that is not an lvalue: of a copy of it.
    cil::Varinfo *tmp = newTemp(base.type);
    host = cil::var(arena, tmp);
    base.chunk.addInstr(arena, cil::mkSet(arena, host, base.exp, cil::currentLoc));
  }
  base.chunk.append(std::move(index.chunk));
  const cil::Lval *lv = cil::addOffsetLval(arena, cil::mkIndex(arena, index.exp), host);
  return finish(std::move(base.chunk), cil::mkLvalExp(arena, lv), cil::vectorElementType(base.type),
                action);
}

} // namespace Frontc
