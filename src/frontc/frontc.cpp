// Frontc::parse: Clang parses at once; the returned step converts.

#include "frontc/frontc.h"

#include "cil/errormsg.h"
#include "frontc/clang_setup.h"
#include "frontc/converter.h"
#include "frontc/parsed_syntax.h"

namespace Frontc {

Options options;

std::function<std::unique_ptr<cil::File>()> parse(const std::string &fileName) {
  Errormsg::hadErrors = false;
  std::shared_ptr<ParsedUnit> unit = parseWithClang(fileName);
  if (!options.cabsOnlyFile.empty()) {
    // Only the parsed syntax was asked for: the run stops here.
    writeParsedSyntax(
        *unit, options.cabsOnlyWritePath.empty() ? options.cabsOnlyFile : options.cabsOnlyWritePath,
        options.printComments);
    if (options.cabsOnlyWritten) options.cabsOnlyWritten();
    Errormsg::error("Stopping after writing the parsed syntax to " + options.cabsOnlyFile + "\n");
  }
  return [unit, fileName]() {
    if (options.printStages) Errormsg::log("Converting CABS->CIL\n");
    Errormsg::hadErrors = false;
    auto file = std::make_unique<cil::File>();
    file->fileName = fileName;
    Converter converter(*unit, *file);
    converter.convertFile();
    return file;
  };
}

} // namespace Frontc
