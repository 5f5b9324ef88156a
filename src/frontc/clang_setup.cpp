#include "frontc/clang_setup.h"

#include "cil/errormsg.h"
#include "cil/machine.h"
#include "cil/transcript.h"
#include "frontc/builtin_redeclarations.h"
#include "frontc/files_read.h"
#include "frontc/frontc.h"

#include <clang/AST/ASTConsumer.h>
#include <clang/AST/Attr.h>
#include <clang/AST/Decl.h>
#include <clang/Basic/Diagnostic.h>
#include <clang/Basic/DiagnosticOptions.h>
#include <clang/Basic/DiagnosticParse.h>
#include <clang/Basic/Version.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/CompilerInvocation.h>
#include <clang/Frontend/FrontendActions.h>
#include <clang/Frontend/TextDiagnosticPrinter.h>
#include <clang/Frontend/Utils.h>
#include <clang/Lex/PPCallbacks.h>
#include <clang/Lex/Preprocessor.h>

#include <llvm/ADT/SmallString.h>
#include <llvm/Support/VirtualFileSystem.h>

#include <llvm/Support/ErrorHandling.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace Frontc {

namespace {

// The text of one diagnostic as Clang prints it; a base, so that it exists
// before the printer that writes into it.
struct DiagnosticText {
  std::string text;
  llvm::raw_string_ostream stream{text};
};

// Clang's diagnostics as Clang prints them (location, source line and
// caret, include stack, notes): errors always (they set the had-errors flag),
// warnings only with warn-all, notes with what they belong to. Each goes out
// through the reporters' channel, which keeps it with the other messages
// about its file when files are parsed on several threads. A built-in
// declared again with other types is a warning, as in GCC; the file is then
// parsed again (see builtin_redeclarations.h), and what comes after it is
// left to that parse, which in turn does not show again what this one did.
class ReportingConsumer : private DiagnosticText, public clang::TextDiagnosticPrinter {
public:
  ReportingConsumer(clang::DiagnosticOptions *diagnosticOptions, unsigned shownAlready)
      : clang::TextDiagnosticPrinter(DiagnosticText::stream, diagnosticOptions),
        skip_(shownAlready) {
    DiagnosticText::stream.enable_colors(llvm::errs().colors_enabled());
  }

  void HandleDiagnostic(clang::DiagnosticsEngine::Level level,
                        const clang::Diagnostic &info) override {
    if (level >= clang::DiagnosticsEngine::Error) outOfMemoryIfSaid(info);
    if (unknownAttributes && info.getID() == clang::diag::warn_unknown_attribute_ignored &&
        info.getLocation().isFileID())
      unknownAttributes->push_back(info.getLocation());
    if (level != clang::DiagnosticsEngine::Note) {
      std::string builtin =
          level == clang::DiagnosticsEngine::Error ? conflictingBuiltin(info) : std::string();
      if (!builtin.empty()) {
        redeclaredBuiltins.push_back(std::move(builtin));
        level = clang::DiagnosticsEngine::Warning;
        showing_ = Errormsg::warnFlag;
      } else {
        showing_ = level >= clang::DiagnosticsEngine::Error ||
                   (level == clang::DiagnosticsEngine::Warning && Errormsg::warnFlag);
        if (!redeclaredBuiltins.empty()) {
          showing_ = false;
        } else if (level >= clang::DiagnosticsEngine::Error) {
          ++errorsBefore;
        }
        if (showing_ && skip_ > 0) {
          --skip_;
          showing_ = false;
        } else if (showing_) {
          ++shown;
        }
      }
    }
    if (!showing_) return;
    if (level >= clang::DiagnosticsEngine::Error) Errormsg::hadErrors = true;
    clang::TextDiagnosticPrinter::HandleDiagnostic(level, info);
    if (info.getID() == clang::diag::err_function_definition_not_allowed && info.hasSourceManager())
      nestedFunctionNote(info, DiagnosticText::stream);
    DiagnosticText::stream.flush();
    Errormsg::emit(stderr, text);
    text.clear();
  }

