/*
 * Takes the built-in's name out of a conflicting-types error, and clears the built-in mark on such
 * names in a preprocessor's identifier table, which must happen before the parse that should see
 * them as ordinary.
 */
#include "frontc/builtin_redeclarations.h"

#include <clang/AST/DeclarationName.h>
#include <clang/Basic/DiagnosticSema.h>
#include <clang/Basic/IdentifierTable.h>

namespace Frontc {

std::string conflictingBuiltin(const clang::Diagnostic &info) {
  if (info.getID() != clang::diag::err_conflicting_types || info.getNumArgs() < 1 ||
      info.getArgKind(0) != clang::DiagnosticsEngine::ak_declarationname)
    return {};
  auto name = clang::DeclarationName::getFromOpaqueInteger(info.getRawArg(0));
  const clang::IdentifierInfo *id = name.getAsIdentifierInfo();
  // Operator names have no identifier, and ordinary functions have built-in ID 0.
  if (!id || id->getBuiltinID() == 0) return {};
  return id->getName().str();
}

void forgetBuiltins(clang::Preprocessor &pp, const std::vector<std::string> &names) {
  for (const std::string &name : names)
    pp.getIdentifierTable().get(name).clearBuiltinID();
}

} // namespace Frontc
