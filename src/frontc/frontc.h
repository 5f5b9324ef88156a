#pragma once

// The front end: one C source file, preprocessed and type-checked by Clang,
// converted into the program model as CIL builds it.

#include "cil/model.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Frontc {

// Settings the command line sets before the first parse.
struct Options {
  // -I <dir>, -D <name[=value]>, -U <name> handed to the preprocessor, in
  // command-line order, each as Clang spells it ("-Idir", "-Dname=v", "-Uname").
  std::vector<std::string> preprocessorArgs;
  // --cabsonly <file>: write the parsed input back as C and stop.
  std::string cabsOnlyFile;
  // Where that output is really written (a temporary the driver renames),
  // and what tells the driver it is complete.
  std::string cabsOnlyWritePath;
  std::function<void()> cabsOnlyWritten;
  bool printComments = false;
  bool printStages = false; // --stages: log "Converting CABS->CIL\n"
};
extern Options options;

// Parses `fileName` and returns the conversion step that yields its model.
// Problems are reported through Errormsg (setting hadErrors); a file that
// cannot be read or parsed raises Errormsg::Error.
std::function<std::unique_ptr<cil::File>()> parse(const std::string &fileName);

} // namespace Frontc
