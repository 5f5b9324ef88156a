#pragma once

// A project's compilation database (compile_commands.json): which files its
// build compiles, and with which preprocessing flags and working directory.

#include <string>
#include <vector>

namespace Frontc {

// One file to parse, as its build compiles it.
struct DatabaseEntry {
  // The file joined to its working directory: absolute unless the database
  // gives a relative directory and is named by a name without a folder.
  std::string file;
  std::string directory; // the compilation's working directory
  // The flags that change how the file is preprocessed or parsed, in the
  // order the build gives them, as Clang spells them.
  std::vector<std::string> flags;
  int number = 0; // 1 for the first entry of the database
  // The machine the build compiles it for, as --machine names it ("i386",
  // "x86_64"); empty when it is none of those, machineProblem saying why.
  std::string machine;
  std::string machineProblem;
  std::vector<std::string> responseFiles; // the @files its command read
};

// Reads `path` (a compile_commands.json, or a folder holding one) and returns
// its C files in the database's order, each once; entries in other languages
// (C++, assembler) are skipped with a warning. With `selected` (absolute
// paths of sources, or of objects as an entry's "output" or -o names them),
// only those files are returned; each must be a C file of the database.
// Response files (@file) are expanded, and what -Wp, and -Xpreprocessor
// pass on is read as the preprocessor's own flags.
// A database that cannot be read or does not parse to its end, an entry whose
// file, include folder or response file is missing, a flag Clang does not
// know, and a file compiled twice with different flags raise Errormsg::Error
// with a message naming the entry and its file.
std::vector<DatabaseEntry> readCompilationDatabase(const std::string &path,
                                                   const std::vector<std::string> &selected);

// The one machine the entries are compiled for (DatabaseEntry::machine).
// An entry for a machine the model does not have, or two entries for
// different machines, raise Errormsg::Error naming them.
std::string buildMachine(const std::string &path, const std::vector<DatabaseEntry> &entries);

// The language Clang reads `file` in by its extension when it is not C (a
// header, preprocessed C, no extension and unknown extensions count as C),
// as Clang names it ("c++", "assembler-with-cpp"); empty for C.
std::string languageByExtension(const std::string &file);

} // namespace Frontc
