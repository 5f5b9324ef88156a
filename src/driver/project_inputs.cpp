#include "driver/project_inputs.h"

#include "cil/errormsg.h"
#include "cil/machine.h"
#include "driver/options.h"
#include "driver/outputs.h"
#include "frontc/compdb.h"
#include "frontc/frontc.h"

#include <filesystem>

namespace Main {

namespace {

// Every file is parsed as C; one named as another language's is refused
// rather than read as C by mistake.
void checkLanguages() {
  auto choice = languageChoices.begin();
  bool asC = false;
  for (std::size_t i = 0; i < inputFiles.size(); ++i) {
    for (; choice != languageChoices.end() && choice->from <= i; ++choice)
      asC = choice->asC;
    const std::string &name = inputFiles[i];
    std::string language = asC ? "" : Frontc::languageByExtension(name);
    if (!language.empty())
      Errormsg::error("Cannot parse " + name + ": its extension says " + language +
                      ", not C (-x c before it reads it as C)");
  }
}

// The log's first line names the machine when it is not the silent
// default (i386 for files named on the command line).
void logMachine(const char *chosenBy) {
  const cil::Machine &m = cil::machine();
  Errormsg::log(std::string("Machine: ") + m.name + " (pointers " + std::to_string(m.pointerBytes) +
                " bytes, long " + std::to_string(m.longBytes) + " bytes), " + chosenBy + "\n");
}

} // namespace

void takeInputsFromDatabase() {
  // With a database, the build says what each file is.
  if (compilationDatabase.empty()) {
    checkLanguages();
    if (machineGiven) logMachine("as --machine says");
    return;
  }
  // Files named on the command line select entries, whatever the build's
  // working directory was: they are compared as absolute paths.
  std::vector<std::string> selected;
  for (const std::string &name : inputFiles) {
    std::error_code ignored;
    selected.push_back(std::filesystem::absolute(name, ignored).lexically_normal().string());
  }
  std::vector<Frontc::DatabaseEntry> entries =
      Frontc::readCompilationDatabase(compilationDatabase, selected);
  if (machineGiven) {
    logMachine("as --machine says");
  } else {
    cil::setMachine(*cil::machineNamed(Frontc::buildMachine(compilationDatabase, entries)));
    logMachine("as the build compiles for it");
  }
  inputFiles.clear();
  for (Frontc::DatabaseEntry &entry : entries) {
    inputFiles.push_back(entry.file);
    for (const std::string &read : entry.responseFiles)
      recordFileRead(read, "response file");
    frontendOptions.fileSetups[entry.file] = {std::move(entry.directory), std::move(entry.flags)};
  }
}

} // namespace Main
