/*
 * Runs Clang's syntax-only action on one C file, for the triple of the current machine model, and
 * returns the outcome, the diagnostics text and the target's integer and pointer sizes.
 */
#include "frontc/clang_probe.h"

#include "cil/machine.h"

#include <clang/AST/ASTContext.h>
#include <clang/Basic/Diagnostic.h>
#include <clang/Basic/DiagnosticOptions.h>
#include <clang/Basic/TargetInfo.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/CompilerInvocation.h>
#include <clang/Frontend/FrontendActions.h>
#include <clang/Frontend/TextDiagnosticPrinter.h>
#include <clang/Frontend/Utils.h>

#include <llvm/Support/raw_ostream.h>

namespace Frontc {

TargetProbe probeTarget(const std::string &path) {
  TargetProbe result;
  // The driver computes the header search paths exactly as clang-19 would.
  const std::string target = std::string("--target=") + cil::machine().triple;
  // These are bare pointers into `target` and `path`, so both strings must outlive the
  // createInvocation call.
  std::vector<const char *> args = {
      "clang-19",      target.c_str(), "-std=gnu17", "-resource-dir", VARNEL_CLANG_RESOURCE_DIR,
      "-fsyntax-only", "-x",           "c",          path.c_str()};
  std::string diagText;
  llvm::raw_string_ostream diagStream(diagText);
  auto diagOpts = llvm::makeIntrusiveRefCnt<clang::DiagnosticOptions>();
  auto *printer = new clang::TextDiagnosticPrinter(diagStream, diagOpts.get());

  clang::CompilerInstance ci;
  // The engine deletes the printer. As `ci` is declared after the stream and its string, it is
  // destroyed before them.
  ci.createDiagnostics(printer, /*ShouldOwnClient=*/true);
  clang::CreateInvocationOptions options;
  options.Diags = &ci.getDiagnostics();
  std::shared_ptr<clang::CompilerInvocation> invocation = clang::createInvocation(args, options);
  // On this path `parsed` stays false and each size stays 0.
  if (!invocation) {
    result.diagnostics = diagText;
    return result;
  }
  ci.setInvocation(std::move(invocation));
  clang::SyntaxOnlyAction action;
  bool ok = ci.ExecuteAction(action) && !ci.getDiagnostics().hasErrorOccurred();
  result.parsed = ok;
  result.diagnostics = diagText;
  // Depends on the target, not on `parsed`: a file with syntax errors still gets its sizes.
  if (ci.hasTarget()) {
    const clang::TargetInfo &target = ci.getTarget();
    // Clang gives widths in bits: a 32-bit long becomes 4.
    result.sizeofLong = target.getLongWidth() / 8;
    result.sizeofPointer = target.getPointerWidth(clang::LangAS::Default) / 8;
    result.sizeofInt = target.getIntWidth() / 8;
    result.sizeofLongLong = target.getLongLongWidth() / 8;
  }
  return result;
}

} // namespace Frontc
