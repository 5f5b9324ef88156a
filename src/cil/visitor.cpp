/*
 * Walks the program tree and lets a visitor keep, replace or rewrite what it meets. Each entry
 * point asks the visitor's hook for an action, and doVisit or doVisitList carries it out, going
 * down through a children function that calls the entry points again. Immutable nodes such as
 * expressions are copied into the visitor's arena when a part changed, and parents notice by
 * comparing pointers; statements, variables and fields are changed in place. Instructions that
 * hooks queue are put in front of the instruction, statement or function body being visited, so
 * the queue must be empty when a statement or instruction is entered.
 */
#include "cil/visitor.h"

#include <utility>

namespace cil {

namespace {

// Applies a visitor's answer for a node that is replaced by one node.
template <class T, class Children> T doVisit(VisitAction<T> action, T node, Children &&children) {
  using A = VisitAction<T>;
  switch (action.kind) {
  case A::SkipChildren:
    return node;
  // The replacement is final: neither it nor its parts are shown to the visitor.
  case A::ChangeTo:
    return std::move(action.value);
  // Goes into the parts of the replacement, not of the old node, and then lets post have the last
  // word. The hook is not asked about the replacement itself, so a visitor that wraps a node in
  // one of the same kind does not loop.
  case A::ChangeDoChildrenPost:
    return action.post(children(std::move(action.value)));
  case A::DoChildren:
    break;
  }
  return children(node);
}

// The same for nodes that may become zero or more nodes.
template <class T, class Children>
std::vector<T> doVisitList(VisitAction<std::vector<T>> action, T node, Children &&children) {
  using A = VisitAction<std::vector<T>>;
  switch (action.kind) {
  case A::SkipChildren:
    return {node};
  // An empty list deletes the node.
  case A::ChangeTo:
    return std::move(action.value);
  // The children of each replacement are visited in order, and post is called once with the whole
  // list, so it may still add or drop nodes.
  case A::ChangeDoChildrenPost: {
    std::vector<T> done;
    done.reserve(action.value.size());
    for (auto &n : action.value)
      done.push_back(children(n));
    return action.post(std::move(done));
  }
  case A::DoChildren:
    break;
  }
  return {children(node)};
}

// Instructions left over from an earlier node would otherwise end up in front of the wrong
// statement. Taking the queue out is how its content is read here.
void assertEmptyQueue(CilVisitor &v) {
  std::vector<const Instr *> pending = v.unqueueInstr();
  if (!pending.empty()) {
    // Put them back: the report aborts, but leave the visitor as it was.
    v.queueInstr(std::move(pending));
    Errormsg::bug("Visitor's instruction queue is not empty\n. You should only use queueInstr "
                  "inside a function body!");
  }
}

// ------------------------------------------------------------ attributes

// Attribute parameters are immutable nodes, so identity tells them apart.
bool sameAttribute(const Attribute &a, const Attribute &b) {
  // Comparing params compares the pointers in the two vectors. An equal parameter built anew
  // therefore counts as different, which costs a copy but loses no change.
  return a.name == b.name && a.params == b.params;
}

bool sameAttributes(const Attributes &a, const Attributes &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!sameAttribute(a[k], b[k])) return false;
  return true;
}

// Declared early because an operator's parameters are parameters themselves: this function and
// visitAttrParams call each other.
const AttrParam *visitAttrParam(CilVisitor &v, const AttrParam *p);

// Visits each parameter; returns whether any came back different, and only
// then sets `out`.
bool visitAttrParams(CilVisitor &v, const std::vector<const AttrParam *> &in,
                     std::vector<const AttrParam *> &out) {
  bool changed = false;
  for (std::size_t k = 0; k < in.size(); ++k) {
    const AttrParam *q = visitAttrParam(v, in[k]);
    if (q == in[k]) continue;
    // The first difference copies the whole list, so the unchanged entries before and after it are
    // already in place and later differences just overwrite their own slot.
    if (!changed) out = in;
    changed = true;
    out[k] = q;
  }
  return changed;
}

// Only the types inside sizeof/__alignof__ are visited.
const AttrParam *visitAttrParam(CilVisitor &v, const AttrParam *p) {
  switch (p->kind) {
  case AttrParam::ASizeOf:
  case AttrParam::AAlignOf: {
    const Type *t = visitCilType(v, p->type);
    if (t == p->type) return p;
    // Copies the whole node and then replaces the one field, so the rest carries over and the
    // shared original stays untouched.
    AttrParam *r = v.arena.make<AttrParam>(*p);
    r->type = t;
    return r;
  }
  case AttrParam::ACons:
  case AttrParam::ASizeOfE:
  case AttrParam::AAlignOfE:
  case AttrParam::AUnOp:
  case AttrParam::ABinOp: {
    std::vector<const AttrParam *> params;
    if (!visitAttrParams(v, p->params, params)) return p;
    AttrParam *r = v.arena.make<AttrParam>(*p);
    r->params = std::move(params);
    return r;
  }
  case AttrParam::AInt:
  case AttrParam::AStr:
    break;
  }
  return p;
}

// Visits a list of attributes; when any changed, `out` receives the result,
// sorted again, and the answer is true. Most lists come back unchanged:
// nothing is copied until something changes.
bool visitAttrs(CilVisitor &v, const Attributes &in, Attributes &out) {
  // While this is false, visited is empty and the result is simply the input. Once it is true,
  // each attribute from there on must be pushed, including those that did not change.
  bool changed = false;
  Attributes visited;
  for (std::size_t k = 0; k < in.size(); ++k) {
    const Attribute &a = in[k];
    auto action = v.vattr(a);
    using A = VisitAction<std::vector<Attribute>>;
    // The attributes before this one, unchanged, once something changes.
    auto startChange = [&] {
      if (changed) return;
      changed = true;
      visited.reserve(in.size());
      // If the third of three attributes is the first to change, k is 2 and the first two are
      // copied here. The caller then pushes what replaces the third.
      visited.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(k));
    };
    auto keep = [&](const Attribute &x) {
      if (changed) visited.push_back(x);
    };
    switch (action.kind) {
    case A::SkipChildren:
      keep(a);
      break;
    case A::DoChildren: {
      std::vector<const AttrParam *> params;
      if (!visitAttrParams(v, a.params, params)) {
        keep(a);
        break;
      }
      startChange();
      visited.push_back(Attribute{a.name, std::move(params)});
      break;
    }
    case A::ChangeTo:
      // A visitor that answers with the very same attribute has changed nothing, so the list need
      // not be rebuilt. An empty answer goes on to the loop below and removes the attribute.
      if (action.value.size() == 1 && sameAttribute(action.value[0], a)) {
        keep(a);
        break;
      }
      startChange();
      for (auto &x : action.value)
        visited.push_back(std::move(x));
      break;
    case A::ChangeDoChildrenPost: {
      // Counts as a change whatever post returns, since its result is not compared with the
      // original.
      startChange();
      std::vector<Attribute> done;
      for (auto &x : action.value) {
        Attribute r = x;
        // r starts as a copy of x, and visitAttrParams writes its output only when something
        // differs, so the unchanged parameters stay right and the answer can be ignored.
        visitAttrParams(v, x.params, r.params);
        done.push_back(std::move(r));
      }
      for (auto &x : action.post(std::move(done)))
        visited.push_back(std::move(x));
      break;
    }
    }
  }
  if (!changed) return false;
  out.clear();
  for (auto &a : visited)
    addAttribute(out, std::move(a));
  return true;
}

