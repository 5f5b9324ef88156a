/*
 * Turns the command line into settings. resetSettings() puts starting values in place,
 * buildOptionTable() ties the options to the actions that change them, and readCommandLine() walks
 * the words and runs an action as soon as its option is met. Order therefore counts: a later
 * option overrides an earlier one that sets the same thing. An action refuses its argument by
 * throwing OptionRejected, which the reader turns into a message, the usage listing and status 2,
 * while CommandLineExit passes through to the caller. The table is built before the reading, and
 * its first heading quotes the stage switches of that moment.
 */
#include "driver/options.h"

#include "cil/builtins.h"
#include "cil/errormsg.h"
#include "cil/machine.h"
#include "cil/settings.h"
#include "driver/output_files.h"
#include "driver/outputs.h"
#include "driver/parallel_parse.h"
#include "frontc/frontc.h"
#include "passes/rmtmps.h"
#include "printer/printer.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace Main {

bool doMerge = true;
bool doGlobInit = true;
bool doVarnel = true;
bool stripASM = false;
bool printStages = false;
bool printStats = false;
std::string libDir;
std::string compilationDatabase;
// Stays 1 until resetSettings() puts the result of availableCores() here or -j gives a count of
// its own.
unsigned parseJobs = 1;
// Tells an explicit `--machine i386' from the i386 that resetSettings() selects; the machine
// setting itself looks the same in both cases.
bool machineGiven = false;
std::vector<LanguageChoice> languageChoices;
Frontc::Options frontendOptions;

// Has to run before buildOptionTable() when a process reads several command lines, or the
// default-stages line would show the switches the last one left behind.
void resetSettings() {
  doMerge = doGlobInit = doVarnel = true;
  stripASM = false;
  printStages = printStats = false;
  Rmtmps::keepUnused = false;
  cil::doCheck = false;
  libDir.clear();
  compilationDatabase.clear();
  languageChoices.clear();
  parseJobs = availableCores();
  machineGiven = false;
  cil::setMachine(cil::MachineKind::I386);
  cil::entryPointName = "main";
  // The C this program writes is meant to be read again, by this program
  // too: tool pragmas stay pragmas (a drune pragma keeps working) and casts
  // keep their qualifiers.
  cil::printerSettings = cil::PrinterSettings{};
  // Must follow the assignment of a fresh PrinterSettings, which replaces the whole object and
  // would undo it.
  cil::printerSettings.printForCilInput = true;
}

// The base of the --only options: each calls this first and then raises its own switch.
void doNothing() {
  doMerge = doGlobInit = doVarnel = false;
}

// Turning the flag off leaves flushOutput alone, so `--debug x --nodebug x' ends with debugging
// off and flushing still on.
void setDebugFlag(bool on, const std::string &) {
  Errormsg::debugFlag = on;
  if (on) Errormsg::flushOutput = true;
}

void setTraceDepth(long long depth) {
  // Clamped before the narrowing, so a depth beyond int keeps its meaning: 5000000000 becomes
  // INT_MAX instead of some unrelated number.
  cil::printDepth = static_cast<int>(std::clamp<long long>(depth, INT_MIN, INT_MAX));
}

// ---------------------------------------------------------------- --recurse

namespace {

// The calls of recursiveAddThing; the deepest one records where its frame is,
// so that the size of one frame can be measured.
[[gnu::noinline]] long long nestedCalls(long long n, std::uintptr_t *deepestFrame) {
  // Being volatile, the array has to live in the frame, so a call takes up real stack and the
  // array's address marks where the frame lies.
  volatile char frame[64];
  frame[0] = 0;
  if (n <= 0) {
    // Only the innermost call gets here with a place to write to; recursiveAddThing() passes null
    // because it measures nothing.
    if (deepestFrame) *deepestFrame = reinterpret_cast<std::uintptr_t>(&frame[0]);
    return 0;
  }
  // The sum and the read of frame[0] come after the inner call, so this is no tail call and the
  // frame is still needed while the inner ones run. frame[0] is 0 and adds nothing: n = 2 gives 1
  // + (1 + 0 + 0) + 0 = 2.
  return 1 + nestedCalls(n - 1, deepestFrame) + frame[0];
}

} // namespace

long long recursiveAddThing(long long n) {
  return nestedCalls(n, nullptr);
}

