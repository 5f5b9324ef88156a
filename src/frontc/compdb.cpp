#include "frontc/compdb.h"

#include "cil/errormsg.h"

#include <clang/Driver/Options.h>
#include <clang/Driver/Types.h>
#include <clang/Tooling/JSONCompilationDatabase.h>

#include <llvm/Option/Arg.h>
#include <llvm/Option/ArgList.h>
#include <llvm/Option/OptTable.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/Path.h>

#include <map>

namespace Frontc {

namespace {

namespace opt = clang::driver::options;

// The options that change what the preprocessor or the parser sees. Every
// other option Clang knows (optimisation, warnings, code generation, output
// files, dependency files, -m32/-m64: the model is i386 anyway) is left out.
const unsigned keptOptions[] = {
    opt::OPT_I,
    opt::OPT_iquote,
    opt::OPT_isystem,
    opt::OPT_idirafter,
    opt::OPT_iprefix,
    opt::OPT_iwithprefix,
    opt::OPT_iwithprefixbefore,
    opt::OPT_isysroot,
    opt::OPT__sysroot_EQ,
    opt::OPT__sysroot,
    opt::OPT_D,
    opt::OPT_U,
    opt::OPT_include,
    opt::OPT_imacros,
    opt::OPT_std_EQ,
    opt::OPT_ansi,
    opt::OPT_undef,
    opt::OPT_nostdinc,
    opt::OPT_nostdlibinc,
    opt::OPT_trigraphs,
    opt::OPT_funsigned_char,
    opt::OPT_fno_unsigned_char,
    opt::OPT_fsigned_char,
    opt::OPT_fno_signed_char,
    opt::OPT_fshort_wchar,
    opt::OPT_fno_short_wchar,
    opt::OPT_fshort_enums,
    opt::OPT_fgnu89_inline,
    opt::OPT_fno_gnu89_inline,
    opt::OPT_fms_extensions,
    opt::OPT_ffreestanding,
    opt::OPT_fdollars_in_identifiers,
    opt::OPT_fno_dollars_in_identifiers,
    opt::OPT_pthread,
    opt::OPT_fPIC,
    opt::OPT_fpic,
    opt::OPT_fPIE,
    opt::OPT_fpie,
};

// Include folders must exist: a build that names a missing one was not run
// where the database says.
bool namesIncludeFolder(const llvm::opt::Arg &arg) {
  const llvm::opt::Option &o = arg.getOption();
  return o.matches(opt::OPT_I) || o.matches(opt::OPT_iquote) || o.matches(opt::OPT_isystem) ||
         o.matches(opt::OPT_idirafter);
}

std::string absolute(const std::string &directory, const std::string &name) {
  llvm::SmallString<256> path(name);
  if (llvm::sys::path::is_relative(path)) {
    path = directory;
    llvm::sys::path::append(path, name);
  }
  llvm::sys::path::remove_dots(path, /*remove_dot_dot=*/true);
  return std::string(path.str());
}

// The language the build compiles `file` in, as Clang names it, when it is
// not C: `-x` when given, else the file's extension. Empty for C.
std::string otherLanguage(const llvm::opt::InputArgList &args, const std::string &file) {
  namespace types = clang::driver::types;
  types::ID type = types::TY_INVALID;
  if (const llvm::opt::Arg *x = args.getLastArg(opt::OPT_x))
    type = types::lookupTypeForTypeSpecifier(x->getValue());
  else if (llvm::StringRef extension = llvm::sys::path::extension(file); !extension.empty())
    type = types::lookupTypeForExtension(extension.drop_front());
  if (type == types::TY_C || type == types::TY_PP_C) return "";
  if (type == types::TY_INVALID) return "an unknown language";
  return types::getTypeName(type);
}

struct Reader {
  std::string databaseName;

  [[noreturn]] void fail(int number, const std::string &file, const std::string &problem) const {
    Errormsg::error(databaseName + ", entry " + std::to_string(number) + " (" + file +
                    "): " + problem);
  }

  // An entry as read; `language` is empty for C, else the language the build
  // compiles the file in, and the flags are left unchecked.
  struct Read {
    DatabaseEntry entry;
    std::string language;
  };