// ------------------------------------------------------------ expressions

const Exp *childrenExp(CilVisitor &v, const Exp *e) {
  // Called only after a part turned out different, so an unchanged expression costs no memory.
  auto rebuilt = [&]() { return v.arena.make<Exp>(*e); };
  switch (e->kind) {
  case Exp::Const:
  case Exp::SizeOfStr:
    return e;
  case Exp::SizeOf:
  case Exp::AlignOf: {
    const Type *t = visitCilType(v, e->type);
    if (t == e->type) return e;
    Exp *r = rebuilt();
    r->type = t;
    return r;
  }
  case Exp::SizeOfE:
  case Exp::AlignOfE: {
    const Exp *e1 = visitCilExpr(v, e->e1);
    if (e1 == e->e1) return e;
    Exp *r = rebuilt();
    r->e1 = e1;
    return r;
  }
  // The type of these nodes is not stored but derived by typeOf, so a new lvalue is the one thing
  // to update.
  case Exp::Lval:
  case Exp::AddrOf:
  case Exp::StartOf: {
    const Lval *lv = visitCilLval(v, e->lval);
    if (lv == e->lval) return e;
    Exp *r = rebuilt();
    r->lval = lv;
    return r;
  }
  case Exp::UnOp: {
    const Exp *e1 = visitCilExpr(v, e->e1);
    const Type *t = visitCilType(v, e->type);
    if (e1 == e->e1 && t == e->type) return e;
    Exp *r = rebuilt();
    r->e1 = e1;
    r->type = t;
    return r;
  }
  case Exp::BinOp: {
    const Exp *e1 = visitCilExpr(v, e->e1);
    const Exp *e2 = visitCilExpr(v, e->e2);
    const Type *t = visitCilType(v, e->type);
    // Unless the visitor stops at types, a pointer result type comes back as a new object (see
    // childrenType), so such an expression is rebuilt even if its operands stayed the same.
    if (e1 == e->e1 && e2 == e->e2 && t == e->type) return e;
    Exp *r = rebuilt();
    r->e1 = e1;
    r->e2 = e2;
    r->type = t;
    return r;
  }
  // Here the type is visited before the operand, unlike in the operators above; a visitor that
  // keeps state sees them in this order.
  case Exp::CastE: {
    const Type *t = visitCilType(v, e->type);
    const Exp *e1 = visitCilExpr(v, e->e1);
    if (e1 == e->e1 && t == e->type) return e;
    Exp *r = rebuilt();
    r->e1 = e1;
    r->type = t;
    return r;
  }
  }
  return e;
}