// Divides the stack left below the current frame, less a margin, by the measured size of one
// frame. With 8 MiB left and frames of 112 bytes that is (8388608 - 1048576) / 112 = 65536 calls.
long long maxRecursionFromHere() {
  std::uintptr_t outer = 0, inner = 0;
  // Both measurements start from this same frame and the second goes one call deeper, so the two
  // recorded addresses lie one frame apart.
  nestedCalls(0, &outer);
  nestedCalls(1, &inner);
  // A deeper frame has the lower address where the stack grows down. Any other result becomes 0
  // and is then replaced by 256, as the size is a divisor below.
  std::uintptr_t frameSize = outer > inner ? outer - inner : 0;
  if (frameSize == 0) frameSize = 256;

  pthread_attr_t attr;
  void *stackLow = nullptr;
  std::size_t stackSize = 0;
  if (pthread_getattr_np(pthread_self(), &attr) != 0)
    return 10000; // bounds unknown: stay well inside any stack
  // stackLow is the lowest address of the stack, the end that the nested calls run towards.
  pthread_attr_getstack(&attr, &stackLow, &stackSize);
  pthread_attr_destroy(&attr);

  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  auto low = reinterpret_cast<std::uintptr_t>(stackLow);
  const std::uintptr_t margin = 1 << 20; // for whatever runs after the calls
  // The subtraction below is unsigned: with the current frame already inside the margin it would
  // wrap round to an enormous count.
  if (here <= low + margin) return 0;
  return static_cast<long long>((here - low - margin) / frameSize);
}

