// Frontc::parse: Clang parses at once; the returned step converts.

#include "frontc/frontc.h"

#include "cil/errormsg.h"
#include "frontc/clang_setup.h"
#include "frontc/converter.h"

namespace Frontc {

Options options;

std::function<std::unique_ptr<cil::File>()> parse(const std::string &fileName) {
  Errormsg::hadErrors = false;
  std::shared_ptr<ParsedUnit> unit = parseWithClang(fileName);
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