const Offset *childrenOffset(CilVisitor &v, const Offset *off) {
  switch (off->kind) {
  case Offset::NoOffset:
    return off;
  case Offset::Field: {
    // The field itself is not shown to the visitor, just the rest of the chain.
    const Offset *rest = visitCilOffset(v, off->next);
    if (rest == off->next) return off;
    Offset *r = v.arena.make<Offset>(*off);
    r->next = rest;
    return r;
  }
  case Offset::Index: {
    // The index comes before the offsets that follow it, so hooks see the chain from left to
    // right.
    const Exp *i = visitCilExpr(v, off->index);
    const Offset *rest = visitCilOffset(v, off->next);
    if (i == off->index && rest == off->next) return off;
    Offset *r = v.arena.make<Offset>(*off);
    r->index = i;
    r->next = rest;
    return r;
  }
  }
  return off;
}

const Lval *childrenLval(CilVisitor &v, const Lval *lv) {
  // The host is either a variable or an address. The other of the two is copied over as it stands.
  Varinfo *var = lv->var;
  const Exp *mem = lv->mem;
  if (lv->host == Lval::Var)
    var = doVisit(v.vvrbl(lv->var), lv->var, [](Varinfo *x) { return x; });
  else
    mem = visitCilExpr(v, lv->mem);
  const Offset *off = visitCilOffset(v, lv->offset);
  if (var == lv->var && mem == lv->mem && off == lv->offset) return lv;
  Lval *r = v.arena.make<Lval>(*lv);
  r->var = var;
  r->mem = mem;
  r->offset = off;
  return r;
}

// ------------------------------------------------------------ types

