#include "driver/project_inputs.h"

#include "driver/options.h"
#include "driver/outputs.h"
#include "frontc/compdb.h"
#include "frontc/frontc.h"

#include <filesystem>

namespace Main {

void takeInputsFromDatabase() {
  if (compilationDatabase.empty()) return;
  // Files named on the command line select entries, whatever the build's
  // working directory was: they are compared as absolute paths.
  std::vector<std::string> selected;
  for (const std::string &name : inputFiles) {
    std::error_code ignored;
    selected.push_back(std::filesystem::absolute(name, ignored).lexically_normal().string());
  }
  std::vector<Frontc::DatabaseEntry> entries =
      Frontc::readCompilationDatabase(compilationDatabase, selected);
  inputFiles.clear();
  for (Frontc::DatabaseEntry &entry : entries) {
    inputFiles.push_back(entry.file);
    Frontc::options.fileSetups[entry.file] = {std::move(entry.directory), std::move(entry.flags)};
  }
}

} // namespace Main
