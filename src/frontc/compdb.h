#pragma once

// A project's compilation database (compile_commands.json): which files its
// build compiles, and with which preprocessing flags and working directory.

#include <string>
#include <vector>

namespace Frontc {

// One file to parse, as its build compiles it.
struct DatabaseEntry {
  std::string file;      // absolute path
  std::string directory; // the compilation's working directory
  // The flags that change how the file is preprocessed or parsed, in the
  // order the build gives them, as Clang spells them.
  std::vector<std::string> flags;
  int number = 0; // 1 for the first entry of the database
};

// Reads `path` (a compile_commands.json, or a folder holding one) and returns
// its C files in the database's order, each once; entries in other languages
// (C++, assembler) are skipped with a warning. With `selected` (absolute
// paths), only those files are returned; each must be a C file of the
// database.
// A database that cannot be read, an entry whose file or include folder is
// missing, a flag Clang does not know, and a file compiled twice with
// different flags raise Errormsg::Error with a message naming the entry and
// its file.
std::vector<DatabaseEntry> readCompilationDatabase(const std::string &path,
                                                   const std::vector<std::string> &selected);

} // namespace Frontc