const Type *childrenType(CilVisitor &v, const Type *t) {
  // Shared as output by the visitAttrs calls below. It may have been moved from in between, which
  // is fine because visitAttrs clears it before writing.
  Attributes attrs;
  switch (t->kind) {
  case Type::TPtr: {
    // Pointer and array types come back as new objects even when nothing
    // inside them changed, as CIL's visitor does.
    const Type *base = visitCilType(v, t->base);
    Type *r = v.arena.make<Type>(*t);
    r->base = base;
    if (visitAttrs(v, t->attrs, attrs)) r->attrs = std::move(attrs);
    return r;
  }
  case Type::TArray: {
    const Type *base = visitCilType(v, t->base);
    // An array without a length keeps its null; there is no expression to visit.
    const Exp *length = t->length ? visitCilExpr(v, t->length) : nullptr;
    Type *r = v.arena.make<Type>(*t);
    r->base = base;
    r->length = length;
    if (visitAttrs(v, t->attrs, attrs)) r->attrs = std::move(attrs);
    return r;
  }
  case Type::TFun: {
    const Type *ret = visitCilType(v, t->base);
    bool changed = ret != t->base;
    std::optional<std::vector<Param>> params;
    if (t->params) {
      // The shared type must not change, so the parameters are edited in a copy that is used only
      // if something differs.
      params = *t->params;
      for (Param &p : *params) {
        const Type *pt = visitCilType(v, p.type);
        if (pt != p.type) {
          p.type = pt;
          changed = true;
        }
        if (visitAttrs(v, p.attrs, attrs)) {
          p.attrs = std::move(attrs);
          changed = true;
        }
      }
    }
    bool attrsChanged = visitAttrs(v, t->attrs, attrs);
    if (!changed && !attrsChanged) return t;
    Type *r = v.arena.make<Type>(*t);
    r->base = ret;
    r->params = std::move(params);
    if (attrsChanged) r->attrs = std::move(attrs);
    return r;
  }
  case Type::TEnum: {
    // The enum's own attributes are visited together with the use's.
    if (t->attrs.empty() && (!t->enuminfo || t->enuminfo->eattr.empty())) return t;
    // If the visitor changes anything, the merged list ends up on this use of the enum; the
    // definition's own list stays as it is. If it changes nothing, t keeps its own attributes
    // without the merged ones.
    Attributes both = t->enuminfo ? addAttributes(t->attrs, t->enuminfo->eattr) : t->attrs;
    if (!visitAttrs(v, both, attrs)) return t;
    Type *r = v.arena.make<Type>(*t);
    r->attrs = std::move(attrs);
    return r;
  }
  // Not going below a name or a struct also keeps a struct that points to itself from being walked
  // without end.
  case Type::TVoid:
  case Type::TInt:
  case Type::TFloat:
  case Type::TNamed: // the underlying type is visited at its definition
  case Type::TComp:  // so are the fields
  case Type::TBuiltin_va_list: {
    if (!visitAttrs(v, t->attrs, attrs)) return t;
    Type *r = v.arena.make<Type>(*t);
    r->attrs = std::move(attrs);
    return r;
  }
  }
  return t;
}

// ------------------------------------------------------------ initialisers

const Init *childrenInit(CilVisitor &v, Varinfo *forVar, const Offset *atOff, const Init *i) {
  if (i->kind == Init::SingleInit) {
    const Exp *e = visitCilExpr(v, i->exp);
    if (e == i->exp) return i;
    Init *r = v.arena.make<Init>(*i);
    r->exp = e;
    return r;
  }
  const Type *t = visitCilType(v, i->type);
  bool changed = t != i->type;
  std::vector<InitEntry> entries;
  entries.reserve(i->entries.size());
  for (const InitEntry &entry : i->entries) {
    const Offset *off = visitCilInitOffset(v, entry.offset);
    // The entry keeps its offset relative to the enclosing initialiser, but the visitor is told
    // the full path from the variable. For .a = { [2] = 5 } the inner entry stores [2], while
    // vinit receives .a[2].
    const Init *sub = visitCilInit(v, forVar, addOffset(v.arena, off, atOff), entry.init);
    if (off != entry.offset || sub != entry.init) changed = true;
    entries.push_back({off, sub});
  }
  if (!changed) return i;
  Init *r = v.arena.make<Init>(*i);
  r->type = t;
  r->entries = std::move(entries);
  return r;
}

// ------------------------------------------------------------ instructions