namespace {

void recurseOption(long long n) {
  if (n < 0)
    throw OptionRejected("option `--recurse' expects a count of 0 or more, not " +
                         std::to_string(n));
  // Asked for right before the calls, because the answer depends on how much of the stack is in
  // use at this point.
  long long most = maxRecursionFromHere();
  if (n > most) {
    Errormsg::warn("--recurse " + std::to_string(n) + " is more than the stack holds; making " +
                   std::to_string(most) + " nested calls\n");
    n = most;
  }
  recursiveAddThing(n);
}

// ---------------------------------------------------------------- front end

void msvcOption() {
  cil::msvcMode = true;
  cil::printerSettings.msvcMode = true;
  Errormsg::warn("Will work in MSVC mode but will be using machine-dependent parameters for GCC "
                 "since you do not have the MSVC compiler installed\n");
}

// The entry behind the latest --cabsonly, kept so that a repeated option can drop the earlier
// file. It means something only while frontendOptions.cabsOnlyFile is not empty.
int cabsOnlyFileId = -1;

void cabsOnlyOption(const std::string &fileName) {
  // The file is prepared now, so that a bad name stops the run before
  // parsing; it replaces its target once it is completely written.
  if (!frontendOptions.cabsOnlyFile.empty()) OutputFiles::drop(cabsOnlyFileId);
  // The false asks for no open descriptor: prepare() closes the file again, and whoever writes it
  // goes by writePath.
  OutputFiles::Prepared file = OutputFiles::prepare(fileName, "CABS output file", false);
  if (file.id < 0) {
    // prepare() leaves the reason in errno, also for refusals it makes itself, such as EMFILE when
    // its table of entries is full.
    std::fprintf(stderr, "Error while opening output: %s: %s", fileName.c_str(),
                 std::strerror(errno));
    std::fflush(stderr);
    // Status 1 and no usage listing: the command line was well formed and the file was the
    // trouble, so this is not an OptionRejected.
    throw CommandLineExit{1};
  }
  cabsOnlyFileId = file.id;
  frontendOptions.cabsOnlyFile = fileName;
  frontendOptions.cabsOnlyWritePath = file.writePath;
  // The callback holds its own copy of the id, so it does not depend on what cabsOnlyFileId says
  // by the time the file is written.
  frontendOptions.cabsOnlyWritten = [id = file.id] {
    // Replacing a header the parse read is refused as for every output.
    if (std::string conflict = OutputFiles::findConflict(id, headersRead()); !conflict.empty()) {
      // Removes the temporary and leaves the target untouched. The commit() further down then
      // finds no live entry and returns true, so the conflict is not followed by a second message
      // about writing.
      OutputFiles::drop(id);
      Errormsg::error(conflict + "\n");
    }
    if (!OutputFiles::commit(id))
      Errormsg::error("Cannot write " + frontendOptions.cabsOnlyFile + ": " + std::strerror(errno) +
                      "\n");
  };
}

void jobsOption(const std::string &value) {
  // A count of threads: digits only, at least one.
  unsigned jobs = 0;
  const char *last = value.data() + value.size();
  // from_chars stops at the first character that does not fit, hence the comparison of end with
  // last: `4x' parses as 4 but is refused. It takes no sign for an unsigned, so `-3' and `+2'
  // fail, and a count too large for unsigned comes back as an error.
  auto [end, error] = std::from_chars(value.data(), last, jobs);
  if (value.empty() || error != std::errc() || end != last || jobs == 0)
    throw OptionRejected("option `-j' expects a number of jobs of 1 or more, not `" + value + "'");
  parseJobs = jobs;
}

// As GCC's -x: it applies to the files named after it.
void languageOption(const std::string &language) {
  if (language != "c" && language != "none")
    throw OptionRejected("option `-x' expects c or none, not `" + language + "'");
  // The present length of the input list is the place the next file will take. In `a.c -x c b.h'
  // one file is known when -x is read, so from is 1 and a.c is not affected.
  languageChoices.push_back({inputFiles.size(), language == "c"});
}

void machineOption(const std::string &name) {
  std::optional<cil::MachineKind> kind = cil::machineNamed(name);
  if (!kind) throw OptionRejected("option `--machine' expects i386 or x86_64, not `" + name + "'");
  cil::setMachine(*kind);
  machineGiven = true;
}

// Takes effect in its turn: `--version --nosuch' prints the version and ends with status 0, while
// `--nosuch --version' fails with status 2 before getting here.
void versionOption() {
  std::printf("varnel %s\nbuilt with %s\n", VARNEL_VERSION, Frontc::clangVersion().c_str());
  std::fflush(stdout);
  throw CommandLineExit{0};
}

// For options that are listed and recognized but refused when used. --patchFile takes a text, so
// without a following word the complaint is about the missing argument instead.
[[noreturn]] void unsupported(const std::string &option) {
  throw OptionRejected("option `" + option + "' is not supported");
}

// ---------------------------------------------------------------- table makers

OptionEntry heading(std::string text) {
  // A heading has no action to call. Its empty key keeps it from being matched, since the words
  // looked up in the table start with `-'.
  return OptionEntry{"", ArgKind::None, {}, {}, {}, text};
}

OptionEntry flag(std::string key, std::function<void()> action, std::string help) {
  return OptionEntry{std::move(key), ArgKind::None, std::move(action), {}, {}, std::move(help)};
}

OptionEntry text(std::string key, std::function<void(const std::string &)> action,
                 std::string help) {
  return OptionEntry{std::move(key), ArgKind::Text, {}, std::move(action), {}, std::move(help)};
}

OptionEntry integer(std::string key, std::function<void(long long)> action, std::string help) {
  return OptionEntry{std::move(key), ArgKind::Integer, {}, {}, std::move(action), std::move(help)};
}

// A text option whose argument may also be glued to its key.
OptionEntry joinedText(std::string key, Joining joining,
                       std::function<void(const std::string &)> action, std::string help) {
  // Building on text() makes onText the action for both spellings, so the reader can call it for a
  // glued argument without looking at the kind.
  OptionEntry entry = text(std::move(key), std::move(action), std::move(help));
  entry.joining = joining;
  return entry;
}

// Hands the option to the preprocessor as Clang spells it: glued to the key,
// or as two words.
std::function<void(const std::string &)> preprocessorFlag(std::string key, bool separate = false) {
  // The key is copied into the closure, which outlives this call. `-I dir' and `-Idir' both append
  // the single word `-Idir'; with separate set, `-include a.h' appends two words. Appending keeps
  // the order of the command line, which matters for search paths and for -D against -U.
  return [key, separate](const std::string &value) {
    std::vector<std::string> &args = frontendOptions.preprocessorArgs;
    if (separate) {
      args.push_back(key);
      args.push_back(value);
    } else {
      args.push_back(key + value);
    }
  };
}

std::function<void(const std::string &)> toSlot(OutputSlot &slot) {
  // Holds the slot by reference, so the slot has to outlive the table.
  return [&slot](const std::string &fileName) { outChannel(slot, fileName); };
}

} // namespace

