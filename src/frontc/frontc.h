#pragma once

// The front end: one C source file, preprocessed and type-checked by Clang,
// converted into the program model as CIL builds it.

#include "cil/model.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Frontc {

// How a file of a project is compiled by its build.
struct FileSetup {
  std::string directory;          // working directory
  std::vector<std::string> flags; // preprocessing flags, as Clang spells them
};

// Settings the command line sets before the first parse.
struct Options {
  // -I, -D, -U, -include, -isystem and -std= for every file, in command-line
  // order, as Clang spells them ("-Idir", "-Dname=v", "-include", "f.h").
  std::vector<std::string> preprocessorArgs;
  // Files with a setup of their own (from a compilation database), by the
  // name they are parsed under; their flags come before the ones above.
  std::map<std::string, FileSetup> fileSetups;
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

// The Clang this program is built with, as Clang names itself.
std::string clangVersion();

} // namespace Frontc