  Read entry(const clang::tooling::CompileCommand &command, int number) const {
    Read read;
    DatabaseEntry &result = read.entry;
    result.number = number;
    result.directory = command.Directory;
    result.file = absolute(command.Directory, command.Filename);
    if (!llvm::sys::fs::is_directory(result.directory))
      fail(number, result.file, "the working directory " + result.directory + " does not exist");
    if (!llvm::sys::fs::is_regular_file(result.file)) fail(number, result.file, "no such file");
    if (command.CommandLine.empty()) fail(number, result.file, "no compiler command");

    // The first word is the compiler.
    llvm::ArrayRef<std::string> words(command.CommandLine);
    std::vector<const char *> argv;
    for (const std::string &word : words.drop_front())
      argv.push_back(word.c_str());
    unsigned missingIndex = 0, missingCount = 0;
    const llvm::opt::OptTable &table = clang::driver::getDriverOptTable();
    llvm::opt::InputArgList args =
        table.ParseArgs(argv, missingIndex, missingCount, llvm::opt::Visibility(opt::ClangOption));
    // Other languages' flags are theirs: they are not looked at.
    read.language = otherLanguage(args, result.file);
    if (!read.language.empty()) return read;
    if (missingCount)
      fail(number, result.file,
           "flag `" + std::string(args.getArgString(missingIndex)) + "' needs an argument");
    for (const llvm::opt::Arg *arg : args) {
      const llvm::opt::Option &o = arg->getOption();
      if (o.matches(opt::OPT_UNKNOWN))
        fail(number, result.file, "unknown flag `" + arg->getAsString(args) + "'");
      bool kept = false;
      for (unsigned id : keptOptions)
        kept |= o.matches(id);
      if (!kept) continue;
      if (namesIncludeFolder(*arg)) {
        std::string folder = absolute(result.directory, arg->getValue());
        if (!llvm::sys::fs::is_directory(folder))
          fail(number, result.file, "include folder " + folder + " does not exist");
      }
      llvm::opt::ArgStringList spelled;
      arg->render(args, spelled);
      for (const char *word : spelled)
        result.flags.push_back(word);
    }
    return read;
  }
};

} // namespace

std::vector<DatabaseEntry> readCompilationDatabase(const std::string &path,
                                                   const std::vector<std::string> &selected) {
  std::string fileName = path;
  if (llvm::sys::fs::is_directory(path)) {
    llvm::SmallString<256> inFolder(path);
    llvm::sys::path::append(inFolder, "compile_commands.json");
    fileName = std::string(inFolder.str());
  }
  std::string problem;
  std::unique_ptr<clang::tooling::JSONCompilationDatabase> database =
      clang::tooling::JSONCompilationDatabase::loadFromFile(
          fileName, problem, clang::tooling::JSONCommandLineSyntax::AutoDetect);
  if (!database)
    Errormsg::error("Cannot read the compilation database " + fileName + ": " + problem);

  Reader reader{fileName};
  std::map<std::string, bool> wanted; // selected file -> found in the database
  for (const std::string &file : selected)
    wanted.emplace(absolute("/", file), false);

  std::vector<DatabaseEntry> entries;
  std::map<std::string, std::size_t> byFile; // file -> its place in `entries`
  int number = 0, skipped = 0;
  for (const clang::tooling::CompileCommand &command : database->getAllCompileCommands()) {
    ++number;
    std::string file = absolute(command.Directory, command.Filename);
    if (!selected.empty()) {
      auto it = wanted.find(file);
      if (it == wanted.end()) continue;
      it->second = true;
    }
    auto [entry, language] = reader.entry(command, number);
    // A mixed project's C++ or assembler files are left out with a note: the
    // program model is C. Naming one on the command line is an error.
    if (!language.empty()) {
      std::string problem = "the build compiles it as " + language + ", not C";
      if (!selected.empty()) reader.fail(number, entry.file, problem);
      Errormsg::warn(fileName + ", entry " + std::to_string(number) + " (" + entry.file +
                     "): skipped: " + problem);
      ++skipped;
      continue;
    }
    auto [seen, isNew] = byFile.emplace(entry.file, entries.size());
    if (isNew) {
      entries.push_back(std::move(entry));
      continue;
    }
    const DatabaseEntry &first = entries[seen->second];
    if (first.flags != entry.flags || first.directory != entry.directory)
      reader.fail(number, entry.file,
                  "the file is compiled with other flags in entry " + std::to_string(first.number));
  }
  for (const auto &[file, found] : wanted)
    if (!found) Errormsg::error(file + " is not in the compilation database " + fileName);
  if (entries.empty())
    Errormsg::error("The compilation database " + fileName +
                    (skipped ? " has no C files" : " has no entries"));
  return entries;
}

} // namespace Frontc
