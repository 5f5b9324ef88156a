#include "globinit/globinit.h"

#include "cil/cil.h"
#include "cil/errormsg.h"
#include "cil/settings.h"
#include "globinit/writable_type.h"
#include "passes/check.h"

#include <vector>

namespace Globinit {

namespace {

// The state of one run of doFile over one file.
struct Run {
  cil::File &file;
  cil::Arena &arena;
  // The extraction switch, changed by the drune pragmas.
  bool enabled = true;
  bool extractedAny = false;
  // Every assignment generated so far, in generation order; null until the
  // first one. It joins the init function's body when the walk is over.
  cil::Stmt *assignments = nullptr;
};

bool containsPointer(const cil::Type *t) {
  return cil::existsType(
      [](const cil::Type *inner) {
        return inner->kind == cil::Type::TPtr ? cil::ExistsAction::Yes : cil::ExistsAction::Maybe;
      },
      t);
}

// Appends to `acc` one assignment of v at base+off per leaf of `init`, depth
// first, entries in list order. The type is carried along for the fold only.
void initone(cil::Arena &arena, cil::Varinfo *v, const cil::Offset *base, const cil::Offset *off,
             const cil::Init *init, const cil::Type * /*type*/,
             std::vector<const cil::Instr *> &acc) {
  const cil::Offset *path = cil::addOffset(arena, off, base);
  if (init->kind == cil::Init::SingleInit) {
    const cil::Lval *target = cil::mkLval(arena, cil::Lval::Var, v, nullptr, path);
    acc.push_back(cil::mkSet(arena, target, init->exp, cil::locUnknown));
    return;
  }
  cil::foldLeftCompound(
      init->type, init,
      [&](const cil::Offset *entryOff, const cil::Init *entryInit, const cil::Type *entryType) {
        initone(arena, v, path, entryOff, entryInit, entryType, acc);
      });
}

// Recognises `#pragma drune(off)` and `#pragma drune(on)` exactly.
void applyDrunePragma(Run &run, const cil::Attribute &pragma) {
  if (pragma.name != "drune" || pragma.params.size() != 1) return;
  const cil::AttrParam *arg = pragma.params[0];
  if (arg->kind != cil::AttrParam::ACons || !arg->params.empty()) return;
  if (arg->text == "off")
    run.enabled = false;
  else if (arg->text == "on")
    run.enabled = true;
}

cil::Global *doGlobal(Run &run, cil::Global *g) {
  switch (g->kind) {
  case cil::Global::GVar: {
    if (g->init == nullptr || !run.enabled || !containsPointer(g->varinfo->vtype)) return g;
    cil::getGlobInit(run.file);
    run.extractedAny = true;
    if (run.assignments == nullptr) run.assignments = cil::mkStmt(run.arena, cil::Stmt::Instr);
    initone(run.arena, g->varinfo, cil::noOffset(), cil::noOffset(), g->init, g->varinfo->vtype,
            run.assignments->instrs);
    // The init function assigns the variable, so it may no longer be const.
    g->varinfo->vtype = writableType(run.arena, g->varinfo->vtype);
    cil::Global *extracted = cil::mkGlobal(run.arena, cil::Global::GVar, g->loc);
    extracted->varinfo = g->varinfo;
    return extracted;
  }
  case cil::Global::GPragma:
    applyDrunePragma(run, g->pragma);
    return g;
  default:
    return g;
  }
}

// The init function's body gets the generated assignments after what it held,
// runs of instruction statements merged into one.
void appendToInitFunction(Run &run) {
  if (!run.extractedAny) return;
  cil::Fundec *init = run.file.globinit;
  if (init->sbody == nullptr) init->sbody = cil::mkBlock(run.arena, {});
  std::vector<cil::Stmt *> body = std::move(init->sbody->bstmts);
  if (run.assignments != nullptr && !run.assignments->instrs.empty())
    body.push_back(run.assignments);
  init->sbody->bstmts = cil::compactStmts(std::move(body));
}

} // namespace

std::unique_ptr<cil::File> doFile(cil::File &f) {
  Run run{f, *f.arena};
  std::vector<cil::Global *> globals;
  globals.reserve(f.globals.size());
  // Strictly in order: a pragma switches the extraction for what follows it.
  for (cil::Global *g : f.globals)
    globals.push_back(doGlobal(run, g));
  appendToInitFunction(run);

  auto result = std::make_unique<cil::File>();
  result->fileName = f.fileName;
  result->globals = std::move(globals);
  result->globinit = f.globinit;
  result->globinitcalled = f.globinitcalled;
  result->arena = f.arena;
  result->keptArenas = f.keptArenas;

  if (cil::doCheck) {
    Errormsg::log("Checking after globinit\n");
    Check::checkFile({}, *result);
  }
  insertGlobInit(*result);
  return result;
}

} // namespace Globinit