const Instr *childrenInstr(CilVisitor &v, const Instr *i) {
  switch (i->kind) {
  case Instr::Set: {
    // The target is visited before the value, so instructions queued for the target come first.
    const Lval *lv = visitCilLval(v, i->lval);
    const Exp *e = visitCilExpr(v, i->exp);
    if (lv == i->lval && e == i->exp) return i;
    Instr *r = v.arena.make<Instr>(*i);
    r->lval = lv;
    r->exp = e;
    return r;
  }
  case Instr::Call: {
    // A call whose result is dropped has no lvalue, and the null must stay null.
    const Lval *lv = i->lval ? visitCilLval(v, i->lval) : nullptr;
    const Exp *fn = visitCilExpr(v, i->exp);
    bool changed = lv != i->lval || fn != i->exp;
    // The arguments are edited in a copy, since the instruction is shared and immutable.
    std::vector<const Exp *> args = i->args;
    for (auto &a : args) {
      const Exp *na = visitCilExpr(v, a);
      if (na != a) {
        a = na;
        changed = true;
      }
    }
    if (!changed) return i;
    Instr *r = v.arena.make<Instr>(*i);
    r->lval = lv;
    r->exp = fn;
    r->args = std::move(args);
    return r;
  }
  case Instr::Asm: {
    bool changed = false;
    // Operands are changed in copies and the parts not visited stay as they are.
    std::vector<AsmOutput> outputs = i->inlineAsm->outputs;
    for (auto &o : outputs) {
      const Lval *lv = visitCilLval(v, o.lval);
      if (lv != o.lval) {
        o.lval = lv;
        changed = true;
      }
    }
    std::vector<AsmInput> inputs = i->inlineAsm->inputs;
    for (auto &in : inputs) {
      const Exp *e = visitCilExpr(v, in.exp);
      if (e != in.exp) {
        in.exp = e;
        changed = true;
      }
    }
    if (!changed) return i;
    // An instruction only points to its assembly parts, so copying the instruction alone would
    // leave both sharing them. The parts get their own copy first, and the old instruction keeps
    // its operands.
    InlineAsm *parts = v.arena.make<InlineAsm>(*i->inlineAsm);
    parts->outputs = std::move(outputs);
    parts->inputs = std::move(inputs);
    Instr *r = v.arena.make<Instr>(*i);
    r->inlineAsm = parts;
    return r;
  }
  }
  return i;
}

// ------------------------------------------------------------ statements

// Copies the kind-specific part of a statement (not its labels or id).
void copyKind(Stmt &to, const Stmt &from) {
  // A kind-specific field added to Stmt has to be copied here as well, or it is lost when
  // visitCilStmt wraps a statement in a block.
  to.kind = from.kind;
  to.instrs = from.instrs;
  to.exp = from.exp;
  to.target = from.target;
  to.body = from.body;
  to.elseBlock = from.elseBlock;
  to.cases = from.cases;
  to.loc = from.loc;
}

// Visits the statement's children, overwriting its fields; instructions
// queued while visiting an `if` condition or a `switch` value go to
// `toPrepend`.
Stmt *childrenStmt(CilVisitor &v, Stmt *s, std::vector<const Instr *> &toPrepend) {
  switch (s->kind) {
  // Nothing below these to visit; in particular the target of a goto is not followed, as it has
  // its own place in the tree.
  case Stmt::Break:
  case Stmt::Continue:
  case Stmt::Goto:
    break;
  case Stmt::Return:
    // A return without a value has no expression.
    if (s->exp) s->exp = visitCilExpr(v, s->exp);
    break;
  case Stmt::Loop:
  case Stmt::Block:
    s->body = visitCilBlock(v, s->body);
    break;
  case Stmt::If:
    s->exp = visitCilExpr(v, s->exp);
    // Must happen before the branches are visited: their first statement would find the queue
    // filled and abort. The instructions also belong in front of the whole if, since they prepare
    // its condition.
    toPrepend = v.unqueueInstr();
    s->body = visitCilBlock(v, s->body);
    s->elseBlock = visitCilBlock(v, s->elseBlock);
    break;
  case Stmt::Switch:
    s->exp = visitCilExpr(v, s->exp);
    // As for an if: the instructions for the value run before the switch and must leave the queue
    // before its body is entered.
    toPrepend = v.unqueueInstr();
    s->body = visitCilBlock(v, s->body);
    break;
  case Stmt::Instr: {
    std::vector<const Instr *> result;
    bool changed = false;
    for (const Instr *i : s->instrs) {
      std::vector<const Instr *> is = visitCilInstr(v, i);
      // visitCilInstr puts queued instructions in front of its result, so a longer list shows up
      // here even if the instruction itself stayed the same.
      if (is.size() != 1 || is[0] != i) changed = true;
      result.insert(result.end(), is.begin(), is.end());
    }
    if (changed) s->instrs = std::move(result);
    break;
  }
  }
  // Case expressions come last. Instructions queued for them are still in the queue on return, and
  // visitCilStmt collects them as the rest.
  for (Label &l : s->labels)
    if (l.kind == Label::Case) l.exp = visitCilExpr(v, l.exp);
  return s;
}

} // namespace

