// Temporaries: locals named `tmp`, `tmp___0`, ... made in the order the
// conversion needs them, flagged as the front end's own; and the
// cast-collapsing peephole, which only touches those (docs/lowering.md,
// "Calls": CIL goes by the name, and would also join a user's `tmpval`).

#include "frontc/body.h"

#include "cil/cil.h"
#include "cil/vectors.h"

namespace Frontc {

cil::Varinfo *BodyConverter::newTemp(const cil::Type *t) {
  // A temporary is always assigned as a whole.
  makeAssignable(t);
  // Its place is the statement it is made for.
  cil::Varinfo *vi = conv.newLocal("tmp", stripConstForLocal(t), cil::currentLoc);
  vi->isTemp = true;
  return vi;
}

namespace {

// `Lval(Var v)` of a front-end temporary, or null.
const cil::Varinfo *tempRead(const cil::Exp *e) {
  if (e->kind != cil::Exp::Lval || e->lval->host != cil::Lval::Var ||
      e->lval->offset->kind != cil::Offset::NoOffset)
    return nullptr;
  return e->lval->var;
}

// Whether every value of type `from` converts to `to` unchanged, so that a
// detour through `to` changes nothing.
bool keepsValue(const cil::Type *from, const cil::Type *to) {
  if (cil::typeSigEqual(from, to)) return true;
  if (cil::isVectorType(from) || cil::isVectorType(to)) return false;
  const cil::Type *f = cil::unrollType(from), *t = cil::unrollType(to);
  using K = cil::Type::Kind;
  auto ikind = [](const cil::Type *x) { return x->kind == K::TEnum ? cil::IKind::IInt : x->ikind; };
  bool fInt = f->kind == K::TInt || f->kind == K::TEnum;
  bool tInt = t->kind == K::TInt || t->kind == K::TEnum;
  if (f->kind == K::TPtr && t->kind == K::TPtr) return true;
  if (fInt && tInt) {
    cil::IKind fk = ikind(f), tk = ikind(t);
    if (tk == cil::IKind::IBool) return fk == cil::IKind::IBool;
    int fs = cil::bytesSizeOfInt(fk), ts = cil::bytesSizeOfInt(tk);
    bool fSigned = cil::isSignedKind(fk), tSigned = cil::isSignedKind(tk);
    return fSigned == tSigned ? ts >= fs : (tSigned && ts > fs);
  }
  // A complex value keeps its parts in a complex type whose parts hold them.
  if (f->kind == K::TFloat && cil::isComplexKind(f->fkind) &&
      !(t->kind == K::TFloat && cil::isComplexKind(t->fkind)))
    return false;
  const cil::FKind tk = t->kind == K::TFloat ? cil::realKindOf(t->fkind) : cil::FKind::FDouble;
  if (f->kind == K::TFloat && t->kind == K::TFloat)
    return static_cast<int>(tk) >= static_cast<int>(cil::realKindOf(f->fkind));
  if (fInt && t->kind == K::TFloat)
    return tk == cil::FKind::FLongDouble ||
           (tk == cil::FKind::FDouble && cil::bytesSizeOfInt(ikind(f)) <= 4);
  return false;
}

// Whether `dest = (T)tmp;` after `tmp = f(...);` stores what `dest = f(...);`
// would: the temporary and the cast keep the result's value, or the cast
// is the conversion the store makes anyway.
bool collapsible(const cil::Instr *call, const cil::Instr *set) {
  const cil::Type *ft = cil::unrollType(cil::typeOf(call->exp));
  if (ft->kind != cil::Type::TFun) return false;
  const cil::Type *tmpType = call->lval->var->vtype, *castType = set->exp->type;
  if (!keepsValue(ft->base, tmpType)) return false;
  return keepsValue(tmpType, castType) || cil::typeSigEqual(castType, cil::typeOfLval(set->lval));
}

void collapseInstrs(cil::Arena &a, std::vector<const cil::Instr *> &instrs) {
  if (instrs.size() < 2) return;
  std::vector<const cil::Instr *> out;
  out.reserve(instrs.size());
  for (size_t i = 0; i < instrs.size(); ++i) {
    const cil::Instr *call = instrs[i];
    if (i + 1 < instrs.size() && call->kind == cil::Instr::Call && call->lval &&
        call->lval->host == cil::Lval::Var && call->lval->offset->kind == cil::Offset::NoOffset &&
        call->lval->var->isTemp) {
      const cil::Instr *set = instrs[i + 1];
      if (set->kind == cil::Instr::Set && set->exp->kind == cil::Exp::CastE &&
          tempRead(set->exp->e1) == call->lval->var && collapsible(call, set)) {
        auto *merged = a.make<cil::Instr>(*call);
        merged->lval = set->lval;
        out.push_back(merged);
        ++i;
        continue;
      }
    }
    out.push_back(call);
  }
  instrs = std::move(out);
}

} // namespace

void BodyConverter::collapseCallCasts(cil::Block *b) {
  for (cil::Stmt *s : b->bstmts) {
    switch (s->kind) {
    case cil::Stmt::Instr:
      collapseInstrs(arena, s->instrs);
      break;
    case cil::Stmt::If:
      collapseCallCasts(s->body);
      collapseCallCasts(s->elseBlock);
      break;
    case cil::Stmt::Switch:
    case cil::Stmt::Loop:
    case cil::Stmt::Block:
      collapseCallCasts(s->body);
      break;
    default:
      break;
    }
  }
}

} // namespace Frontc
