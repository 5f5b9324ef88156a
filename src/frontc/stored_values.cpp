// The value of an assignment, a compound assignment or a prefix increment is
// the value stored. CIL reads the lvalue again after the store,
// which reads another object when the store changed memory that the
// lvalue's own address is computed from (`p[p[0]] = v`, `*q` with q pointing
// to itself). Such lvalues get the stored value from a temporary; all others
// keep CIL's re-read.

#include "frontc/body.h"

#include "cil/cil.h"

namespace Frontc {

namespace {

// The variable an lvalue expression is based on through `.` members, if any.
const clang::VarDecl *baseVariable(const clang::Expr *e) {
  for (;;) {
    e = e->IgnoreParens();
    if (const auto *ic = llvm::dyn_cast<clang::ImplicitCastExpr>(e);
        ic && ic->getCastKind() == clang::CK_NoOp)
      e = ic->getSubExpr();
    else if (const auto *m = llvm::dyn_cast<clang::MemberExpr>(e); m && !m->isArrow())
      e = m->getBase();
    else
      break;
  }
  const auto *ref = llvm::dyn_cast<clang::DeclRefExpr>(e);
  return ref ? llvm::dyn_cast<clang::VarDecl>(ref->getDecl()) : nullptr;
}

// Collects the variables whose address the body takes: operands of `&` and
// arrays that decay (a variable-length array is a pointer of its own).
void collectAddressTaken(const clang::Stmt *s, std::unordered_set<const clang::Decl *> &out) {
  if (!s) return;
  const clang::Expr *operand = nullptr;
  if (const auto *u = llvm::dyn_cast<clang::UnaryOperator>(s);
      u && u->getOpcode() == clang::UO_AddrOf)
    operand = u->getSubExpr();
  else if (const auto *ic = llvm::dyn_cast<clang::ImplicitCastExpr>(s);
           ic && ic->getCastKind() == clang::CK_ArrayToPointerDecay)
    operand = ic->getSubExpr();
  if (operand)
    if (const clang::VarDecl *vd = baseVariable(operand))
      if (!vd->getType()->isVariableArrayType()) out.insert(vd->getCanonicalDecl());
  for (const clang::Stmt *child : s->children())
    collectAddressTaken(child, out);
}

} // namespace

bool BodyConverter::mayBeStoredThrough(const cil::Varinfo *v) {
  if (!addressTaken_) {
    addressTaken_.emplace();
    if (fc.decl) collectAddressTaken(fc.decl->getBody(), *addressTaken_);
  }
  if (auto it = fc.localDecls.find(v); it != fc.localDecls.end())
    return addressTaken_->count(it->second->getCanonicalDecl()) != 0;
  // Temporaries are only read and written by name; anything else (globals,
  // compound literals) may be anywhere a pointer points.
  return !v->isTemp || v->vaddrof;
}

bool BodyConverter::storeMovesLvalue(const cil::Lval *lv) {
  const cil::Varinfo *host = lv->host == cil::Lval::Var ? lv->var : nullptr;
  // Whether reading `read` may see what the store into `lv` wrote.
  auto overlaps = [&](const cil::Lval *read) {
    if (read->host == cil::Lval::Mem) return true;
    if (host) return read->var == host;
    return mayBeStoredThrough(read->var);
  };
  std::vector<const cil::Exp *> work;
  auto addOffsets = [&](const cil::Offset *o) {
    for (; o->kind != cil::Offset::NoOffset; o = o->next)
      if (o->kind == cil::Offset::Index) work.push_back(o->index);
  };
  if (lv->host == cil::Lval::Mem) work.push_back(lv->mem);
  addOffsets(lv->offset);
  while (!work.empty()) {
    const cil::Exp *e = work.back();
    work.pop_back();
    switch (e->kind) {
    case cil::Exp::Lval:
      if (overlaps(e->lval)) return true;
      [[fallthrough]];
    case cil::Exp::AddrOf:
    case cil::Exp::StartOf:
      if (e->lval->host == cil::Lval::Mem) work.push_back(e->lval->mem);
      addOffsets(e->lval->offset);
      break;
    case cil::Exp::UnOp:
    case cil::Exp::CastE:
      work.push_back(e->e1);
      break;
    case cil::Exp::BinOp:
      work.push_back(e->e1);
      work.push_back(e->e2);
      break;
    default:
      break;
    }
  }
  return false;
}

bool BodyConverter::valueNeedsTemp(const cil::Lval *lv, const Action &action) {
  if (action.kind == Action::Drop) return false;
  // A bit-field's value is the truncated one that only a re-read gives; a
  // store cannot move a bit-field.
  auto [rest, last] = cil::removeOffset(arena, lv->offset);
  (void)rest;
  if (last->kind == cil::Offset::Field && last->field->fbitfield) return false;
  return storeMovesLvalue(lv);
}

const cil::Exp *BodyConverter::storeValue(const cil::Lval *lv, const cil::Exp *value,
                                          const cil::Type *t, const Action &action, Chunk &chunk) {
  if (!valueNeedsTemp(lv, action)) {
    chunk.addInstr(arena, cil::mkSet(arena, lv, value, cil::currentLoc));
    return cil::mkLvalExp(arena, lv);
  }
  const cil::Lval *tmp = cil::var(arena, newTemp(t));
  chunk.addInstr(arena, cil::mkSet(arena, tmp, value, cil::currentLoc));
  const cil::Exp *read = cil::mkLvalExp(arena, tmp);
  chunk.addInstr(arena, cil::mkSet(arena, lv, read, cil::currentLoc));
  return read;
}

} // namespace Frontc
