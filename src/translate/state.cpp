// The translator's state, names of variables, transVarinfo, the value hashes
// of the memo tables, the verbose trace and the printed form of failures.

#include "translate/cil_to_ast.h"

#include "cil/cil.h"
#include "cil/suffixed_names.h"
#include "facts/fact_names.h"

#include <deque>
#include <functional>
#include <string_view>

namespace CilToAst {

namespace {

// Stands for the current function before the first function definition.
cil::Fundec &placeholderFunction() {
  static cil::Varinfo svar = [] {
    cil::Varinfo v;
    v.vname = "@dummy";
    return v;
  }();
  static cil::Fundec dummy = [] {
    cil::Fundec d;
    d.svar = &svar;
    return d;
  }();
  return dummy;
}

// Modules live until the process ends: the writer reads them after the
// translation, and a deque never moves its elements.
std::deque<Ast::Module> &modules() {
  static std::deque<Ast::Module> all;
  return all;
}

std::size_t mix(std::size_t h) {
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return h;
}

std::size_t combine(std::size_t seed, std::size_t value) {
  return mix(seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)));
}

std::size_t textHash(std::string_view text) {
  return std::hash<std::string_view>{}(text);
}

std::size_t identityHash(const void *node);

// A type by its constructor and what names it, two levels down: casts of one
// value to many types (more of them in merged programs) would otherwise
// share one hash.
std::size_t typeHeadHash(const cil::Type *t, int depth = 2) {
  std::size_t h = combine(0x7e, t->kind);
  switch (t->kind) {
  case cil::Type::TInt:
    return combine(h, static_cast<std::size_t>(t->ikind));
  case cil::Type::TFloat:
    return combine(h, static_cast<std::size_t>(t->fkind));
  case cil::Type::TNamed:
    return combine(h, identityHash(t->typeinfo));
  case cil::Type::TComp:
    return combine(h, identityHash(t->compinfo));
  case cil::Type::TEnum:
    return combine(h, identityHash(t->enuminfo));
  case cil::Type::TPtr:
  case cil::Type::TArray:
    return depth > 1 ? combine(h, typeHeadHash(t->base, depth - 1)) : h;
  default:
    return h;
  }
}

// Only components that value equality compares enter a hash; types enter by
// their heads only, and floating values not at all (they merely make equal
// hashes likelier).
std::size_t computeExpHash(ValueHashes &hashes, const cil::Exp *e) {
  std::size_t h = combine(0x51, e->kind);
  switch (e->kind) {
  case cil::Exp::Const: {
    const cil::Constant &c = e->constant;
    h = combine(h, c.kind);
    if (c.kind == cil::Constant::CInt64 || c.kind == cil::Constant::CChr)
      h = combine(h, static_cast<std::size_t>(c.intValue));
    else if (c.kind == cil::Constant::CStr && c.text)
      h = combine(h, textHash(*c.text));
    return h;
  }
  case cil::Exp::Lval:
  case cil::Exp::AddrOf:
  case cil::Exp::StartOf:
    return combine(h, hashes.lval(e->lval));
  case cil::Exp::SizeOf:
  case cil::Exp::AlignOf:
    return combine(h, typeHeadHash(e->type));
  case cil::Exp::SizeOfStr:
    return combine(h, textHash(e->str()));
  case cil::Exp::CastE:
    h = combine(h, typeHeadHash(e->type));
    [[fallthrough]];
  case cil::Exp::SizeOfE:
  case cil::Exp::AlignOfE:
    return combine(h, hashes.exp(e->e1));
  case cil::Exp::UnOp:
    return combine(combine(h, static_cast<std::size_t>(e->unop)), hashes.exp(e->e1));
  case cil::Exp::BinOp:
    h = combine(h, static_cast<std::size_t>(e->binop));
    h = combine(h, hashes.exp(e->e1));
    return combine(h, hashes.exp(e->e2));
  }
  return h;
}

std::size_t identityHash(const void *node) {
  return std::hash<const void *>{}(node) >> 4;
}

std::size_t computeLvalHash(ValueHashes &hashes, const cil::Lval *lv) {
  std::size_t h = combine(0x1a, lv->host);
  // Variables and fields are equal only when they are the same descriptor,
  // so their addresses hash them: hashing names would put every use of a
  // common local name (one per function) into one long probe chain.
  h = combine(h, lv->host == cil::Lval::Var ? identityHash(lv->var) : hashes.exp(lv->mem));
  for (const cil::Offset *o = lv->offset; o && o->kind != cil::Offset::NoOffset; o = o->next) {
    h = combine(h, o->kind);
    h = combine(h, o->kind == cil::Offset::Field ? identityHash(o->field) : hashes.exp(o->index));
  }
  return h;
}

