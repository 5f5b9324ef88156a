/*
 * Rebuilds the global list with a declaration of the init function ahead of each entry-point
 * definition, while the call itself is added to that definition's body in place. The new list
 * replaces the file's own only after the loop has finished reading the old one. The globinitcalled
 * flag records the insertion on the file.
 */
#include "globinit/globinit.h"

#include "cil/cil.h"
#include "cil/errormsg.h"
#include "cil/settings.h"

#include <vector>

namespace Globinit {

namespace {

// `init();` in front of the function's body, merged with the instructions
// that already start it.
void callFirst(cil::Arena &arena, cil::Fundec *entry, cil::Varinfo *initFunction) {
  const cil::Instr *call = cil::mkCall(
      arena, nullptr, cil::mkLvalExp(arena, cil::var(arena, initFunction)), {}, cil::locUnknown);
  cil::Stmt *callStmt = cil::mkStmt(arena, cil::Stmt::Instr);
  callStmt->instrs.push_back(call);
  if (entry->sbody == nullptr) entry->sbody = cil::mkBlock(arena, {});
  std::vector<cil::Stmt *> body;
  body.reserve(entry->sbody->bstmts.size() + 1);
  body.push_back(callStmt);
  body.insert(body.end(), entry->sbody->bstmts.begin(), entry->sbody->bstmts.end());
  entry->sbody->bstmts = cil::compactStmts(std::move(body));
}

} // namespace

void insertGlobInit(cil::File &f) {
  // Tested once, before the loop, so setting the flag at the first match does not keep later
  // definitions from getting the call.
  if (f.globinit == nullptr || f.globinitcalled) return;
  cil::Varinfo *initFunction = f.globinit->svar;
  cil::Arena &arena = *f.arena;
  std::vector<cil::Global *> globals;
  globals.reserve(f.globals.size() + 1);
  bool inserted = false;
  for (cil::Global *g : f.globals) {
    if (g->kind == cil::Global::GFun && g->fundec->svar->vname == cil::entryPointName) {
      cil::Global *decl = cil::mkGlobal(arena, cil::Global::GVarDecl, g->loc);
      decl->varinfo = initFunction;
      globals.push_back(decl);
      callFirst(arena, g->fundec, initFunction);
      inserted = true;
      if (Errormsg::verboseFlag) Errormsg::log("Inserted the globinit\n");
      f.globinitcalled = true;
    }
    globals.push_back(g);
  }
  // The flag stays false on this path and the list keeps its old contents, so a later call
  // searches again.
  if (!inserted)
    Errormsg::warn("Cannot find " + cil::entryPointName + " to add global initializer " +
                   initFunction->vname);
  f.globals = std::move(globals);
}

} // namespace Globinit
