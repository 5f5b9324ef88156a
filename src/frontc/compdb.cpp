#include "frontc/compdb.h"

#include "cil/errormsg.h"

#include <clang/Driver/Options.h>
#include <clang/Driver/ToolChain.h>
#include <clang/Driver/Types.h>
#include <clang/Tooling/JSONCompilationDatabase.h>

#include <llvm/Option/Arg.h>
#include <llvm/Option/ArgList.h>
#include <llvm/Option/OptTable.h>
#include <llvm/Support/Allocator.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/VirtualFileSystem.h>
#include <llvm/Support/YAMLParser.h>
#include <llvm/TargetParser/Host.h>
#include <llvm/TargetParser/Triple.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

namespace Frontc {

namespace {

namespace opt = clang::driver::options;

// The options that change what the preprocessor or the parser sees. Every
// other option Clang knows (optimisation, warnings, code generation, output
// files, dependency files, the target: it chooses the machine, see
// readMachine) is left out.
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

namespace types = clang::driver::types;

// The language Clang gives a file by its extension; TY_INVALID without one
// or for one Clang does not know.
types::ID typeByExtension(const std::string &file) {
  llvm::StringRef extension = llvm::sys::path::extension(file);
  return extension.empty() ? types::TY_INVALID
                           : types::lookupTypeForExtension(extension.drop_front());
}

// The language the build compiles `file` in, as Clang names it, when it is
// not C: `-x` when given, else the file's extension. Empty for C.
std::string otherLanguage(const llvm::opt::InputArgList &args, const std::string &file) {
  types::ID type = types::TY_INVALID;
  if (const llvm::opt::Arg *x = args.getLastArg(opt::OPT_x))
    type = types::lookupTypeForTypeSpecifier(x->getValue());
  else
    type = typeByExtension(file);
  if (type == types::TY_C || type == types::TY_PP_C) return "";
  if (type == types::TY_INVALID) return "an unknown language";
  return types::getTypeName(type);
}

// The machine `compiler` builds for with `args`, as Clang's driver reads
// them: the target its name starts with (i686-linux-gnu-gcc), else the
// host's (cc, gcc, clang); then --target= or -target; then -m32 or -m64.
void readMachine(const std::string &compiler, const llvm::opt::ArgList &args,
                 DatabaseEntry &entry) {
  llvm::Triple triple(llvm::sys::getDefaultTargetTriple());
  clang::driver::ParsedClangName name =
      clang::driver::ToolChain::getTargetAndModeFromProgramName(compiler);
  if (!name.TargetPrefix.empty()) triple = llvm::Triple(llvm::Triple::normalize(name.TargetPrefix));
  if (const llvm::opt::Arg *target = args.getLastArg(opt::OPT_target))
    triple = llvm::Triple(llvm::Triple::normalize(target->getValue()));
  if (const llvm::opt::Arg *width =
          args.getLastArg(opt::OPT_m16, opt::OPT_m32, opt::OPT_m64, opt::OPT_mx32)) {
    if (width->getOption().matches(opt::OPT_m64)) {
      triple = triple.get64BitArchVariant();
    } else if (width->getOption().matches(opt::OPT_m32)) {
      triple = triple.get32BitArchVariant();
    } else {
      entry.machineProblem = "`" + width->getAsString(args) +
                             "' builds for an ABI the model has no machine for (i386, x86_64)";
      return;
    }
  }
  if (triple.getArch() == llvm::Triple::x86 && triple.getEnvironment() != llvm::Triple::CODE16)
    entry.machine = "i386";
  else if (triple.getArch() == llvm::Triple::x86_64 && !triple.isX32())
    entry.machine = "x86_64";
  else
    entry.machineProblem = "the build compiles it for " + triple.str() +
                           ", which the model has no machine for (i386, x86_64)";
}

// No database or response file comes near this size: past it, the file is
// not the build's (or it is a device that never ends).
constexpr std::uint64_t largestDataFile = std::uint64_t(1) << 30;

// Why a file that is not a regular file cannot be read, for messages.
std::string kindOf(const llvm::sys::fs::file_status &status) {
  using llvm::sys::fs::file_type;
  const char *kind = "something else";
  switch (status.type()) {
  case file_type::directory_file:
    kind = "a folder";
    break;
  case file_type::fifo_file:
    kind = "a FIFO";
    break;
  case file_type::block_file:
  case file_type::character_file:
    kind = "a device";
    break;
  case file_type::socket_file:
    kind = "a socket";
    break;
  default:
    break;
  }
  return std::string("it is ") + kind + ", not a regular file";
}

// Why a file the build made (the database, a response file) is not read:
// only regular files of a plausible size are, so that a FIFO or a device
// cannot hold the run. Empty when it can be read, or when it is missing or a
// folder (opening it says so).
std::string unreadableData(const std::string &path) {
  llvm::sys::fs::file_status status;
  if (llvm::sys::fs::status(path, status)) return "";
  if (status.type() == llvm::sys::fs::file_type::directory_file) return "";
  if (status.type() != llvm::sys::fs::file_type::regular_file) return kindOf(status);
  if (status.getSize() > largestDataFile) return "it is larger than 1 GB";
  return "";
}

// The real file system, opening only what unreadableData() lets through;
// what it refused, and why, is kept for the message.
class BuildDataFiles : public llvm::vfs::ProxyFileSystem {
public:
  BuildDataFiles() : ProxyFileSystem(llvm::vfs::createPhysicalFileSystem()) {}

