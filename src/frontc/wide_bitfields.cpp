// GCC gives a bit-field declared (unsigned) long long of 33 to 63 bits a
// type of exactly that many bits, and unsigned arithmetic in it wraps
// there: `s.b - 8` with b == 2 in 40 bits is 0xfffffffffa. The model has no
// such type and computes in 64 bits, so a result that may have carried out
// of its bits is cut back with `& mask`, and an operand converted to it is
// cut where its value is read in full (a negative int compared or divided).
// A chain of +, -, * and bitwise operators of one width keeps its carries
// until the end: the low bits do not depend on them, and the operator that
// reads the value whole (or the parent that is not such an operator) cuts.

#include "frontc/body.h"

#include <utility>

#include "cil/cil.h"

namespace Frontc {

namespace {

// An integer type as GCC sees it: its bits and signedness.
struct GccInt {
  int bits;
  bool isSigned;
};

// The usual arithmetic conversion over GCC's types.
GccInt commonInt(GccInt a, GccInt b) {
  if (a.bits == b.bits) return {a.bits, a.isSigned && b.isSigned};
  return a.bits > b.bits ? a : b;
}

// Operators whose low result bits depend only on the operands' low bits.
bool keepsLowBits(cil::BinOp op) {
  switch (op) {
  case cil::BinOp::PlusA:
  case cil::BinOp::MinusA:
  case cil::BinOp::Mult:
  case cil::BinOp::BAnd:
  case cil::BinOp::BOr:
  case cil::BinOp::BXor:
    return true;
  default:
    return false;
  }
}

bool isComparison(cil::BinOp op) {
  return op == cil::BinOp::Lt || op == cil::BinOp::Gt || op == cil::BinOp::Le ||
         op == cil::BinOp::Ge || op == cil::BinOp::Eq || op == cil::BinOp::Ne;
}

// A plain integer type after promotion.
GccInt plainInt(const cil::Type *t) {
  const cil::Type *u = cil::unrollType(t);
  if (u->kind != cil::Type::TInt || cil::bytesSizeOfInt(u->ikind) < 4) return {32, true};
  return {8 * cil::bytesSizeOfInt(u->ikind), cil::isSignedKind(u->ikind)};
}

bool isNonNegativeConst(const cil::Exp *e) {
  return e->kind == cil::Exp::Const && e->constant.kind == cil::Constant::CInt64 &&
         e->constant.intValue >= 0;
}

} // namespace

std::optional<BodyConverter::WideInt> BodyConverter::wideIntOf(const cil::Exp *e) {
  if (auto it = wideValues_.find(e); it != wideValues_.end()) return it->second;
  if (e->kind != cil::Exp::Lval) return std::nullopt;
  const cil::Offset *last = nullptr;
  for (const cil::Offset *o = e->lval->offset; o->kind != cil::Offset::NoOffset; o = o->next)
    last = o;
  if (!last || last->kind != cil::Offset::Field || !last->field->fbitfield) return std::nullopt;
  const cil::Type *u = cil::unrollType(last->field->ftype);
  if (u->kind != cil::Type::TInt || cil::bytesSizeOfInt(u->ikind) != 8) return std::nullopt;
  const int width = *last->field->fbitfield;
  if (width <= 32 || width >= 64) return std::nullopt;
  return WideInt{width, cil::isSignedKind(u->ikind), true};
}

void BodyConverter::noteWide(const cil::Exp *e, WideInt w) {
  // Constants are shared nodes, and their value is exact anyway.
  if (e->kind != cil::Exp::Const) wideValues_[e] = w;
}

void BodyConverter::noteSameWide(const cil::Exp *from, const cil::Exp *to) {
  if (auto w = wideIntOf(from)) noteWide(to, *w);
}

const cil::Exp *BodyConverter::cutToBits(const cil::Exp *e, int bits) {
  const cil::Type *ull = cil::intTypeOfKind(cil::IKind::IULongLong);
  const cil::Exp *mask =
      cil::kinteger(arena, cil::IKind::IULongLong, static_cast<long long>((1ULL << bits) - 1));
  const cil::Exp *cut = foldTop(cil::mkBinOp(arena, cil::BinOp::BAnd, e, mask, ull));
  noteWide(cut, {bits, false, true});
  return cut;
}

const cil::Exp *BodyConverter::settleWide(const cil::Exp *e) {
  auto w = wideIntOf(e);
  if (!w || w->reduced) return e;
  return cutToBits(e, w->bits);
}

int BodyConverter::bitsKeptBy(const clang::Expr *e, const Action &action) {
  if (e == wrapTolerant_ || action.kind == Action::Drop) return 0;
  return action.kind == Action::Set ? bitsStoredIn(action.lv, action.lvType) : 64;
}

int BodyConverter::bitsStoredIn(const cil::Lval *lv, const cil::Type *t) {
  // A store into a narrower integer truncates.
  const cil::Type *u = cil::unrollType(t);
  if (u->kind != cil::Type::TInt || u->ikind == cil::IKind::IBool) return 64;
  const cil::Offset *last = nullptr;
  for (const cil::Offset *o = lv->offset; o->kind != cil::Offset::NoOffset; o = o->next)
    last = o;
  if (last && last->kind == cil::Offset::Field && last->field->fbitfield)
    return *last->field->fbitfield;
  return 8 * cil::bytesSizeOfInt(u->ikind);
}

Converted BodyConverter::convertWrappingOperand(const clang::Expr *e) {
  // Only the operand being converted is asked about, at the end of its
  // conversion, when its own operands have given the place back.
  const clang::Expr *outer = std::exchange(wrapTolerant_, stripImplicit(e));
  Converted c = convertExp(e, Action::value());
  wrapTolerant_ = outer;
  return c;
}

std::pair<const cil::Type *, const cil::Exp *>
BodyConverter::wideResult(const cil::Type *t, const cil::Exp *e, WideInt w, int keptBits) {
  if (!w.isSigned && !w.reduced && keptBits > w.bits) return {t, cutToBits(e, w.bits)};
  noteWide(e, w);
  return {t, e};
}

std::pair<const cil::Type *, const cil::Exp *>
BodyConverter::arithBinOp(cil::BinOp op, const cil::Exp *e1, const cil::Type *t1,
                          const cil::Exp *e2, const cil::Type *t2, int keptBits) {
  const std::optional<WideInt> w1 = wideIntOf(e1), w2 = wideIntOf(e2);
  if (!w1 && !w2) return doBinOp(op, e1, t1, e2, t2);
  if (!cil::isIntegralType(t1) || !cil::isIntegralType(t2))
    return doBinOp(op, settleWide(e1), t1, settleWide(e2), t2);

  if (op == cil::BinOp::Shiftlt || op == cil::BinOp::Shiftrt) {
    const cil::Exp *count = settleWide(e2);
    if (!w1) return doBinOp(op, e1, t1, count, t2);
    // Bits shifted out to the left are dropped by the cut.
    auto [t, e] = doBinOp(op, op == cil::BinOp::Shiftlt ? e1 : settleWide(e1), t1, count, t2);
    return wideResult(t, e, {w1->bits, w1->isSigned, op == cil::BinOp::Shiftrt}, keptBits);
  }

  auto gccInt = [](const std::optional<WideInt> &w, const cil::Type *t) -> GccInt {
    return w ? GccInt{w->bits, w->isSigned} : plainInt(t);
  };
  const GccInt g1 = gccInt(w1, t1), g2 = gccInt(w2, t2);
  const GccInt common = commonInt(g1, g2);

  if (common.isSigned) {
    // Signed arithmetic does not wrap; the model's own conversion would
    // pick unsigned long long over a signed type of the same size.
    const cil::Type *to = g1.isSigned && g1.bits == common.bits ? t1 : t2;
    const cil::Exp *l = mkCastT(settleWide(e1), t1, to);
    const cil::Exp *r = mkCastT(settleWide(e2), t2, to);
    auto [t, e] = doBinOp(op, l, to, r, to);
    if (isComparison(op) || common.bits == 64) return {t, e};
    noteWide(e, {common.bits, true, true});
    return {t, e};
  }
  if (common.bits == 64) return doBinOp(op, settleWide(e1), t1, settleWide(e2), t2);

  // Unsigned in `common.bits`: each operand either within those bits or
  // right only in them (`reduced` false), which a carry-keeping operator
  // takes as it is.
  const bool keeps = keepsLowBits(op);
  const cil::Type *ull = cil::intTypeOfKind(cil::IKind::IULongLong);
  auto operand = [&](const cil::Exp *e, const cil::Type *&t, const std::optional<WideInt> &w,
                     GccInt g, bool &reduced) {
    reduced = true;
    if (w && !w->isSigned) {
      if (w->reduced || (keeps && w->bits == common.bits)) {
        reduced = w->reduced;
        return e;
      }
      t = ull;
      return cutToBits(e, w->bits);
    }
    if (!g.isSigned || isNonNegativeConst(e)) return e;
    if (keeps) {
      reduced = false;
      return e;
    }
    const cil::Exp *cut = cutToBits(mkCastT(e, t, ull), common.bits);
    t = ull;
    return cut;
  };
  bool r1, r2;
  const cil::Exp *l = operand(e1, t1, w1, g1, r1);
  const cil::Exp *r = operand(e2, t2, w2, g2, r2);
  auto [t, e] = doBinOp(op, l, t1, r, t2);
  if (isComparison(op)) return {t, e};
  bool reduced = false;
  if (e == l)
    reduced = r1; // `x + 0` is x
  else if (e == r)
    reduced = r2;
  else if (op == cil::BinOp::Div || op == cil::BinOp::Mod)
    reduced = true;
  else if (op == cil::BinOp::BAnd)
    reduced = r1 || r2;
  else if (op == cil::BinOp::BOr || op == cil::BinOp::BXor)
    reduced = r1 && r2;
  return wideResult(t, e, {common.bits, false, reduced}, keptBits);
}

const cil::Exp *BodyConverter::wideUnary(const cil::Exp *operand, const cil::Exp *result,
                                         const cil::Type *t, int keptBits) {
  auto w = wideIntOf(operand);
  if (!w) return result;
  return wideResult(t, result, {w->bits, w->isSigned, w->isSigned}, keptBits).second;
}

int BodyConverter::wideConditionalBits(const Converted &a, const Converted &b) {
  const std::optional<WideInt> wa = wideIntOf(a.exp), wb = wideIntOf(b.exp);
  if ((!wa && !wb) || !cil::isIntegralType(a.type) || !cil::isIntegralType(b.type)) return 0;
  const GccInt ga =
      wa ? GccInt{wa->bits, wa->isSigned} : plainInt(bitfieldValueType(a.exp, a.type));
  const GccInt gb =
      wb ? GccInt{wb->bits, wb->isSigned} : plainInt(bitfieldValueType(b.exp, b.type));
  const GccInt common = commonInt(ga, gb);
  return common.isSigned || common.bits == 64 ? 0 : common.bits;
}

bool BodyConverter::wideBranchNeedsCut(const Converted &c) {
  auto w = wideIntOf(c.exp);
  const bool isSigned = w ? w->isSigned : plainInt(bitfieldValueType(c.exp, c.type)).isSigned;
  return isSigned && !isNonNegativeConst(c.exp);
}

Converted BodyConverter::cutBranch(Converted &&c, int bits) {
  const cil::Type *ull = cil::intTypeOfKind(cil::IKind::IULongLong);
  c.exp = cutToBits(mkCastT(c.exp, c.type, ull), bits);
  c.type = ull;
  return std::move(c);
}

} // namespace Frontc