// Nodes whose hash takes a few steps: computing it again costs less than a
// lookup, and leaving them out keeps the cache a fraction of the program's
// size (most nodes are variables, constants and casts of them).
bool isSmallLval(const cil::Lval *lv) {
  return lv->host == cil::Lval::Var && (lv->offset->kind == cil::Offset::NoOffset ||
                                        (lv->offset->kind == cil::Offset::Field &&
                                         lv->offset->next->kind == cil::Offset::NoOffset));
}

bool isLeafExp(const cil::Exp *e) {
  switch (e->kind) {
  case cil::Exp::Const:
    return e->constant.kind != cil::Constant::CStr;
  case cil::Exp::SizeOf:
  case cil::Exp::AlignOf:
    return true;
  case cil::Exp::Lval:
  case cil::Exp::AddrOf:
  case cil::Exp::StartOf:
    return isSmallLval(e->lval);
  default:
    return false;
  }
}

bool isSmallExp(const cil::Exp *e) {
  switch (e->kind) {
  case cil::Exp::SizeOfE:
  case cil::Exp::AlignOfE:
  case cil::Exp::CastE:
  case cil::Exp::UnOp:
    return isLeafExp(e->e1);
  case cil::Exp::BinOp:
    return isLeafExp(e->e1) && isLeafExp(e->e2);
  default:
    return isLeafExp(e);
  }
}

} // namespace

// ------------------------------------------------------------ value hashes

std::size_t ValueHashes::exp(const cil::Exp *e) {
  if (isSmallExp(e)) return computeExpHash(*this, e);
  std::size_t h;
  if (cache_.find(e, h)) return h;
  h = computeExpHash(*this, e);
  cache_.insert(e, h);
  return h;
}

std::size_t ValueHashes::lval(const cil::Lval *lv) {
  if (isSmallLval(lv)) return computeLvalHash(*this, lv);
  std::size_t h;
  if (cache_.find(lv, h)) return h;
  h = computeLvalHash(*this, lv);
  cache_.insert(lv, h);
  return h;
}

namespace {

// The variable of an lvalue `v...` or `(*v)...`, or null.
const cil::Varinfo *lvalVar(const cil::Lval *lv) {
  if (lv->host == cil::Lval::Var) return lv->var;
  const cil::Exp *mem = lv->mem;
  if (mem->kind == cil::Exp::CastE) mem = mem->e1;
  return mem->kind == cil::Exp::Lval && mem->lval->host == cil::Lval::Var ? mem->lval->var
                                                                          : nullptr;
}

// The same for an expression that is such an lvalue or its address.
const cil::Varinfo *expVar(const cil::Exp *e) {
  if (e->kind == cil::Exp::CastE) e = e->e1;
  switch (e->kind) {
  case cil::Exp::Lval:
  case cil::Exp::AddrOf:
  case cil::Exp::StartOf:
    return lvalVar(e->lval);
  default:
    return nullptr;
  }
}

// A variable that the value equality of the instruction compares: what it
// writes, else its first argument, else what it calls.
const cil::Varinfo *instrVar(const cil::Instr *i) {
  if (i->kind == cil::Instr::Asm) return nullptr;
  if (i->lval)
    if (const cil::Varinfo *v = lvalVar(i->lval)) return v;
  if (i->kind == cil::Instr::Call && !i->args.empty())
    if (const cil::Varinfo *v = expVar(i->args.front())) return v;
  return expVar(i->exp);
}

// The statement itself, without its blocks.
std::size_t shallowStmtHash(ValueHashes &hashes, const cil::Stmt *s) {
  std::size_t h = combine(0x57, s->kind);
  h = combine(h, s->labels.size());
  if (!s->labels.empty() && s->labels.front().kind == cil::Label::Named)
    h = combine(h, textHash(s->labels.front().name));
  switch (s->kind) {
  case cil::Stmt::Instr:
    h = combine(h, s->instrs.size());
    if (!s->instrs.empty()) {
      const cil::Instr *first = s->instrs.front();
      h = combine(h, first->kind);
      h = combine(h, static_cast<std::size_t>(first->loc.line));
      h = combine(h, static_cast<std::size_t>(first->loc.byte));
      // A variable the instruction writes or calls with: copies of one
      // source (the same code in several merged files) share locations.
      if (const cil::Varinfo *v = instrVar(first)) h = combine(h, identityHash(v));
    }
    return h; // no location of its own
  case cil::Stmt::Block:
    return h;
  case cil::Stmt::Goto:
    h = combine(h, std::hash<const void *>{}(s->target));
    break;
  case cil::Stmt::Return:
  case cil::Stmt::If:
  case cil::Stmt::Switch:
    if (s->exp) h = combine(h, hashes.exp(s->exp));
    break;
  default:
    break;
  }
  h = combine(h, static_cast<std::size_t>(s->loc.line));
  return combine(h, static_cast<std::size_t>(s->loc.byte));
}

// A block by its length and its first and last statements: enough to tell
// apart the blocks that prepareCFG makes around loops (their last statement
// carries the loop's own break label).
std::size_t blockHash(ValueHashes &hashes, std::size_t h, const cil::Block *b) {
  if (!b) return h;
  h = combine(h, b->bstmts.size());
  if (b->bstmts.empty()) return h;
  h = combine(h, shallowStmtHash(hashes, b->bstmts.front()));
  return combine(h, shallowStmtHash(hashes, b->bstmts.back()));
}

} // namespace