  llvm::ErrorOr<std::unique_ptr<llvm::vfs::File>>
  openFileForRead(const llvm::Twine &path) override {
    std::string name = path.str();
    if (std::string problem = unreadableData(name); !problem.empty()) {
      refused = name + ": " + problem;
      return std::make_error_code(std::errc::invalid_argument);
    }
    opened.push_back(name);
    return ProxyFileSystem::openFileForRead(path);
  }

  std::string refused;
  std::vector<std::string> opened;
};

// The first syntax error in `text`, as "line L, column C: what", or empty;
// `documents` counts the documents read. Clang's loader reads the database
// with the same YAML reader, prints its error and keeps what came before.
std::string firstSyntaxError(llvm::StringRef text, int &documents) {
  llvm::SourceMgr sources;
  std::string first;
  sources.setDiagHandler(
      [](const llvm::SMDiagnostic &d, void *context) {
        std::string &found = *static_cast<std::string *>(context);
        if (found.empty())
          found = "line " + std::to_string(d.getLineNo()) + ", column " +
                  std::to_string(d.getColumnNo() + 1) + ": " + d.getMessage().str();
      },
      &first);
  llvm::yaml::Stream stream(text, sources);
  documents = 0;
  for (llvm::yaml::document_iterator d = stream.begin(); d != stream.end() && first.empty(); ++d) {
    ++documents;
    d->skip();
  }
  if (first.empty() && stream.failed()) first = "a syntax error";
  return first;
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

  // Replaces each @file by the words it holds, as GCC and Clang do; names
  // are relative to the entry's working directory. A missing file stays a
  // word of its own.
  void expandResponseFiles(llvm::SmallVectorImpl<const char *> &words,
                           llvm::BumpPtrAllocator &memory, DatabaseEntry &entry) const {
    BuildDataFiles files;
    llvm::cl::ExpansionContext expansion(memory, llvm::cl::TokenizeGNUCommandLine);
    expansion.setVFS(&files).setCurrentDir(entry.directory);
    if (llvm::Error error = expansion.expandResponseFiles(words)) {
      std::string message = llvm::toString(std::move(error));
      if (!files.refused.empty()) message = files.refused;
      fail(entry.number, entry.file, "cannot read a response file: " + message);
    }
    entry.responseFiles.insert(entry.responseFiles.end(), files.opened.begin(), files.opened.end());
  }

  // Keeps `arg` in the entry's flags when it changes what the preprocessor
  // or the parser sees; `carrier` is the flag that passed it on (-Wp,
  // -Xpreprocessor), empty for the command's own.
  void keep(const llvm::opt::Arg &arg, const llvm::opt::ArgList &args, const std::string &carrier,
            DatabaseEntry &result) const {
    const llvm::opt::Option &o = arg.getOption();
    std::string in = carrier.empty() ? "" : " in `" + carrier + "'";
    if (o.matches(opt::OPT_UNKNOWN))
      fail(result.number, result.file, "unknown flag `" + arg.getAsString(args) + "'" + in);
    if (o.getKind() == llvm::opt::Option::InputClass) {
      // What GCC would read as a response file, left as it was: not there.
      if (llvm::StringRef(arg.getValue()).starts_with("@"))
        fail(result.number, result.file,
             "response file " + absolute(result.directory, arg.getValue() + 1) + " not found" + in);
      return;
    }
    bool kept = false;
    for (unsigned id : keptOptions)
      kept |= o.matches(id);
    if (!kept) return;
    if (namesIncludeFolder(arg)) {
      std::string folder = absolute(result.directory, arg.getValue());
      if (llvm::sys::fs::is_directory(folder))
        ++includeFoldersFound;
      else
        missingIncludeFolders.push_back(folder);
    }
    llvm::opt::ArgStringList spelled;
    arg.render(args, spelled);
    for (const char *word : spelled)
      result.flags.push_back(word);
  }

  // Builds name include folders that do not exist (CMake's for a target
  // without such a folder, say), and gcc passes over them: each is noted
  // once. When none of an entry's include folders exists, the tree has moved
  // since the build, and the entry cannot be read as it was built.
  mutable int includeFoldersFound = 0;
  mutable std::vector<std::string> missingIncludeFolders{};
  mutable std::set<std::string> missingNoted{};

  Read entry(const clang::tooling::CompileCommand &command, const std::string &directory,
             int number) const {
    includeFoldersFound = 0;
    missingIncludeFolders.clear();
    Read read = readEntry(command, directory, number);
    if (missingIncludeFolders.empty() || !read.language.empty()) return read;
    if (includeFoldersFound == 0)
      fail(number, read.entry.file,
           "include folder " + missingIncludeFolders.front() + " does not exist");
    for (const std::string &folder : missingIncludeFolders)
      if (missingNoted.insert(folder).second)
        Errormsg::warn(databaseName + ", entry " + std::to_string(number) + " (" + read.entry.file +
                       "): include folder " + folder +
                       " does not exist; it is passed over, as gcc does");
    return read;
  }

  Read readEntry(const clang::tooling::CompileCommand &command, const std::string &directory,
                 int number) const {
    Read read;
    DatabaseEntry &result = read.entry;
    result.number = number;
    result.directory = directory;
    result.file = absolute(directory, command.Filename);
    if (!llvm::sys::fs::is_directory(result.directory))
      fail(number, result.file, "the working directory " + result.directory + " does not exist");
    llvm::sys::fs::file_status status;
    if (llvm::sys::fs::status(result.file, status)) fail(number, result.file, "no such file");
    if (status.type() != llvm::sys::fs::file_type::regular_file)
      fail(number, result.file, kindOf(status));
    if (command.CommandLine.empty()) fail(number, result.file, "no compiler command");

    // The first word is the compiler.
    llvm::BumpPtrAllocator memory;
    llvm::SmallVector<const char *, 32> argv;
    for (const std::string &word : llvm::ArrayRef(command.CommandLine).drop_front())
      argv.push_back(word.c_str());
    expandResponseFiles(argv, memory, result);
    unsigned missingIndex = 0, missingCount = 0;
    const llvm::opt::OptTable &table = clang::driver::getDriverOptTable();
    const llvm::opt::Visibility clangFlags(opt::ClangOption);
    llvm::opt::InputArgList args = table.ParseArgs(argv, missingIndex, missingCount, clangFlags);
    // Other languages' flags are theirs: they are not looked at.
    read.language = otherLanguage(args, result.file);
    if (!read.language.empty()) return read;
    if (missingCount)
      fail(number, result.file,
           "flag `" + std::string(args.getArgString(missingIndex)) + "' needs an argument");
    readMachine(command.CommandLine.front(), args, result);

    // What -Wp, and -Xpreprocessor hand to the preprocessor, with the flag
    // that carried each word. The preprocessor expands response files too.
    llvm::SmallVector<const char *, 8> passedOn;
    std::vector<std::string> carriers;
    for (const llvm::opt::Arg *arg : args) {
      if (!arg->getOption().matches(opt::OPT_Wp_COMMA) &&
          !arg->getOption().matches(opt::OPT_Xpreprocessor)) {
        keep(*arg, args, "", result);
        continue;
      }
      llvm::SmallVector<const char *, 4> values(arg->getValues().begin(), arg->getValues().end());
      expandResponseFiles(values, memory, result);
      passedOn.append(values);
      carriers.resize(passedOn.size(), arg->getAsString(args));
    }
    if (passedOn.empty()) return read;

    // The preprocessor reads them after the command's own flags (GCC and
    // Clang both place them there), as flags of its own: checked and kept
    // as the others are.
    llvm::opt::InputArgList passedArgs =
        table.ParseArgs(passedOn, missingIndex, missingCount, clangFlags);
    if (missingCount)
      fail(number, result.file,
           "flag `" + std::string(passedArgs.getArgString(missingIndex)) +
               "' needs an argument in `" + carriers[missingIndex] + "'");
    for (const llvm::opt::Arg *arg : passedArgs) {
      const std::string &carrier = carriers[arg->getIndex()];
      if (arg->getOption().matches(opt::OPT_Wp_COMMA) ||
          arg->getOption().matches(opt::OPT_Xpreprocessor))
        fail(number, result.file,
             "flag `" + arg->getAsString(passedArgs) + "' in `" + carrier +
                 "': the preprocessor has no such flag");
      keep(*arg, passedArgs, carrier, result);
    }
    return read;
  }
};

// An entry's flags one option a string: a value Clang spells as a word of
// its own joins its key ("-D X=1").
std::vector<std::string> options(const std::vector<std::string> &flags) {
  std::vector<std::string> grouped;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    bool takesNext =
        flags[i].starts_with("-") && i + 1 < flags.size() && !flags[i + 1].starts_with("-");
    grouped.push_back(takesNext ? flags[i] + " " + flags[i + 1] : flags[i]);
    i += takesNext;
  }
  return grouped;
}

// The options by which a shared library's build of a file differs from the
// static one's: position-independent code, and the macro CMake defines for
// the library's exports (`-Dzlib_EXPORTS`).
std::vector<std::string> withoutSharedBuildFlags(const std::vector<std::string> &flags) {
  std::vector<std::string> kept;
  for (std::string &option : options(flags)) {
    llvm::StringRef o(option);
    bool definition = o.consume_front("-D");
    o = o.ltrim(' ');
    bool sharedOnly = option == "-fPIC" || option == "-fpic" || option == "-fPIE" ||
                      option == "-fpie" || (definition && (o == "PIC" || o.ends_with("_EXPORTS")));
    if (!sharedOnly) kept.push_back(std::move(option));
  }
  return kept;
}

// " (`-D X=2' here, `-D X=1' there)": the options one entry has and the
// other has not.
std::string differingFlags(const DatabaseEntry &there, const DatabaseEntry &here) {
  auto onlyIn = [](const std::vector<std::string> &a, const std::vector<std::string> &b) {
    std::string words;
    for (const std::string &option : a)
      if (std::find(b.begin(), b.end(), option) == b.end())
        words += (words.empty() ? "`" : " `") + option + "'";
    return words.empty() ? std::string("nothing") : words;
  };
  // From two folders, relative names may mean other files: both are said,
  // and the flags too where they differ.
  const std::string folders =
      there.directory == here.directory
          ? std::string()
          : "from " + here.directory + " here, " + there.directory + " there";
  std::vector<std::string> mine = options(here.flags), theirs = options(there.flags);
  std::string flags;
  if (std::is_permutation(mine.begin(), mine.end(), theirs.begin(), theirs.end())) {
    if (mine != theirs) flags = "the same flags in another order";
  } else {
    flags = onlyIn(mine, theirs) + " here, " + onlyIn(theirs, mine) + " there";
  }
  if (folders.empty()) return " (" + flags + ")";
  return " (" + folders + (flags.empty() ? "" : "; " + flags) + ")";
}

// A relative working directory is relative to the database's folder, made
// absolute; one that names the current folder is kept as written, so that
// a run from the database's folder names the files as the database does.
std::string workingDirectory(const std::string &databaseFile, const std::string &directory) {
  if (!llvm::sys::path::is_relative(directory)) return directory;
  llvm::SmallString<256> folder(llvm::sys::path::parent_path(databaseFile));
  llvm::sys::path::append(folder, directory);
  llvm::sys::fs::make_absolute(folder);
  llvm::sys::path::remove_dots(folder, /*remove_dot_dot=*/true);
  llvm::SmallString<256> current;
  if (!llvm::sys::fs::current_path(current) && folder == current) return directory;
  return std::string(folder.str());
}

// The database in `fileName`, read completely, or Errormsg::Error.
std::unique_ptr<clang::tooling::JSONCompilationDatabase> load(const std::string &fileName) {
  auto cannot = [&](const std::string &problem) {
    Errormsg::error("Cannot read the compilation database " + fileName + ": " + problem);
  };
  if (std::string problem = unreadableData(fileName); !problem.empty()) cannot(problem);
  // Read as Clang's loader reads it: not mapped, the build may rewrite it.
  llvm::ErrorOr<std::unique_ptr<llvm::MemoryBuffer>> text =
      llvm::MemoryBuffer::getFile(fileName, /*IsText=*/false, /*RequiresNullTerminator=*/true,
                                  /*IsVolatile=*/true);
  if (std::error_code error = text.getError())
    cannot("Error while opening JSON database: " + error.message());
  std::string problem;
  std::unique_ptr<clang::tooling::JSONCompilationDatabase> database =
      clang::tooling::JSONCompilationDatabase::loadFromBuffer(
          (*text)->getBuffer(), problem, clang::tooling::JSONCommandLineSyntax::AutoDetect);
  if (!database) cannot(problem);
  // Clang's loader keeps the entries before a syntax error, and reads only
  // the first of several documents: what follows would be dropped unseen.
  int documents = 0;
  std::string broken = firstSyntaxError((*text)->getBuffer(), documents);
  if (!broken.empty()) cannot("it is cut short or broken at " + broken);
  if (documents > 1) cannot("it holds " + std::to_string(documents) + " JSON documents, not one");
  return database;
}

std::string databaseFile(const std::string &path) {
  if (!llvm::sys::fs::is_directory(path)) return path;
  llvm::SmallString<256> inFolder(path);
  llvm::sys::path::append(inFolder, "compile_commands.json");
  return std::string(inFolder.str());
}

} // namespace

