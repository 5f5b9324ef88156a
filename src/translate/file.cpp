// The file and its globals: doFile, doGlobal, transGlobal and transFun, and
// the module's entry.

#include "translate/cil_to_ast.h"

#include "cil/cil.h"
#include "cil/settings.h"
#include "passes/cfg.h"
#include "translate/detail_recorder.h"

namespace CilToAst {

namespace {

// Compacts every block of a body before any of it is translated. Joining
// instructions into a statement after a goto has taken it as its target
// would leave the goto with a Stmt that lacks the joined instructions and
// that no block holds.
void compactBody(cil::Block &body) {
  std::vector<cil::Block *> pending{&body};
  while (!pending.empty()) {
    cil::Block *b = pending.back();
    pending.pop_back();
    b->bstmts = cil::compactStmts(b->bstmts);
    for (cil::Stmt *s : b->bstmts) {
      if (s->body) pending.push_back(s->body);
      if (s->elseBlock) pending.push_back(s->elseBlock);
    }
  }
}

// Where prepareCFG puts its nodes when a function is translated outside
// doFile: they become part of the program, so they live as long as it may.
cil::Arena &programNodesOutsideAFile() {
  static cil::Arena arena;
  return arena;
}

} // namespace

// Marks the statements of the current body as settled for the extent of
// its translation, however it ends.
class Translator::StatementsSettled {
public:
  explicit StatementsSettled(Translator &t) : t_(t) { t_.statementsSettled_ = true; }
  ~StatementsSettled() { t_.statementsSettled_ = false; }
  StatementsSettled(const StatementsSettled &) = delete;
  StatementsSettled &operator=(const StatementsSettled &) = delete;

private:
  Translator &t_;
};

// Empties the local name table however the function's translation ends.
class Translator::LocalScope {
public:
  explicit LocalScope(Translator &t) : t_(t) {}
  ~LocalScope() { t_.localVars_.clear(); }
  LocalScope(const LocalScope &) = delete;
  LocalScope &operator=(const LocalScope &) = delete;

private:
  Translator &t_;
};

// Hands the recorder to the translator, and makes it hear the reports, for
// the extent of one file's translation.
class Translator::RecorderInPlace {
public:
  RecorderInPlace(Translator &t, DetailRecorder *recorder) : t_(t) {
    t_.detail_ = recorder;
    if (recorder) Errormsg::reportObserver = recorder;
  }
  ~RecorderInPlace() {
    if (t_.detail_) Errormsg::reportObserver = nullptr;
    t_.detail_ = nullptr;
  }
  RecorderInPlace(const RecorderInPlace &) = delete;
  RecorderInPlace &operator=(const RecorderInPlace &) = delete;

private:
  Translator &t_;
};

Translated Translator::doFile(cil::File &file,
                              const std::function<void(const Ast::Module &)> &afterEachGlobal,
                              DetailRecorder *recorder) {
  Ast::Module &module = beginModule();
  fileArena_ = file.arena.get();
  RecorderInPlace recording(*this, recorder);
  trace("Transforming file\n");
  // The init function comes last, after every global.
  cil::iterGlobals(file, [&](cil::Global *g) {
    doGlobal(g);
    if (afterEachGlobal) afterEachGlobal(module);
  });
  trace("Finished transforming file\n");
  return {file, module};
}

void Translator::doGlobal(cil::Global *g) {
  if (detail_) detail_->beginGlobal();
  try {
    switch (g->kind) {
    case cil::Global::GVarDecl:
      transGlobal(g->varinfo, true, g->loc);
      if (detail_ && g->varinfo->bodyGivenUp) detail_->bodyGivenUp(g, *g->varinfo->bodyGivenUp);
      break;
    case cil::Global::GVar:
      // The initialiser is not translated.
      transGlobal(g->varinfo, false, g->loc);
      break;
    case cil::Global::GFun:
      transFun(g->fundec, g->loc);
      break;
    default:
      break;
    }
  } catch (...) {
    // Reported by the steps that failed; the next global goes on.
    Errormsg::hadErrors = true;
    if (detail_) detail_->gaveUp(g);
  }
}

const Ast::Var *Translator::transGlobal(cil::Varinfo *v, bool isDecl, const cil::Location &loc) {
  cil::currentLoc = loc;
  if (tracing())
    trace(std::string(isDecl ? "Transforming GVarDecl(" : "Transforming GVar(") + v->vname +
          ") at " + cil::d_loc(loc) + "\n");
  const Ast::Var *var = transVarinfo(true, false, v);
  if (detail_) detail_->var(var, v);
  return var;
}

Ast::Fun *Translator::transFun(cil::Fundec *d, const cil::Location &loc) {
  if (tracing()) trace("Transforming GFun(" + d->svar->vname + ") at " + cil::d_loc(loc) + "\n");
  setCurrentFunction(d);
  cil::currentLoc = loc;
  // Decided before anything of the function is translated.
  const bool isEntryPoint = d->svar->vname == cil::entryPointName;
  const Ast::Var *var = transVarinfo(true, true, d->svar);
  Ast::Fun *fun = currentModule_->funs.append(Ast::make_fun(var->name));
  if (detail_) {
    detail_->var(var, d->svar);
    detail_->fun(fun, d, loc);
  }

  LocalScope locals(*this);
  cil::prepareCFG(fileArena_ ? *fileArena_ : programNodesOutsideAFile(), d);
  for (const cil::Varinfo *p : d->sformals) {
    fun->formals.push_back(transVarinfo(false, false, p));
    if (detail_) detail_->var(fun->formals.back(), p);
  }
  // slocals as prepareCFG left it.
  for (const cil::Varinfo *x : d->slocals) {
    fun->locals.push_back(transVarinfo(false, false, x));
    if (detail_) detail_->var(fun->locals.back(), x);
  }
  compactBody(*d->sbody);
  {
    StatementsSettled settled(*this);
    fun->entry = transBlock(*d->sbody);
  }
  if (isEntryPoint) currentModule_->entry = fun->entry;
  return fun;
}

} // namespace CilToAst
