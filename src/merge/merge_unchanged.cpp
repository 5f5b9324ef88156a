/*
 * Walks one global read-only and answers false at the first variable, type or field that r_ says
 * is replaced, so the caller knows whether it can keep the global or must send it through the
 * visitor. unchanged() picks the parts to check by kind of global; the walk then descends through
 * blocks, instructions and expressions to var, typeParts and offset, where r_ is asked. Types
 * found unchanged stay in clean_ for later globals, so r_ must not change its answers about types
 * and fields while the object lives.
 */
#include "merge/merge_unchanged.h"

namespace Mergecil {

using namespace cil;

// Walks what the visitor walks, and stops at the first node it would replace.

bool UnchangedCheck::var(Varinfo *v) {
  // type() compares this count before and after a walk to learn whether a variable was reached, so
  // varMoves must not be asked anywhere else.
  ++varsAsked_;
  return !r_.varMoves(v);
}

// The declared variable itself is not asked about: emit() maps it to its representative or drops
// the declaration.
bool UnchangedCheck::varDecl(const Varinfo *v) {
  return type(v->vtype) && attrs(v->vattr);
}

bool UnchangedCheck::type(const Type *t) {
  switch (t->kind) {
  case Type::TVoid:
  case Type::TInt:
  case Type::TFloat:
  case Type::TBuiltin_va_list:
    if (t->attrs.empty()) return true;
    break;
  default:
    break;
  }
  if (clean_.contains(t)) return true;
  std::size_t before = varsAsked_;
  if (!typeParts(t)) return false;
  // Only a true answer that met no variable is stored. An array length `sizeof(v)` raises the
  // count, say from 4 to 5, so that array type is walked again at its next use. A hit in clean_
  // can leave the count alone, since a stored type holds no variable.
  if (varsAsked_ == before) clean_.insert(t, true);
  return true;
}

bool UnchangedCheck::typeParts(const Type *t) {
  if (r_.typeMoves(t) || !attrs(t->attrs)) return false;
  switch (t->kind) {
  case Type::TPtr:
    return type(t->base);
  case Type::TArray:
    return type(t->base) && (!t->length || exp(t->length));
  case Type::TFun:
    if (!type(t->base)) return false;
    if (t->params)
      for (const Param &p : *t->params)
        if (!type(p.type) || !attrs(p.attrs)) return false;
    return true;
  case Type::TEnum:
    // The visitor visits the enum's own attributes with the use's.
    return !t->enuminfo || attrs(t->enuminfo->eattr);
  // A struct or typedef use ends here without a look at its fields or target, which are checked
  // with the global that defines them. This also keeps a struct that points to itself from
  // recursing forever.
  default:
    return true;
  }
}

bool UnchangedCheck::attrs(const Attributes &as) {
  for (const Attribute &a : as)
    for (const AttrParam *p : a.params)
      if (!attrParam(p)) return false;
  return true;
}

bool UnchangedCheck::attrParam(const AttrParam *p) {
  switch (p->kind) {
  case AttrParam::ASizeOf:
  case AttrParam::AAlignOf:
    return type(p->type);
  case AttrParam::ACons:
  case AttrParam::ASizeOfE:
  case AttrParam::AAlignOfE:
  case AttrParam::AUnOp:
  case AttrParam::ABinOp:
    for (const AttrParam *q : p->params)
      if (!attrParam(q)) return false;
    return true;
  case AttrParam::AInt:
  case AttrParam::AStr:
    break;
  }
  return true;
}

bool UnchangedCheck::exp(const Exp *e) {
  switch (e->kind) {
  case Exp::Const:
  case Exp::SizeOfStr:
    return true;
  case Exp::SizeOf:
  case Exp::AlignOf:
    return type(e->type);
  case Exp::SizeOfE:
  case Exp::AlignOfE:
    return exp(e->e1);
  case Exp::Lval:
  case Exp::AddrOf:
  case Exp::StartOf:
    return lval(e->lval);
  case Exp::UnOp:
    return exp(e->e1) && type(e->type);
  case Exp::BinOp:
    return exp(e->e1) && exp(e->e2) && type(e->type);
  case Exp::CastE:
    return type(e->type) && exp(e->e1);
  }
  return true;
}

bool UnchangedCheck::lval(const Lval *lv) {
  if (lv->host == Lval::Var ? !var(lv->var) : !exp(lv->mem)) return false;
  return offset(lv->offset);
}

bool UnchangedCheck::offset(const Offset *o) {
  for (; o && o->kind != Offset::NoOffset; o = o->next) {
    // Both arms mean "changed", hence the negation on exp alone. For `s.f[i]` the loop asks about
    // f first, then walks i.
    if (o->kind == Offset::Field ? r_.fieldMoves(o->field) : !exp(o->index)) return false;
  }
  return true;
}

bool UnchangedCheck::init(const Init *i) {
  if (i->kind == Init::SingleInit) return exp(i->exp);
  if (!type(i->type)) return false;
  for (const InitEntry &entry : i->entries)
    if (!offset(entry.offset) || !init(entry.init)) return false;
  return true;
}

namespace {

// Whether the visitor gives back a fresh copy of the node even when it
// replaces nothing: it copies every pointer and array type, and so every
// node above one. Unsure answers are yes.
bool freshType(const Type *t) {
  switch (t->kind) {
  case Type::TPtr:
  case Type::TArray:
  case Type::TFun:
    return true;
  default:
    break;
  }
  // A bare `const` on an int does not count as fresh, but an attribute with parameters does.
  auto withParams = [](const Attributes &as) {
    for (const Attribute &a : as)
      if (!a.params.empty()) return true;
    return false;
  };
  return withParams(t->attrs) ||
         (t->kind == Type::TEnum && t->enuminfo && withParams(t->enuminfo->eattr));
}

bool freshLval(const Lval *lv);

bool freshExp(const Exp *e) {
  switch (e->kind) {
  case Exp::Const:
  case Exp::SizeOfStr:
    return false;
  case Exp::SizeOf:
  case Exp::AlignOf:
    return freshType(e->type);
  case Exp::SizeOfE:
  case Exp::AlignOfE:
    return freshExp(e->e1);
  case Exp::Lval:
  case Exp::AddrOf:
  case Exp::StartOf:
    return freshLval(e->lval);
  case Exp::UnOp:
  case Exp::CastE:
    return freshType(e->type) || freshExp(e->e1);
  case Exp::BinOp:
    return freshType(e->type) || freshExp(e->e1) || freshExp(e->e2);
  }
  return true;
}

// `x` and `*p` give false. `*(p + 1)` gives true, because the sum has a pointer type, which the
// visitor copies.
bool freshLval(const Lval *lv) {
  if (lv->host == Lval::Mem && freshExp(lv->mem)) return true;
  for (const Offset *o = lv->offset; o && o->kind != Offset::NoOffset; o = o->next)
    if (o->kind == Offset::Index && freshExp(o->index)) return true;
  return false;
}

// The printer writes `x += e` and `x ++` only when the value reuses the very
// lvalue node assigned to; a visit that copies the lvalue ends that.
bool visitEndsShorthand(const Instr *i) {
  const Exp *e = i->exp;
  // The lvalues are compared by address: an equal lvalue in a separate node is no shorthand to
  // begin with.
  return e->kind == Exp::BinOp && e->e1->kind == Exp::Lval && e->e1->lval == i->lval &&
         freshLval(i->lval);
}

} // namespace

bool UnchangedCheck::instr(const Instr *i) {
  switch (i->kind) {
  case Instr::Set:
    // The shorthand test comes last, when nothing is known to be replaced and only copying can
    // still matter.
    return lval(i->lval) && exp(i->exp) && !visitEndsShorthand(i);
  case Instr::Call:
    if ((i->lval && !lval(i->lval)) || !exp(i->exp)) return false;
    for (const Exp *a : i->args)
      if (!exp(a)) return false;
    return true;
  case Instr::Asm:
    for (const AsmOutput &o : i->inlineAsm->outputs)
      if (!lval(o.lval)) return false;
    for (const AsmInput &in : i->inlineAsm->inputs)
      if (!exp(in.exp)) return false;
    return true;
  }
  return true;
}

bool UnchangedCheck::stmt(const Stmt *s) {
  for (const Label &l : s->labels)
    if (l.kind == Label::Case && !exp(l.exp)) return false;
  switch (s->kind) {
  case Stmt::Break:
  case Stmt::Continue:
  // The target is not followed: a backward jump would make the walk loop.
  case Stmt::Goto:
    return true;
  case Stmt::Return:
    return !s->exp || exp(s->exp);
  case Stmt::Loop:
  case Stmt::Block:
    return block(s->body);
  case Stmt::If:
    // block() dereferences its argument, so an `if` without an else needs an empty block here, not
    // null.
    return exp(s->exp) && block(s->body) && block(s->elseBlock);
  case Stmt::Switch:
    return exp(s->exp) && block(s->body);
  case Stmt::Instr:
    for (const Instr *i : s->instrs)
      if (!instr(i)) return false;
    return true;
  }
  return true;
}

bool UnchangedCheck::block(const Block *b) {
  for (const Stmt *s : b->bstmts)
    if (!stmt(s)) return false;
  return true;
}

// True speaks of the contents only: emit() may still rename the global, or drop it when another
// file's declaration represents it.
bool UnchangedCheck::unchanged(const Global *g) {
  switch (g->kind) {
  case Global::GFun: {
    const Fundec *f = g->fundec;
    if (!varDecl(f->svar)) return false;
    for (const Varinfo *v : f->slocals)
      if (!varDecl(v)) return false;
    for (const Varinfo *v : f->sformals)
      if (!varDecl(v)) return false;
    return block(f->sbody);
  }
  case Global::GType:
    return type(g->typeinfo->ttype);
  case Global::GCompTag:
    for (const Fieldinfo *fi : g->compinfo->cfields)
      if (!type(fi->ftype) || !attrs(fi->fattr)) return false;
    return true;
  case Global::GVarDecl:
  case Global::GVar:
    if (!varDecl(g->varinfo)) return false;
    return g->kind != Global::GVar || !g->init || init(g->init);
  case Global::GPragma:
    return attrs({g->pragma});
  case Global::GEnumTag:
  case Global::GEnumTagDecl:
  case Global::GCompTagDecl:
  case Global::GAsm:
  case Global::GText:
    break;
  }
  return true;
}

} // namespace Mergecil