// Makes the function's type agree with its formals in number, name, type and attributes. If they
// already agree the type is kept; otherwise a new one is made, because the old one may be shared
// with other uses.
void setFormals(Arena &arena, Fundec *f) {
  const Type *ft = unrollType(f->svar->vtype);
  if (ft->kind != Type::TFun)
    Errormsg::bug("Set formals. " + f->svar->vname + " does not have function type");
  // A function declared through a typedef never counts as the same, so its type is always written
  // out: changing the typedef's type would affect its other users.
  bool same = f->svar->vtype == ft && ft->params && ft->params->size() == f->sformals.size();
  for (std::size_t k = 0; same && k < f->sformals.size(); ++k) {
    const Param &p = (*ft->params)[k];
    const Varinfo *formal = f->sformals[k];
    same = p.name == formal->vname && p.type == formal->vtype &&
           sameAttributes(p.attrs, formal->vattr);
  }
  if (same) return;
  std::vector<Param> params;
  params.reserve(f->sformals.size());
  for (const Varinfo *formal : f->sformals)
    params.push_back({formal->vname, formal->vtype, formal->vattr});
  // Return type, variable arguments and attributes come from the old type; just the parameters are
  // replaced.
  Type *r = arena.make<Type>(*ft);
  r->params = std::move(params);
  f->svar->vtype = r;
}

namespace {

// The order matters: declarations first, then the function type that depends on them, then the
// queued instructions, and the body last.
Fundec *childrenFunction(CilVisitor &v, Fundec *f) {
  f->svar = visitCilVarDecl(v, f->svar);
  for (auto &local : f->slocals)
    local = visitCilVarDecl(v, local);
  for (auto &formal : f->sformals)
    formal = visitCilVarDecl(v, formal);
  // The formals may have new names, types or attributes by now, and pointer types tend to come
  // back as new objects even without a change, so the signature is brought into line again.
  setFormals(v.arena, f);
  // Instructions queued while visiting the declarations (say, from an array
  // length) run first in the body.
  std::vector<const Instr *> early = v.unqueueInstr();
  if (!early.empty()) {
    // The queue is emptied before the body is entered, whose first statement would abort on a
    // filled one. As the new statement is placed in the body beforehand, its instructions are
    // visited like the others.
    Stmt *s = mkInstrStmt(v.arena, std::move(early));
    f->sbody->bstmts.insert(f->sbody->bstmts.begin(), s);
  }
  f->sbody = visitCilBlock(v, f->sbody);
  return f;
}

Global *childrenGlobal(CilVisitor &v, Global *g) {
  switch (g->kind) {
  case Global::GFun: {
    Fundec *f = visitCilFunction(v, g->fundec);
    if (f == g->fundec) return g;
    Global *r = v.arena.make<Global>(*g);
    r->fundec = f;
    return r;
  }
  case Global::GType:
    // Stored in the shared typedef record, so uses of the name see the new type without being
    // rebuilt.
    g->typeinfo->ttype = visitCilType(v, g->typeinfo->ttype);
    return g;
  case Global::GCompTag:
    for (Fieldinfo *fi : g->compinfo->cfields) {
      fi->ftype = visitCilType(v, fi->ftype);
      Attributes attrs;
      // The output is set only when something changed, so the field's list must not be assigned
      // otherwise.
      if (visitAttrs(v, fi->fattr, attrs)) fi->fattr = std::move(attrs);
    }
    return g;
  case Global::GVarDecl:
  case Global::GVar: {
    Varinfo *vi = visitCilVarDecl(v, g->varinfo);
    // The initialiser is visited with the variable as it is after its own visit, starting from an
    // empty offset. It is stored in g before any copy is made, so the copy below carries it too.
    if (g->kind == Global::GVar && g->init) g->init = visitCilInit(v, vi, noOffset(), g->init);
    if (vi == g->varinfo) return g;
    Global *r = v.arena.make<Global>(*g);
    r->varinfo = vi;
    return r;
  }
  case Global::GPragma: {
    Attributes attrs;
    if (!visitAttrs(v, {g->pragma}, attrs)) return g;
    if (attrs.size() != 1) Errormsg::unimp("visitCilAttributes returns more than one attribute");
    Global *r = v.arena.make<Global>(*g);
    r->pragma = std::move(attrs[0]);
    return r;
  }
  // Nothing inside these is visited; the visitor sees them through vglob alone.
  case Global::GEnumTag:
  case Global::GEnumTagDecl:
  case Global::GCompTagDecl:
  case Global::GAsm:
  case Global::GText:
    break;
  }
  return g;
}

} // namespace

