/*
 * Drops the globals that no root reaches, then trims the locals and labels of the functions that
 * stay. removeUnusedTemps clears the old marks, lets a Marker walk outward from each root, and
 * filters file.globals by the result. Types and tags are judged by flags on their info objects,
 * variables and functions by name, so a prototype and its definition stay or go together. Marking
 * has to finish before filtering starts, because a root late in the file can still reach a global
 * near its top.
 */
#include "passes/rmtmps.h"

#include "cil/cil.h"
#include "cil/visitor.h"
#include "printer/printer.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Rmtmps {

bool keepUnused = false;

using namespace cil;

namespace {

bool hasExportingAttribute(const Varinfo *v) {
  for (const Attribute &a : v->vattr)
    if ((a.name == "constructor" || a.name == "destructor") && a.params.empty()) return true;
  return false;
}

// ------------------------------------------------------------ pragma roots

// What `#pragma cilnoremove("...")` asks to keep, by name.
struct PragmaRoots {
  std::unordered_set<std::string> typedefs, enums, structs, unions, vars;

  // Variables and functions share the `vars` set, since C keeps both in one name space. Structs
  // and unions have separate sets, so a request for `struct s` does not cover a union of that
  // name.
  bool covers(const Global *g) const {
    switch (g->kind) {
    case Global::GType:
      return typedefs.count(g->typeinfo->tname) != 0;
    case Global::GCompTag:
    case Global::GCompTagDecl:
      return (g->compinfo->cstruct ? structs : unions).count(g->compinfo->cname) != 0;
    case Global::GEnumTag:
    case Global::GEnumTagDecl:
      return enums.count(g->enuminfo->ename) != 0;
    case Global::GVar:
    case Global::GVarDecl:
      return vars.count(g->varinfo->vname) != 0;
    case Global::GFun:
      return vars.count(g->fundec->svar->vname) != 0;
    default:
      return false;
    }
  }
};

// Runs of blanks act as one separator and blanks at either end give no empty word: " struct  foo "
// yields "struct" and "foo".
std::vector<std::string> splitAtBlanks(const std::string &s) {
  std::vector<std::string> words;
  std::string word;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is emptied before the next word is
      // gathered.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// One word names a variable or function, two words give a kind and a name: "foo" goes to vars,
// "type foo" to typedefs. A parameter that is not a string leaves `words` empty, so it ends at the
// warning, as do three words or an unknown kind; the parameters after it are still read.
PragmaRoots collectPragmaRoots(const File &file) {
  PragmaRoots roots;
  for (const Global *g : file.globals) {
    if (g->kind != Global::GPragma || g->pragma.name != "cilnoremove") continue;
    for (const AttrParam *p : g->pragma.params) {
      std::vector<std::string> words;
      if (p->kind == AttrParam::AStr) words = splitAtBlanks(p->text);
      if (words.size() == 1) {
        roots.vars.insert(words[0]);
        continue;
      }
      if (words.size() == 2) {
        const std::string &what = words[0];
        auto *set = what == "type"     ? &roots.typedefs
                    : what == "enum"   ? &roots.enums
                    : what == "struct" ? &roots.structs
                    : what == "union"  ? &roots.unions
                                       : nullptr;
        if (set) {
          set->insert(words[1]);
          continue;
        }
      }
      warnLoc(g->loc, "Invalid argument to pragma cilnoremove");
    }
  }
  return roots;
}

// ------------------------------------------------------------ marking

void clearMarks(File &file) {
  // The marks live in the model, not in the Marker, so values left by earlier work would keep dead
  // items alive. A declaration and a definition that share an info object just clear it twice.
  for (Global *g : file.globals) {
    switch (g->kind) {
    case Global::GType:
      g->typeinfo->treferenced = false;
      break;
    case Global::GCompTag:
    case Global::GCompTagDecl:
      g->compinfo->creferenced = false;
      break;
    case Global::GEnumTag:
    case Global::GEnumTagDecl:
      g->enuminfo->ereferenced = false;
      break;
    case Global::GVar:
    case Global::GVarDecl:
      g->varinfo->vreferenced = false;
      break;
    case Global::GFun:
      g->fundec->svar->vreferenced = false;
      for (Varinfo *local : g->fundec->slocals)
        local->vreferenced = false;
      break;
    default:
      break;
    }
  }
}

// The result is a view into the Varinfo's own string, so vname must not change while a Marker
// holds it. It is empty for kinds that are not tracked by name.
std::string_view globalName(const Global *g) {
  switch (g->kind) {
  case Global::GVar:
  case Global::GVarDecl:
    return g->varinfo->vname;
  case Global::GFun:
    return g->fundec->svar->vname;
  default:
    return {};
  }
}

// Marks everything reachable. Work lists instead of recursion: a long chain
// of functions or structs calling or pointing to each other must not
// deepen the stack. A walk of its own rather than the generic visitor: it
// only reads (but for the formals, as a visit of a function does) and
// reaches what the visitor would: variable uses, types, attribute
// parameters, and the expressions that hold them.
class Marker {
public:
  Marker(Arena &arena, const File &file) : arena_(arena) {
    for (Global *g : file.globals) {
      std::string_view name = globalName(g);
      if (!name.empty()) byName_[name].push_back(g);
    }
  }

  // Draining before returning leaves the work lists empty between calls, so the caller may read
  // the marks after any call. Roots that overlap cost little, as visitedGlobals_ stops a second
  // visit.
  void markGlobal(Global *g) {
    pending_.push_back(g);
    drain();
  }

  bool nameMarked(std::string_view name) const { return markedNames_.count(name) != 0; }

private:
  Arena &arena_;
  // One name can lead to several globals, for example a prototype and the definition after it.
  std::unordered_map<std::string_view, std::vector<Global *>> byName_;
  std::unordered_set<std::string_view> markedNames_;
  std::unordered_set<const Global *> visitedGlobals_;
  std::unordered_set<const void *> seen_; // typeinfos, compinfos, enuminfos
  std::vector<Global *> pending_;
  std::vector<Typeinfo *> typeinfos_;
  std::vector<Compinfo *> compinfos_;

  // A global is reached through its name, which queues each global that carries it. A local needs
  // only the flag that removeUnusedLocals reads; without the vglob test, a local `x` would keep an
  // unrelated global `x`.
  void markVariable(Varinfo *v) {
    if (v->vglob) markName(v->vname);
    v->vreferenced = true;
  }

  // Recursion follows pointers, arrays and function types, but typedefs and structs or unions are
  // only queued. That ends cycles: in `struct node { struct node *next; }` the inner use finds the
  // struct already in seen_ and adds nothing.
  void markType(const Type *t) {
    switch (t->kind) {
    case Type::TNamed:
      markTypeinfo(t->typeinfo);
      break;
    case Type::TComp:
      markCompinfo(t->compinfo);
      break;
    case Type::TEnum:
      markEnum(t->enuminfo);
      break;
    case Type::TPtr:
      markType(t->base);
      break;
    case Type::TArray:
      markType(t->base);
      if (t->length) markExp(t->length);
      break;
    case Type::TFun:
      markType(t->base);
      if (t->params)
        for (const Param &p : *t->params) {
          markType(p.type);
          markAttributes(p.attrs);
        }
      break;
    default:
      break;
    }
    markAttributes(t->attrs);
  }

  // Only the types inside sizeof/__alignof__ are reached.
  void markAttrParam(const AttrParam *p) {
    switch (p->kind) {
    case AttrParam::ASizeOf:
    case AttrParam::AAlignOf:
      markType(p->type);
      return;
    case AttrParam::ACons:
    case AttrParam::ASizeOfE:
    case AttrParam::AAlignOfE:
    case AttrParam::AUnOp:
    case AttrParam::ABinOp:
      for (const AttrParam *q : p->params)
        markAttrParam(q);
      return;
    case AttrParam::AInt:
    case AttrParam::AStr:
      return;
    }
  }

  void markAttributes(const Attributes &attrs) {
    for (const Attribute &a : attrs)
      for (const AttrParam *p : a.params)
        markAttrParam(p);
  }

  void markExp(const Exp *e) {
    switch (e->kind) {
    case Exp::Const:
    case Exp::SizeOfStr:
      return;
    case Exp::SizeOf:
    case Exp::AlignOf:
      markType(e->type);
      return;
    case Exp::SizeOfE:
    case Exp::AlignOfE:
      markExp(e->e1);
      return;
    case Exp::Lval:
    case Exp::AddrOf:
    case Exp::StartOf:
      markLval(e->lval);
      return;
    case Exp::UnOp:
    case Exp::CastE:
      markExp(e->e1);
      markType(e->type);
      return;
    case Exp::BinOp:
      markExp(e->e1);
      markExp(e->e2);
      markType(e->type);
      return;
    }
  }

  // The chain ends at a NoOffset node rather than at null. A field step holds no expression, so
  // only index steps have something to mark.
  void markOffset(const Offset *o) {
    for (; o->kind != Offset::NoOffset; o = o->next)
      if (o->kind == Offset::Index) markExp(o->index);
  }

  void markLval(const Lval *lv) {
    if (lv->host == Lval::Var)
      markVariable(lv->var);
    else
      markExp(lv->mem);
    markOffset(lv->offset);
  }

  void markInit(const Init *i) {
    if (i->kind == Init::SingleInit) {
      markExp(i->exp);
      return;
    }
    // A compound initializer can name things in three places: its own type, the index expressions
    // in its offsets, and the nested initializers.
    markType(i->type);
    for (const InitEntry &entry : i->entries) {
      markOffset(entry.offset);
      markInit(entry.init);
    }
  }

  void markInstr(const Instr *i) {
    switch (i->kind) {
    case Instr::Set:
      markLval(i->lval);
      markExp(i->exp);
      return;
    case Instr::Call:
      if (i->lval) markLval(i->lval);
      markExp(i->exp);
      for (const Exp *a : i->args)
        markExp(a);
      return;
    case Instr::Asm:
      for (const AsmOutput &o : i->inlineAsm->outputs)
        markLval(o.lval);
      for (const AsmInput &in : i->inlineAsm->inputs)
        markExp(in.exp);
      return;
    }
  }

  void markBlock(const Block *b) {
    for (const Stmt *s : b->bstmts)
      markStmt(s);
  }

  // A goto marks nothing here because it holds only a link to another statement; whether its label
  // survives is settled later by removeUnusedLabels.
  void markStmt(const Stmt *s) {
    switch (s->kind) {
    case Stmt::Break:
    case Stmt::Continue:
    case Stmt::Goto:
      break;
    case Stmt::Return:
      if (s->exp) markExp(s->exp);
      break;
    case Stmt::Loop:
    case Stmt::Block:
      markBlock(s->body);
      break;
    case Stmt::If:
      markExp(s->exp);
      markBlock(s->body);
      markBlock(s->elseBlock);
      break;
    case Stmt::Switch:
      markExp(s->exp);
      markBlock(s->body);
      break;
    case Stmt::Instr:
      for (const Instr *i : s->instrs)
        markInstr(i);
      break;
    }
    // Case labels sit on the statement they precede, whatever its kind, so they are read after the
    // switch for each statement. `case sizeof(struct s):` has to keep `struct s`.
    for (const Label &l : s->labels)
      if (l.kind == Label::Case) markExp(l.exp);
  }

  // Marks what the declaration names, not the variable itself. An unused local `struct s tmp;`
  // thus keeps `struct s`, yet tmp stays unreferenced and can be dropped.
  void markVarDecl(const Varinfo *v) {
    markType(v->vtype);
    markAttributes(v->vattr);
  }

  void markFunction(Fundec *f, const Location &loc) {
    markVarDecl(f->svar);
    for (const Varinfo *local : f->slocals)
      markVarDecl(local);
    for (const Varinfo *formal : f->sformals)
      markVarDecl(formal);
    // A visit of the function ends its type with the formals; so does this.
    Location saved = currentLoc;
    // The location is global state, so it is set to this function just for the call and then put
    // back.
    currentLoc = loc;
    setFormals(arena_, f);
    currentLoc = saved;
    markBlock(f->sbody);
  }

  // The flag is set at once but the type behind the typedef waits in a list for drain, so a long
  // chain of typedefs does not deepen the stack.
  void markTypeinfo(Typeinfo *ti) {
    if (seen_.insert(ti).second) {
      ti->treferenced = true;
      typeinfos_.push_back(ti);
    }
  }

  void markCompinfo(Compinfo *ci) {
    if (seen_.insert(ci).second) {
      ci->creferenced = true;
      compinfos_.push_back(ci);
    }
  }

  // Enums are walked at once instead of being queued. The enum enters seen_ before its items are
  // read, so an item value that casts to the same enum returns immediately.
  void markEnum(Enuminfo *e) {
    if (!seen_.insert(e).second) return;
    e->ereferenced = true;
    markAttributes(e->eattr);
    // Item values may name types (casts, sizeof) that must stay defined.
    for (const EnumItem &item : e->eitems)
      if (item.value) markExp(item.value);
  }

  // The first use of a name queues all globals that carry it, and later uses stop at the set
  // lookup. A name without a global is still recorded, which does no more than make nameMarked
  // true for it.
  void markName(std::string_view name) {
    if (!markedNames_.insert(name).second) return;
    auto it = byName_.find(name);
    if (it != byName_.end()) pending_.insert(pending_.end(), it->second.begin(), it->second.end());
  }

  // Each step can refill any of the three lists, so the tests start again from pending_ after
  // every item and the loop ends only when all are empty. Items are popped before they are visited
  // because the visit may push to the same vector. The order does not affect the result, as marks
  // are only ever added.
  void drain() {
    for (;;) {
      if (!pending_.empty()) {
        Global *g = pending_.back();
        pending_.pop_back();
        visitGlobal(g);
      } else if (!typeinfos_.empty()) {
        Typeinfo *ti = typeinfos_.back();
        typeinfos_.pop_back();
        markType(ti->ttype);
      } else if (!compinfos_.empty()) {
        Compinfo *ci = compinfos_.back();
        compinfos_.pop_back();
        for (const Fieldinfo *f : ci->cfields) {
          markType(f->ftype);
          markAttributes(f->fattr);
        }
        markAttributes(ci->cattr);
      } else {
        return;
      }
    }
  }

  // markName below queues every global of this name, including `g` itself on a first visit, so the
  // visited check is what ends the loop. Visiting a definition of `f` queues its prototype and `f`
  // again; the second `f` returns here.
  void visitGlobal(Global *g) {
    if (!visitedGlobals_.insert(g).second) return;
    switch (g->kind) {
    case Global::GType:
      markTypeinfo(g->typeinfo);
      return;
    case Global::GCompTag:
    case Global::GCompTagDecl:
      markCompinfo(g->compinfo);
      return;
    case Global::GEnumTag:
    case Global::GEnumTagDecl:
      markEnum(g->enuminfo);
      return;
    case Global::GVar:
    case Global::GVarDecl:
      g->varinfo->vreferenced = true;
      markName(g->varinfo->vname);
      markVarDecl(g->varinfo);
      if (g->kind == Global::GVar && g->init) markInit(g->init);
      return;
    case Global::GFun:
      g->fundec->svar->vreferenced = true;
      markName(g->fundec->svar->vname);
      markFunction(g->fundec, g->loc);
      return;
    default:
      return;
    }
  }
};

// ------------------------------------------------------------ removal

// The one plain label a statement may keep: its first source label, else
// its first CIL label.
const Label *labelToKeep(const Stmt *s) {
  const Label *firstCil = nullptr;
  // A source label wins even when a CIL label comes before it, so the whole list may have to be
  // read.
  for (const Label &l : s->labels) {
    if (l.kind != Label::Named) continue;
    if (l.fromSource) return &l;
    if (!firstCil) firstCil = &l;
  }
  return firstCil;
}

// Every statement of the body, in no particular order.
std::vector<Stmt *> allStatements(Block *body) {
  std::vector<Stmt *> stmts;
  std::vector<Block *> blocks{body};
  while (!blocks.empty()) {
    Block *b = blocks.back();
    blocks.pop_back();
    for (Stmt *s : b->bstmts) {
      stmts.push_back(s);
      if (s->body) blocks.push_back(s->body);
      if (s->elseBlock) blocks.push_back(s->elseBlock);
    }
  }
  return stmts;
}

// Works in two passes, since a goto may jump backward or forward: all targets must be known before
// any label is dropped.
void removeUnusedLabels(Fundec *f) {
  std::vector<Stmt *> stmts = allStatements(f->sbody);
  std::unordered_set<const Stmt *> targets;
  for (const Stmt *s : stmts) {
    if (s->kind != Stmt::Goto) continue;
    currentLoc = s->loc;
    // A target with only case or default labels counts as having none, as a goto needs a name. bug
    // raises, so a null target never gets into the set.
    if (!s->target || !labelToKeep(s->target))
      bug("rmtmps: destination of statement does not have labels");
    targets.insert(s->target);
  }
  for (Stmt *s : stmts) {
    if (s->labels.empty()) continue;
    std::vector<Label> kept;
    // Membership in `targets` means the check above found a label, so labelToKeep is not null.
    // With labels L1 (CIL), out (source) and case 3, a target keeps out and case 3, while any
    // other statement keeps only case 3.
    if (targets.count(s)) kept.push_back(*labelToKeep(s));
    for (const Label &l : s->labels)
      if (l.kind != Label::Named) kept.push_back(l);
    s->labels = std::move(kept);
  }
}

// Any mention counts as a use, even a plain assignment such as `tmp = 1`. Only the list of locals
// is filtered; sformals is left alone, as it is part of the function's signature.
void removeUnusedLocals(Fundec *f) {
  std::erase_if(f->slocals, [](const Varinfo *v) { return !v->vreferenced; });
}

bool isKept(const Global *g, const Marker &marker) {
  switch (g->kind) {
  case Global::GType:
    return g->typeinfo->treferenced;
  case Global::GCompTag:
  case Global::GCompTagDecl:
    return g->compinfo->creferenced;
  case Global::GEnumTag:
  case Global::GEnumTagDecl:
    return g->enuminfo->ereferenced;
  case Global::GVar:
  case Global::GVarDecl:
  case Global::GFun:
    return marker.nameMarked(globalName(g));
  case Global::GAsm:
  case Global::GPragma:
  case Global::GText:
    break;
  }
  return true;
}

} // namespace

bool isExportedRoot(const Global *g) {
  if (g->kind == Global::GVar) return g->varinfo->vstorage != Storage::Static;
  if (g->kind == Global::GFun) {
    const Varinfo *v = g->fundec->svar;
    // Extern is tested on its own so that an `extern inline` function is a root, while a plain
    // `inline` one stays only if something uses it.
    return hasExportingAttribute(v) || v->vstorage == Storage::Extern ||
           (v->vstorage != Storage::Static && !v->vinline);
  }
  return false;
}

bool isCompleteProgramRoot(const Global *g) {
  if (g->kind != Global::GFun) return false;
  const Varinfo *v = g->fundec->svar;
  return (v->vname == "main" && v->vstorage != Storage::Static) || hasExportingAttribute(v);
}

void removeUnusedTemps(File &file, const RootPredicate &isRoot) {
  if (keepUnused || Trace::traceActive("disableTmpRemoval")) {
    Trace::trace("disableTmpRemoval", "temp removal disabled\n");
    return;
  }
  if (Trace::traceActive("printCilTree")) dumpFile(stdout, file);

  PragmaRoots pragmaRoots = collectPragmaRoots(file);
  clearMarks(file);

  Marker marker(*file.arena, file);
  for (Global *g : file.globals)
    if (isRoot(g) || pragmaRoots.covers(g)) marker.markGlobal(g);
  // The init function is never removed, so what it uses stays too.
  if (file.globinit) {
    // This temporary wrapper lets the init function be walked like any other. markGlobal drains
    // before it returns, so no work list still points to the wrapper when it goes out of scope.
    Global initGlobal{};
    initGlobal.kind = Global::GFun;
    initGlobal.fundec = file.globinit;
    marker.markGlobal(&initGlobal);
  }

  std::vector<Global *> kept;
  kept.reserve(file.globals.size());
  // Walking in file order keeps the survivors in their old relative order, which C needs for
  // declarations before uses.
  for (Global *g : file.globals) {
    if (!isKept(g, marker)) continue;
    if (g->kind == Global::GFun) {
      removeUnusedLocals(g->fundec);
      removeUnusedLabels(g->fundec);
    }
    kept.push_back(g);
  }
  // Replaced only after the loop, so if removeUnusedLabels raises, the list of globals is still
  // whole, though functions handled earlier have already been trimmed.
  file.globals = std::move(kept);
}

} // namespace Rmtmps