  // Built-ins the program declares again, in the order met.
  std::vector<std::string> redeclaredBuiltins;
  // Errors, and diagnostics shown (notes aside), before the first of them.
  unsigned errorsBefore = 0;
  unsigned shown = 0;
  std::vector<clang::SourceLocation> *unknownAttributes = nullptr;

private:
  // A file Clang could not open (or map) for want of memory is the run out
  // of memory, as when an allocation fails, not a fault of the program.
  static void outOfMemoryIfSaid(const clang::Diagnostic &info) {
    llvm::SmallString<256> message;
    info.FormatDiagnostic(message);
    static const std::string noMemory = std::strerror(ENOMEM);
    if (llvm::StringRef(message).ends_with(noMemory))
      llvm::report_bad_alloc_error("Clang could not open a file");
  }

  // Clang's error does not say that GCC would take the definition.
  static void nestedFunctionNote(const clang::Diagnostic &info, llvm::raw_ostream &out) {
    clang::PresumedLoc where = info.getSourceManager().getPresumedLoc(info.getLocation());
    if (where.isInvalid()) return;
    out << where.getFilename() << ':' << where.getLine() << ':' << where.getColumn()
        << ": note: GNU nested functions (a function defined inside another) cannot be "
           "represented\n";
  }

  bool showing_ = false;
  unsigned skip_;
};

// Records every pragma directive; Clang keeps only those it knows.
class PragmaRecorder : public clang::PPCallbacks {
public:
  PragmaRecorder(clang::SourceManager &sm, std::vector<RecordedPragma> &out) : sm_(sm), out_(out) {}

  void PragmaDirective(clang::SourceLocation loc, clang::PragmaIntroducerKind kind) override {
    clang::SourceLocation spelling = sm_.getSpellingLoc(loc);
    bool invalid = false;
    const char *p = sm_.getCharacterData(spelling, &invalid);
    if (invalid || !p) return;
    std::string text = kind == clang::PIK_HashPragma ? hashPragmaText(p) : operatorPragmaText(p);
    out_.push_back({loc, std::move(text)});
  }

private:
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

  // `# pragma text` up to the end of the line, continuations joined.
  static std::string hashPragmaText(const char *p) {
    if (*p == '#') ++p;
    while (isBlank(*p))
      ++p;
    if (std::string_view(p, 6) == "pragma") p += 6;
    std::string text;
    for (; *p && *p != '\n'; ++p) {
      if (*p == '\\' && (p[1] == '\n' || (p[1] == '\r' && p[2] == '\n'))) {
        p += p[1] == '\r' ? 2 : 1;
        continue;
      }
      if (*p != '\r') text += *p;
    }
    return trim(text);
  }

  // `_Pragma("text")`: the string destringized.
  static std::string operatorPragmaText(const char *p) {
    while (*p && *p != '"' && *p != '\n')
      ++p;
    if (*p != '"') return {};
    std::string text;
    for (++p; *p && *p != '"' && *p != '\n'; ++p) {
      if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) ++p;
      text += *p;
    }
    return trim(text);
  }

  static std::string trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && (isBlank(s[b]) || s[b] == '\r'))
      ++b;
    while (e > b && (isBlank(s[e - 1]) || s[e - 1] == '\r'))
      --e;
    // Comments after the pragma are not part of it.
    std::string out = s.substr(b, e - b);
    if (size_t c = out.find("//"); c != std::string::npos) out = trim(out.substr(0, c));
    if (size_t c = out.find("/*"); c != std::string::npos) out = trim(out.substr(0, c));
    return out;
  }

  clang::SourceManager &sm_;
  std::vector<RecordedPragma> &out_;
};

// GCC aligns a function at one byte as far as `__alignof__` says; Clang
// answers 4 in every constant it folds itself (array lengths, bit-field
// widths, designators, __builtin_choose_expr, _Static_assert). A function
// declared at file scope gets an implicit `aligned(1)` as soon as it is
// parsed: Clang's alignment of a declaration with `aligned` is the largest
// one asked for, so an explicit `aligned(N)` still wins, and redeclarations
// inherit it. Implicit attributes are not printed.
class GccFunctionAlignment : public clang::ASTConsumer {
public:
  void Initialize(clang::ASTContext &ctx) override { ctx_ = &ctx; }

  bool HandleTopLevelDecl(clang::DeclGroupRef group) override {
    for (clang::Decl *d : group)
      if (auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d);
          fd && !fd->hasAttr<clang::AlignedAttr>())
        fd->addAttr(clang::AlignedAttr::CreateImplicit(*ctx_, /*IsAlignmentExpr=*/false,
                                                       ctx_->getTrivialTypeSourceInfo(ctx_->CharTy),
                                                       fd->getLocation()));
    return true;
  }