std::string buildMachine(const std::string &path, const std::vector<DatabaseEntry> &entries) {
  const std::string fileName = databaseFile(path);
  auto named = [&](const DatabaseEntry &e) {
    return "entry " + std::to_string(e.number) + " (" + e.file + ")";
  };
  const DatabaseEntry *first = nullptr;
  for (const DatabaseEntry &entry : entries) {
    if (entry.machine.empty())
      Errormsg::error(fileName + ", " + named(entry) + ": " + entry.machineProblem);
    if (!first) first = &entry;
    if (entry.machine != first->machine)
      Errormsg::error(fileName + ": " + named(*first) + " is compiled for " + first->machine +
                      ", " + named(entry) + " for " + entry.machine +
                      "; build for one machine, or choose one with --machine");
  }
  return first ? first->machine : "";
}

std::string languageByExtension(const std::string &file) {
  types::ID type = typeByExtension(file);
  if (type == types::TY_INVALID || type == types::TY_C || type == types::TY_PP_C ||
      type == types::TY_CHeader)
    return "";
  return types::getTypeName(type);
}

// The object an entry makes: its "output", else its -o; empty when neither.
std::string objectOf(const clang::tooling::CompileCommand &command) {
  if (!command.Output.empty()) return command.Output;
  const std::vector<std::string> &words = command.CommandLine;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "-o" && i + 1 < words.size()) return words[i + 1];
    if (words[i].starts_with("-o") && words[i].size() > 2) return words[i].substr(2);
  }
  return "";
}

