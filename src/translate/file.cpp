// The file and its globals: doFile, doGlobal, transGlobal and transFun, and
// the module's entry.

#include "translate/state.h"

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

// Marks the statements of the current body as settled for the extent of
// its translation, however it ends.
class StatementsSettled {
public:
  StatementsSettled() { state().statementsSettled = true; }
  ~StatementsSettled() { state().statementsSettled = false; }
  StatementsSettled(const StatementsSettled &) = delete;
  StatementsSettled &operator=(const StatementsSettled &) = delete;
};

// Where prepareCFG puts its nodes when a function is translated outside
// doFile: they become part of the program, so they live as long as it may.
cil::Arena &programNodesOutsideAFile() {
  static cil::Arena arena;
  return arena;
}

// Empties the local name table however the function's translation ends.
class LocalScope {
public:
  LocalScope() = default;
  ~LocalScope() { state().localVars.clear(); }
  LocalScope(const LocalScope &) = delete;
  LocalScope &operator=(const LocalScope &) = delete;
};

// Hands the recorder to the translator, and makes it hear the reports, for
// the extent of one file's translation.
class RecorderInPlace {
public:
  explicit RecorderInPlace(DetailRecorder *recorder) {
    state().detail = recorder;
    if (recorder) Errormsg::reportObserver = recorder;
  }
  ~RecorderInPlace() {
    if (state().detail) Errormsg::reportObserver = nullptr;
    state().detail = nullptr;
  }
  RecorderInPlace(const RecorderInPlace &) = delete;
  RecorderInPlace &operator=(const RecorderInPlace &) = delete;
};

} // namespace

Translated doFile(cil::File &file, const std::function<void(const Ast::Module &)> &afterEachGlobal,
                  DetailRecorder *recorder) {
  Ast::Module &module = beginModule();
  state().fileArena = file.arena.get();
  RecorderInPlace recording(recorder);
  trace("Transforming file\n");
  // The init function comes last, after every global.
  cil::iterGlobals(file, [&](cil::Global *g) {
    doGlobal(g);
    if (afterEachGlobal) afterEachGlobal(module);
  });
  trace("Finished transforming file\n");
  return {file, module};
}

void doGlobal(cil::Global *g) {
  if (DetailRecorder *rec = detail()) rec->beginGlobal();
  try {
    switch (g->kind) {
    case cil::Global::GVarDecl:
      transGlobal(g->varinfo, true, g->loc);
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
    if (DetailRecorder *rec = detail()) rec->gaveUp(g);
  }
}

const Ast::Var *transGlobal(cil::Varinfo *v, bool isDecl, const cil::Location &loc) {
  cil::currentLoc = loc;
  if (tracing())
    trace(std::string(isDecl ? "Transforming GVarDecl(" : "Transforming GVar(") + v->vname +
          ") at " + cil::d_loc(loc) + "\n");
  const Ast::Var *var = transVarinfo(true, false, v);
  if (DetailRecorder *rec = detail()) rec->var(var, v);
  return var;
}

Ast::Fun *transFun(cil::Fundec *d, const cil::Location &loc) {
  TranslationState &st = state();
  if (tracing()) trace("Transforming GFun(" + d->svar->vname + ") at " + cil::d_loc(loc) + "\n");
  setCurrentFunction(d);
  cil::currentLoc = loc;
  // Decided before anything of the function is translated.
  const bool isEntryPoint = d->svar->vname == cil::entryPointName;
  const Ast::Var *var = transVarinfo(true, true, d->svar);
  Ast::Fun *fun = st.currentModule->funs.append(Ast::make_fun(var->name));
  if (DetailRecorder *rec = detail()) {
    rec->var(var, d->svar);
    rec->fun(fun, d, loc);
  }

  LocalScope locals;
  cil::prepareCFG(st.fileArena ? *st.fileArena : programNodesOutsideAFile(), d);
  for (const cil::Varinfo *p : d->sformals) {
    fun->formals.push_back(transVarinfo(false, false, p));
    if (DetailRecorder *rec = detail()) rec->var(fun->formals.back(), p);
  }
  // slocals as prepareCFG left it.
  for (const cil::Varinfo *x : d->slocals) {
    fun->locals.push_back(transVarinfo(false, false, x));
    if (DetailRecorder *rec = detail()) rec->var(fun->locals.back(), x);
  }
  compactBody(*d->sbody);
  {
    StatementsSettled settled;
    fun->entry = transBlock(*d->sbody);
  }
  if (isEntryPoint) st.currentModule->entry = fun->entry;
  return fun;
}

} // namespace CilToAst