std::vector<OptionEntry> buildOptionTable() {
  char defaultStages[128];
  // The longest line, with all three stages off, has 55 characters and fits the buffer easily. The
  // text is fixed here, so `--noMerge --help' still lists the stages as they were when the table
  // was built.
  std::snprintf(defaultStages, sizeof defaultStages, "(default stages:%s%s%s)\n",
                doMerge ? " merge" : " (no merge)", doGlobInit ? " globinit" : " (no globinit)",
                doVarnel ? " varnel" : " (no varnel)");

  // The order of the entries is the order of the usage listing, and of two entries with the same
  // key the reader would take the first.
  std::vector<OptionEntry> table = {
      heading(std::string("\n\t\tStage Control Options\n") + defaultStages),
      flag(
          "--noMerge", [] { doMerge = false; }, "do not merge multiple input files"),
      flag(
          "--noGlobInit", [] { doGlobInit = false; }, "do not pull out global initializers"),
      flag(
          "--noVarnel", [] { doVarnel = false; }, "do not translate the code into AST"),
      flag(
          "--doMerge", [] { doMerge = true; }, "do merge multiple input files"),
      flag(
          "--doGlobInit", [] { doGlobInit = true; }, "do pull out global initializers"),
      flag(
          "--doVarnel", [] { doVarnel = true; }, "do translate the code into AST"),
      flag(
          "--onlyMerge",
          [] {
            // The clearing comes first, as it would otherwise wipe out the switch set next. Later
            // options still add to the result: `--onlyMerge --doVarnel' leaves merge and varnel
            // on.
            doNothing();
            doMerge = true;
          },
          "only merge the input files"),
      flag(
          "--onlyGlobInit",
          [] {
            doNothing();
            doGlobInit = true;
          },
          "only pull out global initializers"),
      flag(
          "--onlyVarnel",
          [] {
            doNothing();
            doVarnel = true;
          },
          "only translate the code into AST"),

      heading("\n\t\tOutput Options\n(you may specify '-' or 'stdout' for output file names)\n"),
      text("--out", toSlot(defaultOutput), "the name of the final AST result file"),
      text("--log", openLog, "the name of the log file"),
      text("--cilout", toSlot(cilOutput),
           "the name of the cil file (or merged file, if many input files)"),
      text("--mergedout", toSlot(mergerOutput), "the name of the merged file"),
      text("--globinitout", toSlot(globinitOutput),
           "the name of the global-initializer-containting file"),
      text("--varnelout", toSlot(varnelOutput),
           "the name of the cil file after the translation to AST"),
      flag(
          "--noPrintLn",
          [] { cil::printerSettings.lineDirectives = cil::LineDirectiveStyle::None; },
          "don't output #line directives"),
      flag(
          "--commPrintLn",
          [] { cil::printerSettings.lineDirectives = cil::LineDirectiveStyle::Comment; },
          "output #line directives in comments"),
      flag(
          "--printCilAsIs", [] { cil::printerSettings.printCilAsIs = true; },
          "do not try to simplify the CIL when printing"),

      heading("\n\t\tGeneral Options\n"),
      flag(
          "--verbose", [] { Errormsg::verboseFlag = true; }, "turn on verbose mode"),
      flag(
          "--warnall", [] { Errormsg::warnFlag = true; }, "Show all warnings"),
      text(
          "--debug", [](const std::string &name) { setDebugFlag(true, name); },
          "<xxx> turns on debugging flag xxx"),
      text(
          "--nodebug", [](const std::string &name) { setDebugFlag(false, name); },
          "<xxx> turns off debugging flag xxx"),
      flag(
          "--flush", [] { Errormsg::flushOutput = true; },
          "Flush the output streams often (aids debugging)"),
      flag(
          "--check", [] { cil::doCheck = true; }, "turns on consistency checking of CIL"),
      flag(
          "--nocheck", [] { cil::doCheck = false; }, "turns off consistency checking of CIL"),
      flag(
          "--stats", [] { printStats = true; }, "print some statistics"),
      flag(
          "--stages",
          [] {
            printStages = true;
            // A switch of its own for the front end, which gets frontendOptions with each parse.
            frontendOptions.printStages = true;
          },
          "print the stages of the algorithm as they happen"),
      text("--tr", Trace::traceAddMulti, "<sys>: subsystem to show debug trace printfs for"),
      integer("--pdepth", setTraceDepth, "<n>: set max debug trace print depth (default: 5)"),
      integer("--recurse", recurseOption, "<n>: deliberately make stack grow to O(n) bytes"),
      text("--extrafiles", parseExtraFile,
           "<filename>: the name of a file that contains a list of additional files to process, "
           "separated by whitespace of newlines"),
      text(
          "--libdir", [](const std::string &dir) { libDir = dir; },
          "<s>: set the name of the Halvex library directory"),

      heading("\n\t\tMerging Options\n"),
      flag(
          "--keepunused", [] { Rmtmps::keepUnused = true; },
          "do not remove the unused variables and types"),

      heading("\n\t\tGlobal Initializer Options\n"),
      text(
          "--entryPoint", [](const std::string &name) { cil::entryPointName = name; },
          "<xxx> call globinit from program entry point xxx"),
      flag(
          "--stripASM", [] { stripASM = true; }, "remove inline assembly statements"),

      heading("\n\t\tParsing Options\n"),
      flag("--MSVC", msvcOption, "Produce MSVC output. Default is GNU"),

      // The front end's own entries.
      text("--cabsonly", cabsOnlyOption, "<fname>: CABS output file name"),
      flag(
          "--printComments", [] { frontendOptions.printComments = true; },
          ": print cabs tree structure in comments in cabs output"),
      text(
          "--patchFile", [](const std::string &) { unsupported("--patchFile"); },
          "<fname>: name the file containing patching transformations"),
      flag(
          "--printPatched", [] { unsupported("--printPatched"); },
          ": print patched CABS files after patching, to *.patched"),
      flag(
          "--printProtos", [] { unsupported("--printProtos"); },
          ": print prototypes to safec.proto.h"),
      joinedText("-I", Joining::Either, preprocessorFlag("-I"),
                 "<dir>: add a directory to the preprocessor's include search path"),
      joinedText("-D", Joining::Either, preprocessorFlag("-D"),
                 "<name[=value]>: define a preprocessor macro"),
      joinedText("-U", Joining::Either, preprocessorFlag("-U"),
                 "<name>: undefine a preprocessor macro"),
      joinedText("-include", Joining::Either, preprocessorFlag("-include", true),
                 "<file>: include the file before the first line of every source file"),
      joinedText("-isystem", Joining::Either, preprocessorFlag("-isystem", true),
                 "<dir>: add a directory to the system include search path"),
      joinedText("-std=", Joining::JoinedOnly, preprocessorFlag("-std="),
                 "<std>: read the sources as the C standard std (c99, gnu11, ...)"),

      // Options of this tool that the listing above does not have; new ones
      // go at the end of this section, before -help and --help.
      heading("\n\t\tAdditional Options\n"),
      text("--detailout", toSlot(detailOutput),
           "the name of the file of detail facts: locations, types, layouts and values"),
      text(
          "--compdb", [](const std::string &file) { compilationDatabase = file; },
          "<file>: parse the files of a compile_commands.json (or of the one in a folder) with "
          "their own flags; the source files named select some of them"),
      joinedText("-j", Joining::Either, jobsOption,
                 "<n>: parse and convert n files at once (default: the number of cores)"),
      flag("--version", versionOption,
           "print the version of varnel and of the Clang it is built with"),
      joinedText("-x", Joining::Either, languageOption,
                 "<lang>: read the source files named after it as C (c), or as their "
                 "extensions say (none)"),
      text("--machine", machineOption,
           "<name>: the machine the program is built for: i386 (the default) or x86_64; with "
           "--compdb and no --machine, the one the build compiles for"),
  };
  return table;
}