// ------------------------------------------------------------ the queue

void CilVisitor::queueInstr(std::vector<const Instr *> instrs) {
  // Added at the end: instructions run in the order they were queued.
  queue_.insert(queue_.end(), instrs.begin(), instrs.end());
}

std::vector<const Instr *> CilVisitor::unqueueInstr() {
  // Hands over the instructions and leaves the queue empty in one step, so none can be inserted
  // twice.
  return std::exchange(queue_, {});
}

// ------------------------------------------------------------ entry points

const Exp *visitCilExpr(CilVisitor &v, const Exp *e) {
  return doVisit(v.vexpr(e), e, [&](const Exp *x) { return childrenExp(v, x); });
}

const Lval *visitCilLval(CilVisitor &v, const Lval *lv) {
  return doVisit(v.vlval(lv), lv, [&](const Lval *x) { return childrenLval(v, x); });
}

const Offset *visitCilOffset(CilVisitor &v, const Offset *off) {
  return doVisit(v.voffs(off), off, [&](const Offset *x) { return childrenOffset(v, x); });
}

// Only the first step of an initialiser's offset is shown to vinitoffs. The rest of the chain goes
// through childrenOffset and so to voffs.
const Offset *visitCilInitOffset(CilVisitor &v, const Offset *off) {
  return doVisit(v.vinitoffs(off), off, [&](const Offset *x) { return childrenOffset(v, x); });
}

const Type *visitCilType(CilVisitor &v, const Type *t) {
  return doVisit(v.vtype(t), t, [&](const Type *x) { return childrenType(v, x); });
}

// Returns a list in either case: a copy of the input when nothing changed, the sorted new one
// otherwise.
Attributes visitCilAttributes(CilVisitor &v, const Attributes &attrs) {
  Attributes out;
  if (!visitAttrs(v, attrs, out)) return attrs;
  return out;
}

const Init *visitCilInit(CilVisitor &v, Varinfo *forVar, const Offset *off, const Init *i) {
  return doVisit(v.vinit(forVar, off, i), i,
                 [&](const Init *x) { return childrenInit(v, forVar, off, x); });
}

Varinfo *visitCilVarDecl(CilVisitor &v, Varinfo *vi) {
  // The variable is changed in place. Its address stays the same, so uses of it see the new type,
  // while a caller comparing pointers sees no change.
  return doVisit(v.vvdec(vi), vi, [&](Varinfo *x) {
    x->vtype = visitCilType(v, x->vtype);
    Attributes attrs;
    if (visitAttrs(v, x->vattr, attrs)) x->vattr = std::move(attrs);
    return x;
  });
}

std::vector<const Instr *> visitCilInstr(CilVisitor &v, const Instr *i) {
  Location saved = currentLoc;
  // Hooks and error reports find the place being visited in currentLoc. Visits nest, so the old
  // value is put back afterwards.
  currentLoc = get_instrLoc(i);
  assertEmptyQueue(v);
  std::vector<const Instr *> result =
      doVisitList(v.vinst(i), i, [&](const Instr *x) { return childrenInstr(v, x); });
  currentLoc = saved;
  std::vector<const Instr *> queued = v.unqueueInstr();
  if (queued.empty()) return result;
  // Queued instructions go first: if the hooks queued q1 and q2 while i was visited, the result is
  // q1, q2, i.
  queued.insert(queued.end(), result.begin(), result.end());
  return queued;
}