std::size_t ValueHashes::stmt(const cil::Stmt *s) {
  std::size_t h = shallowStmtHash(*this, s);
  switch (s->kind) {
  case cil::Stmt::If:
    h = blockHash(*this, h, s->elseBlock);
    [[fallthrough]];
  case cil::Stmt::Block:
  case cil::Stmt::Loop:
  case cil::Stmt::Switch:
    return blockHash(*this, h, s->body);
  default:
    return h;
  }
}

// ------------------------------------------------------------ state

Translator::Translator()
    : currentModule_(&Ast::dummy_module()), currentFunction_(&placeholderFunction()) {
  globalVars_.reserve(511);
  localVars_.reserve(113);
}

Ast::Module &Translator::beginModule() {
  currentModule_ = &modules().emplace_back(Ast::make_module());
  globalVars_.clear();
  localVars_.clear();
  localFactNames_.clear();
  localNameSuffixes_.clear();
  stmtMemo_.clear();
  exprMemo_.clear();
  lvalMemo_.clear();
  stmtsUnderWay_.clear();
  landingsUnderWay_.clear();
  landings_.clear();
  gotoTargetsUnderWay_.clear();
  stmtSpans_.clear();
  spansOf_ = nullptr;
  hashes_.clear();
  // The memo keys built by the translator go with the tables that held them.
  scratch_ = std::make_unique<cil::Arena>();
  fileArena_ = nullptr;
  return *currentModule_;
}

// ------------------------------------------------------------ names

std::string Translator::varName(bool isGlobal, const cil::Varinfo *v) const {
  if (!isGlobal) return Ast::localVarName(currentFunctionName(), v->vname);
  if (cil::unrollType(v->vtype)->kind == cil::Type::TFun) return Ast::functionVarName(v->vname);
  return Ast::globalVarName(v->vname);
}

// Function and variable names joined by "_" can meet (`f` with `g_h`, `f_g`
// with `h`): a later variable whose name is taken gets a "___N" suffix.
std::string Translator::uniqueLocalName(std::string name, const cil::Varinfo *v) {
  auto [owner, fresh] = localFactNames_.try_emplace(name, v);
  if (fresh || owner->second == v) return name;
  long long &next = localNameSuffixes_[name];
  for (;;) {
    std::string candidate = cil::withSuffix(name, next++);
    auto [it, free] = localFactNames_.try_emplace(candidate, v);
    if (free || it->second == v) return candidate;
  }
}

const Ast::Var *Translator::transVarinfo(bool isGlobal, bool isFunction, const cil::Varinfo *v) {
  std::string name = varName(isGlobal, v);
  if (!isGlobal) name = uniqueLocalName(std::move(name), v);
  const Ast::Var *var =
      currentModule_->vars.append(Ast::make_var(std::move(name), isGlobal, isFunction));
  // A later binding of a name hides the earlier ones.
  (isGlobal ? globalVars_ : localVars_)[v->vname] = var;
  return var;
}

// ------------------------------------------------------------ reports and trace

std::string currentFailureName() {
  try {
    throw;
  } catch (const std::exception &failure) {
    return failure.what();
  } catch (...) {
    return "unknown exception";
  }
}

void trace(const std::string &message) {
  if (tracing()) Errormsg::log(message);
}

} // namespace CilToAst