std::string usageListing(const std::vector<OptionEntry> &table, const std::string &usage) {
  std::string listing = usage + "\n";
  bool hasShortHelp = false, hasLongHelp = false;
  for (const OptionEntry &entry : table) {
    // Headings go through the same line with an empty key; the newline at the start of their text
    // sets the title apart from the blanks written before it.
    listing += "  " + entry.key + " " + entry.help + "\n";
    hasShortHelp |= entry.key == "-help";
    hasLongHelp |= entry.key == "--help";
  }
  // readCommandLine() understands both help words without any entry, so they are listed here
  // unless the table describes them itself.
  if (!hasShortHelp) listing += "  -help  display this list of options\n";
  if (!hasLongHelp) listing += "  --help display this list of options\n";
  return listing;
}

std::string programName(const std::vector<std::string> &args) {
  return args.empty() ? "(?)" : args[0];
}

namespace {

// Decimal, with an optional sign; nothing else.
bool parseInteger(const std::string &text, long long &value) {
  const char *first = text.data();
  const char *last = first + text.size();
  if (first != last && *first == '+') ++first;
  if (first == last) return false;
  auto [end, error] = std::from_chars(first, last, value);
  // Both tests are needed: `12x' parses without error but stops early, while a number too large
  // for long long is read to its end and reported as out of range.
  return error == std::errc() && end == last;
}

} // namespace

