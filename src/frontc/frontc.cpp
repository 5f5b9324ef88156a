// Frontc::parse: Clang parses at once; the returned step converts.

#include "frontc/frontc.h"

#include "cil/errormsg.h"
#include "frontc/clang_setup.h"
#include "frontc/converter.h"
#include "frontc/numbering.h"
#include "frontc/parsed_syntax.h"

#include <llvm/Support/ErrorHandling.h>

namespace Frontc {

// Runs Clang on the file at once and returns a closure that later builds the CIL model from the
// parsed unit. parse chains that closure with place for callers that handle one file at a time.
// Each half clears hadErrors when it starts.
std::function<ConvertedFile()> parseApart(const std::string &fileName, const Options &options) {
  Errormsg::hadErrors = false;
  std::shared_ptr<ParsedUnit> unit = parseWithClang(fileName, options);
  if (!options.cabsOnlyFile.empty()) {
    // Only the parsed syntax was asked for: the run stops here.
    writeParsedSyntax(
        *unit, options.cabsOnlyWritePath.empty() ? options.cabsOnlyFile : options.cabsOnlyWritePath,
        options.printComments);
    // Runs before the error below, so the driver hears that the output is complete before the stop
    // is reported.
    if (options.cabsOnlyWritten) options.cabsOnlyWritten();
    Errormsg::error("Stopping after writing the parsed syntax to " + options.cabsOnlyFile + "\n");
  }
  // The shared pointer keeps the parsed unit alive as long as the step exists.
  return [unit, fileName, printStages = options.printStages]() {
    if (printStages) Errormsg::log("Converting CABS->CIL\n");
    Errormsg::hadErrors = false;
    ConvertedFile converted;
    converted.file = std::make_unique<cil::File>();
    converted.file->fileName = fileName;
    Numbering numbering(converted);
    Converter converter(*unit, *converted.file);
    converter.convertFile();
    return converted;
  };
}

std::function<std::unique_ptr<cil::File>()> parse(const std::string &fileName,
                                                  const Options &options) {
  std::function<ConvertedFile()> convert = parseApart(fileName, options);
  return [convert = std::move(convert)]() { return place(convert()); };
}

void onOutOfMemory(void (*handler)()) {
  // LLVM holds one such handler and asserts that none is set on installing, so the old one goes
  // first.
  llvm::remove_bad_alloc_error_handler();
  if (!handler) return;
  // The handler travels as the user data pointer, because a lambda that captured it could not
  // convert to LLVM's plain function pointer.
  llvm::install_bad_alloc_error_handler(
      [](void *userData, const char *, bool) { reinterpret_cast<void (*)()>(userData)(); },
      reinterpret_cast<void *>(handler));
}

} // namespace Frontc