// Returns one statement for one statement. If instructions were queued, the statement object
// itself turns into a block holding them and a new statement with the old content, so pointers to
// it stay valid: L: if (c) with q queued becomes L: { q; if (c) }.
Stmt *visitCilStmt(CilVisitor &v, Stmt *s) {
  Location saved = currentLoc;
  currentLoc = get_stmtLoc(s);
  assertEmptyQueue(v);
  std::vector<const Instr *> toPrepend;
  Stmt *res = doVisit(v.vstmt(s), s, [&](Stmt *x) { return childrenStmt(v, x, toPrepend); });
  // What is left after the children, for instance from a return value, a case label or a post
  // step. It goes after the instructions taken for a condition, which were queued earlier.
  std::vector<const Instr *> rest = v.unqueueInstr();
  toPrepend.insert(toPrepend.end(), rest.begin(), rest.end());
  if (!toPrepend.empty()) {
    // The labels stay on the outer statement, so gotos still reach it.
    Stmt *inner = mkStmt(v.arena, res->kind);
    copyKind(*inner, *res);
    Stmt *before = mkInstrStmt(v.arena, std::move(toPrepend));
    // Read before the next line resets the location along with the other fields.
    Location loc = res->loc;
    // Clears the old condition, branches, cases and instructions, which now belong to inner;
    // otherwise the block would still carry them.
    copyKind(*res, Stmt{});
    res->kind = Stmt::Block;
    res->body = mkBlock(v.arena, {before, inner});
    res->loc = loc;
  }
  currentLoc = saved;
  return res;
}

Block *visitCilBlock(CilVisitor &v, Block *b) {
  return doVisit(v.vblock(b), b, [&](Block *x) {
    Block *result = x;
    // Each statement gives exactly one statement, so the positions in x and in the result stay the
    // same. New instructions do not lengthen the block, as visitCilStmt wraps them.
    for (std::size_t k = 0; k < x->bstmts.size(); ++k) {
      Stmt *s = x->bstmts[k];
      Stmt *ns = visitCilStmt(v, s);
      if (ns == s) continue;
      // Copied at the first replaced statement only. From then on result is the copy, and x keeps
      // its own list.
      if (result == x) result = v.arena.make<Block>(*x);
      result->bstmts[k] = ns;
    }
    return result;
  });
}

Fundec *visitCilFunction(CilVisitor &v, Fundec *f) {
  return doVisit(v.vfunc(f), f, [&](Fundec *x) { return childrenFunction(v, x); });
}

std::vector<Global *> visitCilGlobal(CilVisitor &v, Global *g) {
  Location saved = currentLoc;
  // Set before the hook runs, so that messages from vglob already carry this global's location.
  currentLoc = g->loc;
  std::vector<Global *> result =
      doVisitList(v.vglob(g), g, [&](Global *x) { return childrenGlobal(v, x); });
  currentLoc = saved;
  return result;
}

void visitCilFile(CilVisitor &v, File &file) {
  // Collected in a new list because one global may become none or several. The file keeps its old
  // list until the walk is over, so hooks that look at it see the globals as they were.
  std::vector<Global *> globals;
  globals.reserve(file.globals.size());
  for (Global *g : file.globals) {
    std::vector<Global *> gs = visitCilGlobal(v, g);
    globals.insert(globals.end(), gs.begin(), gs.end());
  }
  file.globals = std::move(globals);
  // The initialiser function is kept outside the list of globals, so it is visited separately,
  // after them.
  if (file.globinit) file.globinit = visitCilFunction(v, file.globinit);
}

// For visitors that work in place: what visitCilGlobal returns is compared and then dropped, so a
// replaced, removed or added global does not reach the file and is just logged.
void visitCilFileSameGlobals(CilVisitor &v, File &file) {
  iterGlobals(file, [&](Global *g) {
    std::vector<Global *> gs = visitCilGlobal(v, g);
    if (gs.size() != 1 || gs[0] != g)
      Errormsg::log("You used visitCilFileSameGlobals but the global got changed\n");
  });
}

} // namespace cil