private:
  clang::ASTContext *ctx_ = nullptr;
};

// Parses without tearing the AST down: the conversion reads it afterwards.
class KeepAstAction : public clang::SyntaxOnlyAction {
public:
  KeepAstAction(std::vector<RecordedPragma> &pragmas, const std::vector<std::string> &notBuiltins)
      : pragmas_(pragmas), notBuiltins_(notBuiltins) {}

protected:
  bool BeginSourceFileAction(clang::CompilerInstance &ci) override {
    clang::Preprocessor &pp = ci.getPreprocessor();
    pp.addPPCallbacks(std::make_unique<PragmaRecorder>(ci.getSourceManager(), pragmas_));
    return true;
  }

  std::unique_ptr<clang::ASTConsumer> CreateASTConsumer(clang::CompilerInstance &,
                                                        llvm::StringRef) override {
    return std::make_unique<GccFunctionAlignment>();
  }

  void ExecuteAction() override {
    // The built-ins are all known by now.
    forgetBuiltins(getCompilerInstance().getPreprocessor(), notBuiltins_);
    clang::SyntaxOnlyAction::ExecuteAction();
  }

private:
  std::vector<RecordedPragma> &pragmas_;
  std::vector<std::string> notBuiltins_;
};

[[noreturn]] void fail(const std::string &message) {
  Errormsg::error(message);
}

// After Clang's own report of the problems, the run's.
[[noreturn]] void failedWithErrors(clang::CompilerInstance &ci, const std::string &fileName) {
  unsigned errors = ci.getDiagnosticClient().getNumErrors();
  if (errors == 0) Errormsg::s(); // reported already, in the reporter's words
  fail("Cannot parse " + fileName + ": " + std::to_string(errors) +
       (errors == 1 ? " error" : " errors"));
}

// Missing files, directories and binary data get a clear message before
// Clang sees them.
void checkReadable(const std::string &fileName) {
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0) fail("Cannot open " + fileName + ": no such file");
  if (S_ISDIR(st.st_mode)) fail("Cannot parse " + fileName + ": it is a directory");
  std::ifstream in(fileName, std::ios::binary);
  if (!in) fail("Cannot open " + fileName + " for reading");
  char buffer[4096];
  in.read(buffer, sizeof buffer);
  for (std::streamsize i = 0; i < in.gcount(); ++i)
    if (buffer[i] == '\0') fail("Cannot parse " + fileName + ": it is a binary file, not C source");
}

} // namespace

ParsedUnit::ParsedUnit() = default;

ParsedUnit::~ParsedUnit() {
  if (action && compiler) action->EndSourceFile();
  action.reset();
  compiler.reset();
}

clang::ASTContext &ParsedUnit::context() {
  return compiler->getASTContext();
}

