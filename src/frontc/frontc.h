#pragma once

// The front end: one C source file, preprocessed and type-checked by Clang,
// converted into the program model as CIL builds it.

#include "cil/model.h"

#include <cstdint>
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

// Parses `fileName` and returns the conversion step that yields its model.
// Problems are reported through Errormsg (setting hadErrors); a file that
// cannot be read or parsed raises Errormsg::Error. The options are read
// during the call; the step keeps what it needs of them.
std::function<std::unique_ptr<cil::File>()> parse(const std::string &fileName,
                                                  const Options &options = {});

// A converted file whose variable ids and struct keys are still its own,
// counted from 1, with the descriptors that carry them.
struct ConvertedFile {
  std::unique_ptr<cil::File> file;
  int varIds = 0; // ids used up, some by varinfos that were dropped
  int compKeys = 0;
  std::vector<cil::Varinfo *> vars;
  std::vector<cil::Compinfo *> comps;
};

// parse() in two halves, for files converted on several threads at once:
// the parse and the conversion, which touch nothing of the other files,
// then (on one thread, file after file in input order) place(), which gives
// the file the ids that follow those of the files placed before it.
std::function<ConvertedFile()> parseApart(const std::string &fileName, const Options &options = {});
std::unique_ptr<cil::File> place(ConvertedFile converted);

// A file Clang read for a parse: a source, a header, a forced include.
struct FileRead {
  std::string name; // as Clang found it
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
// Every file read by the parses since the last forgetFilesRead, each once.
std::vector<FileRead> filesRead();
void forgetFilesRead();

// Makes LLVM's and Clang's failed allocations call `handler` (which does
// not return) instead of aborting; nullptr puts LLVM's own way back.
void onOutOfMemory(void (*handler)());

// The Clang this program is built with, as Clang names itself.
std::string clangVersion();

} // namespace Frontc