void readCommandLine(const std::vector<OptionEntry> &table, const std::vector<std::string> &args,
                     const std::function<void(const std::string &)> &anonymous,
                     const std::string &usage) {
  const std::string program = programName(args);
  // Does not return. It throws CommandLineExit, which is no OptionRejected, so the handlers below
  // let it through even when it is called inside their try blocks.
  auto fail = [&](const std::string &message) {
    std::fputs(message.c_str(), stderr);
    std::fputs(usageListing(table, usage).c_str(), stderr);
    std::fflush(stderr);
    throw CommandLineExit{2};
  };

  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string &arg = args[i];
    // An empty word counts as a file name here, but a lone `-' counts as an option; it can stand
    // for standard output only as the argument of an option such as --out.
    if (arg.empty() || arg[0] != '-') {
      anonymous(arg);
      continue;
    }
    const OptionEntry *entry = nullptr;
    // A whole-word match comes before any glued reading. JoinedOnly keys are passed over, so a
    // bare `-std=' finds nothing here, is too short for the glued search as well, and ends as an
    // unknown option.
    for (const OptionEntry &candidate : table)
      if (!candidate.key.empty() && candidate.key == arg &&
          candidate.joining != Joining::JoinedOnly) {
        entry = &candidate;
        break;
      }
    if (!entry) {
      // The argument glued to the key: the longest key that fits.
      const OptionEntry *glued = nullptr;
      // For `-j8' the key -j fits and `8' is left as the argument. The word must be longer than
      // the key, so the argument is not empty, and headings and plain options stay out because
      // their joining is Separate.
      for (const OptionEntry &candidate : table)
        if (candidate.joining != Joining::Separate && arg.size() > candidate.key.size() &&
            arg.starts_with(candidate.key) && (!glued || candidate.key.size() > glued->key.size()))
          glued = &candidate;
      if (glued) {
        try {
          glued->onText(arg.substr(glued->key.size()));
        } catch (const OptionRejected &rejection) {
          fail(program + ": " + rejection.message + ".\n");
        }
        continue;
      }
    }
    if (!entry) {
      // Looked at only after the table, so an entry named -help or --help takes precedence. The
      // listing goes to stderr as it does for errors, but the status is 0.
      if (arg == "-help" || arg == "--help") {
        std::fputs(usageListing(table, usage).c_str(), stderr);
        std::fflush(stderr);
        throw CommandLineExit{0};
      }
      fail(program + ": unknown option `" + arg + "'.\n");
    }
    try {
      switch (entry->kind) {
      case ArgKind::None:
        entry->onFlag();
        break;
      case ArgKind::Text:
        if (i + 1 >= args.size()) fail(program + ": option `" + arg + "' needs an argument.\n");
        // The next word is taken whatever it looks like: `--out --log' names a file called --log.
        // Stepping i here keeps the loop from reading that word again as an option.
        entry->onText(args[++i]);
        break;
      case ArgKind::Integer: {
        if (i + 1 >= args.size()) fail(program + ": option `" + arg + "' needs an argument.\n");
        long long value = 0;
        // The word is checked before i moves on, so the message can quote it as args[i + 1]. A
        // leading minus is no obstacle: in `--pdepth -1' the -1 is the value, not an option.
        if (!parseInteger(args[i + 1], value))
          fail(program + ": wrong argument `" + args[i + 1] + "'; option `" + arg +
               "' expects an integer.\n");
        ++i;
        entry->onInteger(value);
        break;
      }
      }
    } catch (const OptionRejected &rejection) {
      fail(program + ": " + rejection.message + ".\n");
    }
  }
}

} // namespace Main