namespace {

// One parse of the file, the names in notBuiltins being no built-ins, the
// first `shownAlready` diagnostics not shown again.
std::unique_ptr<ParsedUnit> parseOnce(const std::string &fileName, const Options &options,
                                      const std::vector<std::string> &notBuiltins,
                                      unsigned shownAlready, ReportingConsumer *&consumer) {
  bool preprocessed = fileName.size() > 2 && fileName.compare(fileName.size() - 2, 2, ".i") == 0;
  // Old code as GCC accepts it: these are warnings, not errors. (No -w:
  // it would turn them back into errors; the consumer filters warnings.)
  std::vector<std::string> argStrings = {
      "clang-19", std::string("--target=") + cil::machine().triple, "-std=gnu17", "-resource-dir",
      VARNEL_CLANG_RESOURCE_DIR, "-fsyntax-only", "-fno-builtin",
      // GCC sets no limit on nested brackets; the parse runs on a big stack.
      "-fbracket-depth=1000000", "-Wno-error=implicit-function-declaration",
      "-Wno-error=implicit-int", "-Wno-error=int-conversion",
      "-Wno-error=incompatible-pointer-types", "-Wno-error=incompatible-function-pointer-types",
      "-Wno-error=return-type", "-Wno-error=return-mismatch", "-Wno-unknown-warning-option"};
  if (auto setup = options.fileSetups.find(fileName); setup != options.fileSetups.end()) {
    argStrings.push_back("-working-directory");
    argStrings.push_back(setup->second.directory);
    argStrings.insert(argStrings.end(), setup->second.flags.begin(), setup->second.flags.end());
  }
  // Warnings nobody sees are not worth a CFG per function. Only these groups
  // go: a `#pragma GCC diagnostic error` still turns any warning into an
  // error, as it does for GCC.
  if (!Errormsg::warnFlag)
    for (const char *w : {"-Wno-return-type", "-Wno-uninitialized", "-Wno-infinite-recursion"})
      argStrings.push_back(w);
  for (const std::string &a : options.preprocessorArgs)
    argStrings.push_back(a);
  argStrings.push_back("-x");
  argStrings.push_back(preprocessed ? "cpp-output" : "c");
  argStrings.push_back(fileName);
  std::vector<const char *> args;
  for (const std::string &a : argStrings)
    args.push_back(a.c_str());

  auto unit = std::make_unique<ParsedUnit>();
  unit->fileName = fileName;
  unit->compiler = std::make_unique<clang::CompilerInstance>();
  clang::CompilerInstance &ci = *unit->compiler;
  ci.createDiagnostics(new ReportingConsumer(new clang::DiagnosticOptions, shownAlready),
                       /*ShouldOwnClient=*/true);
  clang::CreateInvocationOptions invocationOptions;
  invocationOptions.Diags = &ci.getDiagnostics();
  // -working-directory must not move the whole process: the driver gets a
  // file system with a working directory of its own.
  invocationOptions.VFS = llvm::vfs::createPhysicalFileSystem();
  std::shared_ptr<clang::CompilerInvocation> invocation =
      clang::createInvocation(args, invocationOptions);
  if (!invocation) fail("Cannot set up the C parser for " + fileName);
  ci.setInvocation(std::move(invocation));
  // Again, now with the invocation's warning options (-Wno-error=...).
  consumer = new ReportingConsumer(&ci.getDiagnosticOpts(), shownAlready);
  consumer->unknownAttributes = &unit->unknownAttributes;
  ci.createDiagnostics(consumer, /*ShouldOwnClient=*/true);
  // The driver asks cc1 to leak the AST at exit; we parse many files.
  ci.getFrontendOpts().DisableFree = false;
  if (!ci.createTarget()) fail(std::string("Cannot set up the target ") + cil::machine().triple);

  auto action = std::make_unique<KeepAstAction>(unit->pragmas, notBuiltins);
  if (ci.getFrontendOpts().Inputs.empty()) fail("No input for the C parser");
  const clang::FrontendInputFile input = ci.getFrontendOpts().Inputs[0];
  if (!action->BeginSourceFile(ci, input)) failedWithErrors(ci, fileName);
  unit->action = std::move(action);
  if (llvm::Error err = unit->action->Execute()) {
    std::string message = llvm::toString(std::move(err));
    fail("Parsing " + fileName + " failed: " + message);
  }
  if (ci.getDiagnostics().hasErrorOccurred() && consumer->redeclaredBuiltins.empty())
    failedWithErrors(ci, fileName);
  return unit;
}

} // namespace

std::unique_ptr<ParsedUnit> parseWithClang(const std::string &fileName, const Options &options) {
  checkReadable(fileName);
  ReportingConsumer *consumer = nullptr;
  std::unique_ptr<ParsedUnit> unit = parseOnce(fileName, options, {}, 0, consumer);
  if (!unit->compiler->getDiagnostics().hasErrorOccurred()) {
    noteFilesRead(unit->compiler->getSourceManager());
    return unit;
  }
  // Built-ins declared again; errors before them stand.
  if (consumer->errorsBefore > 0) failedWithErrors(*unit->compiler, fileName);
  std::vector<std::string> names = consumer->redeclaredBuiltins;
  unsigned shown = consumer->shown;
  unit.reset();
  unit = parseOnce(fileName, options, names, shown, consumer);
  if (unit->compiler->getDiagnostics().hasErrorOccurred())
    failedWithErrors(*unit->compiler, fileName);
  noteFilesRead(unit->compiler->getSourceManager());
  return unit;
}

std::string clangVersion() {
  return clang::getClangFullVersion();
}

} // namespace Frontc
