#pragma once

// Clang set-up: one C file preprocessed, parsed and type-checked for
// i386-pc-linux-gnu, with Clang's diagnostics routed through the reporter and
// every `#pragma` recorded with its location and text.

#include <clang/AST/ASTContext.h>
#include <clang/Basic/SourceLocation.h>

#include <memory>
#include <string>
#include <vector>

namespace clang {
class CompilerInstance;
class FrontendAction;
} // namespace clang

namespace Frontc {

struct Options;

struct RecordedPragma {
  clang::SourceLocation loc; // the `#` of the directive (or `_Pragma`)
  std::string text;          // what follows `pragma`, continuation lines joined
};

// A parsed translation unit; the AST lives as long as this object.
struct ParsedUnit {
  std::string fileName;
  std::unique_ptr<clang::CompilerInstance> compiler;
  std::unique_ptr<clang::FrontendAction> action;
  std::vector<RecordedPragma> pragmas; // in source order
  // The names of GNU attributes Clang does not know and drops (GCC's
  // `optimize`, ...), written in the file itself, in source order.
  std::vector<clang::SourceLocation> unknownAttributes;

  ParsedUnit();
  ~ParsedUnit();
  clang::ASTContext &context();
};

// Parses `fileName`. Clang's errors are printed as Clang prints them (setting
// Errormsg::hadErrors); an unreadable file or a file with errors raises
// Errormsg::Error.
// The options give each file's flags.
std::unique_ptr<ParsedUnit> parseWithClang(const std::string &fileName, const Options &options);

} // namespace Frontc