std::vector<DatabaseEntry> readCompilationDatabase(const std::string &path,
                                                   const std::vector<std::string> &selected) {
  const std::string fileName = databaseFile(path);
  std::unique_ptr<clang::tooling::JSONCompilationDatabase> database = load(fileName);

  Reader reader{fileName};
  std::map<std::string, bool> wanted; // selected file -> found in the database
  for (const std::string &file : selected)
    wanted.emplace(absolute("/", file), false);

  std::vector<DatabaseEntry> entries;
  std::map<std::string, std::size_t> byFile; // file -> its place in `entries`
  int number = 0, skipped = 0;
  bool notedSharedBuilds = false;
  for (const clang::tooling::CompileCommand &command : database->getAllCompileCommands()) {
    ++number;
    std::string directory = workingDirectory(fileName, command.Directory);
    std::string file = absolute(directory, command.Filename);
    if (!selected.empty()) {
      // A program is named by its sources or by its objects, as its link
      // command lists them.
      std::vector<std::string> names = {file};
      if (std::string object = objectOf(command); !object.empty())
        names.push_back(absolute(directory, object));
      bool taken = false;
      for (const std::string &name : names) {
        llvm::SmallString<256> absoluteName(name);
        llvm::sys::fs::make_absolute(absoluteName);
        auto it = wanted.find(absolute("/", std::string(absoluteName.str())));
        if (it == wanted.end()) continue;
        it->second = taken = true;
      }
      if (!taken) continue;
    }
    auto [entry, language] = reader.entry(command, directory, number);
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
    DatabaseEntry &first = entries[seen->second];
    // Built for two machines, the file is in two programs.
    if (first.machine != entry.machine && !first.machine.empty() && !entry.machine.empty())
      reader.fail(number, entry.file,
                  "the file is compiled for " + first.machine + " in entry " +
                      std::to_string(first.number) + ", for " + entry.machine +
                      " here; build for one machine");
    if (first.flags == entry.flags && first.directory == entry.directory) continue;
    std::vector<std::string> staticFlags = withoutSharedBuildFlags(entry.flags);
    if (first.directory == entry.directory && withoutSharedBuildFlags(first.flags) == staticFlags) {
      // libtool and CMake compile a library's files once for the static and
      // once for the shared library: the program is read as the static
      // build compiles it.
      if (!notedSharedBuilds) {
        Errormsg::log("Files compiled for both a static and a shared library are read as the "
                      "static build compiles them (first " +
                      entry.file + ", entries " + std::to_string(first.number) + " and " +
                      std::to_string(number) + ")\n");
        notedSharedBuilds = true;
      }
      if (entry.flags.size() < first.flags.size()) first = std::move(entry);
      continue;
    }
    reader.fail(number, entry.file,
                "the file is compiled with other flags in entry " + std::to_string(first.number) +
                    differingFlags(first, entry) +
                    "; build one configuration, or name the files or objects of one program after "
                    "--compdb");
  }
  for (const auto &[file, found] : wanted)
    if (!found) Errormsg::error(file + " is not in the compilation database " + fileName);
  if (entries.empty())
    Errormsg::error("The compilation database " + fileName +
                    (skipped ? " has no C files" : " has no entries"));
  return entries;
}

} // namespace Frontc
