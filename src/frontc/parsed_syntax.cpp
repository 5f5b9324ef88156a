// --cabsonly: the parsed input written back as C, the way Clang's own
// printer sees the syntax, before any conversion to the program model.

#include "frontc/parsed_syntax.h"

#include "cil/errormsg.h"

#include <clang/AST/ASTContext.h>
#include <clang/AST/Decl.h>
#include <clang/AST/PrettyPrinter.h>
#include <clang/Basic/SourceManager.h>
#include <llvm/Support/raw_ostream.h>

namespace Frontc {

void writeParsedSyntax(ParsedUnit &unit, const std::string &outputName, bool withComments) {
  std::error_code failure;
  llvm::raw_fd_ostream out(outputName, failure);
  if (failure) Errormsg::error("Cannot open " + outputName + ": " + failure.message() + "\n");
  clang::ASTContext &context = unit.context();
  // The policy follows the language options the file was parsed with, so that spellings that
  // differ between dialects come out in the right one.
  clang::PrintingPolicy policy(context.getLangOpts());
  const clang::SourceManager &sources = context.getSourceManager();
  for (const clang::Decl *decl : context.getTranslationUnitDecl()->decls()) {
    if (decl->isImplicit()) continue;
    if (withComments) {
      // The presumed location honours `#line` directives, so the comment names the file and line
      // they give.
      clang::PresumedLoc where = sources.getPresumedLoc(decl->getLocation());
      out << "/* " << decl->getDeclKindName();
      if (where.isValid()) out << " at " << where.getFilename() << ":" << where.getLine();
      out << " */\n";
    }
    decl->print(out, policy);
    // Decl::print leaves out the terminator. A function with its body here ends in a brace and
    // needs a newline; a prototype still gets its semicolon, even if the function is defined
    // elsewhere.
    const auto *function = llvm::dyn_cast<clang::FunctionDecl>(decl);
    out << (function && function->doesThisDeclarationHaveABody() ? "\n" : ";\n");
  }
  // The stream is buffered, so a failed write may show up no earlier than this flush; the check
  // has to follow it.
  out.flush();
  if (out.has_error()) Errormsg::error("Cannot write " + outputName + "\n");
}

} // namespace Frontc
