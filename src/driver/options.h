#pragma once

// The command line: the option table with its help texts, the usage listing,
// the reading rules with their messages and exit statuses, and the settings
// the options change.

#include "frontc/frontc.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace Main {

// ---------------------------------------------------------------- settings
// Set while the command line is read, only read afterwards.

// Stage switches.
extern bool doMerge;
extern bool doGlobInit;
extern bool doVarnel;
extern bool stripASM;

extern bool printStages;                // --stages
extern bool printStats;                 // --stats
extern std::string libDir;              // --libdir (consulted by nothing)
extern std::string compilationDatabase; // --compdb
extern unsigned parseJobs;              // -j: files parsed at once
// --machine sets cil::machine(); without it the machine is i386, or the
// build's under --compdb.
extern bool machineGiven;
// -x: the input files from `from` (a place in the input list) on are C
// whatever their names say (asC), or what their extensions say.
struct LanguageChoice {
  std::size_t from;
  bool asC;
};
extern std::vector<LanguageChoice> languageChoices;
// The front end's options (-I, -D, --cabsonly, ...), handed to each parse.
extern Frontc::Options frontendOptions;
// --check, --entryPoint and --keepunused set cil::doCheck,
// cil::entryPointName and Rmtmps::keepUnused.

// Puts every setting of this file back to its initial value.
void resetSettings();

// Switches merging, extraction and translation off.
void doNothing();
// Sets the front end's debug flag; "on" also turns on flush-often. The name is
// not consulted: there is one debug flag.
void setDebugFlag(bool on, const std::string &name);
// Sets the front end's maximum print depth.
void setTraceDepth(long long depth);
// Makes n nested calls of itself, each returning one more than the call
// inside it; returns n. Grows the stack by n frames.
long long recursiveAddThing(long long n);
// The most nested calls recursiveAddThing can make from here without
// exhausting the stack of the current thread.
long long maxRecursionFromHere();

// ---------------------------------------------------------------- the table

enum class ArgKind { None, Text, Integer };

// Where a text argument may be: the next command-line word, or also glued to
// the key in the same word ("-Idir"), or only there ("-std=c99").
enum class Joining { Separate, Either, JoinedOnly };

struct OptionEntry {
  std::string key; // empty for a section heading
  ArgKind kind = ArgKind::None;
  // Exactly one of these is set for an option; neither for a heading.
  std::function<void()> onFlag;
  std::function<void(const std::string &)> onText;
  std::function<void(long long)> onInteger;
  std::string help;
  Joining joining = Joining::Separate;
};

// An action's refusal of its argument; the reader reports it as
// "<program>: <message>.\n" followed by the usage listing, exit status 2.
struct OptionRejected : std::exception {
  std::string message;
  explicit OptionRejected(std::string m) : message(std::move(m)) {}
  const char *what() const noexcept override { return message.c_str(); }
};

// Ends the process while the command line is read (a bad command line or a
// help request), without the end-of-run work.
struct CommandLineExit {
  int status;
};

inline const char *const usageLine = "Usage: varnel [options] source-files";

// The driver's entries, then the front end's. The default-stages line of the
// first heading is composed from the stage switches as they are now.
std::vector<OptionEntry> buildOptionTable();

// The usage line, every entry, then -help and --help unless the table has them.
std::string usageListing(const std::vector<OptionEntry> &table, const std::string &usage);

// Reads args[1..] (args[0] is the program name) against the table; every
// argument that is not an option goes to `anonymous`. A word that is no key
// but starts with the key of an entry that takes its argument joined is that
// option with the rest of the word (the longest such key wins). Throws CommandLineExit
// after writing the message and usage listing of a bad command line, or the
// listing alone for -help/--help.
void readCommandLine(const std::vector<OptionEntry> &table, const std::vector<std::string> &args,
                     const std::function<void(const std::string &)> &anonymous,
                     const std::string &usage);

// The program name used in messages: the first word, or "(?)" without one.
std::string programName(const std::vector<std::string> &args);

} // namespace Main
