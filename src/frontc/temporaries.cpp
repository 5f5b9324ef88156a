// Temporaries (cil-lowering 3.1): locals named `tmp`, `tmp___0`, ... made in
// the order the conversion needs them, flagged as the front end's own; and
// the cast-collapsing peephole (7.9.4), which only touches those.

#include "frontc/body.h"

#include "cil/cil.h"

namespace Frontc {

cil::Varinfo *BodyConverter::newTemp(const cil::Type *t) {
  // A temporary is always assigned as a whole.
  makeAssignable(t);
  cil::Varinfo *vi = conv.newLocal("tmp", stripConstForLocal(t), cil::locUnknown);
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
          tempRead(set->exp->e1) == call->lval->var) {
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
