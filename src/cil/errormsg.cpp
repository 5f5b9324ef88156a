// Reporting: CIL's two families of reporters (Errormsg's print the message
// alone, cil's put currentLoc first), the had-errors flag, the current
// location and the settings flags.

#include "cil/errormsg.h"
#include "cil/report_observer.h"
#include "cil/transcript.h"

#include <string>
#include <vector>

namespace Errormsg {

// Builds each message line, shows it and, for the failing kinds, sets the thread's hadErrors and
// then throws Error. Both families end in report, which tells the observer, prints the line and
// adds the context stack if asked. The flag, the context stack, readingInput and currentLoc are
// per thread, while the settings, the log channel and the observer pointer are shared by the whole
// process.
constinit thread_local bool hadErrors = false;
constinit thread_local std::string_view readingInput;
bool verboseFlag = false;
bool warnFlag = false;
bool debugFlag = false;
bool flushOutput = false;
std::FILE *logChannel = stderr;

namespace {

std::vector<std::string> &contextStack() {
  // Local to the function, so each thread builds its own stack on first use.
  thread_local std::vector<std::string> stack;
  return stack;
}

void put(const std::string &text) {
  emit(stderr, text);
}

} // namespace

ReportObserver *reportObserver = nullptr;

// Shared by both families: the message line, then (when asked) the context.
void report(Severity severity, const std::string &line, bool withContext) {
  // The observer gets the bare line, before the newlines are added and before anything is printed.
  if (reportObserver) reportObserver->reported(severity, line);
  put("\n" + line + "\n");
  if (withContext) showContext();
}

void showContext() {
  const auto &stack = contextStack();
  std::string text;
  // Walks from the newest entry back and gathers the text first, so the whole stack goes out in
  // one emit call.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    text += "  Context : " + *it + "\n";
  if (!text.empty()) put(text);
}

void bug(const std::string &msg) {
  // Set before report, so an observer that looks at the flag already sees the failure.
  hadErrors = true;
  report(Severity::Bug, "Bug: " + msg, true);
  throw Error();
}

void error(const std::string &msg) {
  hadErrors = true;
  report(Severity::Error, "Error: " + msg, true);
  throw Error();
}

void unimp(const std::string &msg) {
  hadErrors = true;
  report(Severity::Unimplemented, "Unimplemented: " + msg, true);
  throw Error();
}

void warn(const std::string &msg) {
  report(Severity::Warning, "Warning: " + msg, true);
}

void warnOpt(const std::string &msg) {
  if (warnFlag) warn(msg);
}

void log(const std::string &msg) {
  // A null logChannel falls back to standard error.
  emit(logChannel ? logChannel : stderr, msg);
}

void s() {
  throw Error();
}

void pushContext(std::string text) {
  contextStack().push_back(std::move(text));
}

void popContext() {
  auto &stack = contextStack();
  // Popping an empty stack does nothing.
  if (!stack.empty()) stack.pop_back();
}

} // namespace Errormsg

namespace cil {

constinit thread_local Location currentLoc{};

std::string d_loc(const Location &loc) {
  return std::string(loc.file) + ":" + std::to_string(loc.line);
}

namespace {
std::string here() {
  return d_loc(currentLoc) + ": ";
}

// An error placed in a header names the input whose reading met it: with
// several inputs, a header's line alone does not say which one failed.
std::string inputOf(const Location &loc) {
  std::string_view input = Errormsg::readingInput;
  // No note outside the front end, for a location without a file, or when the location is already
  // in the input itself.
  if (input.empty() || loc.file.empty() || loc.file == input) return {};
  return " (while reading " + std::string(input) + ")";
}

std::string withInput(const std::string &msg, const Location &loc) {
  std::string note = inputOf(loc);
  if (note.empty()) return msg;
  // The note goes before trailing newlines: "bad type\n" met in a header becomes "bad type (while
  // reading a.c)\n". For a message of newlines alone, npos + 1 wraps to 0 and the note comes
  // first.
  size_t end = msg.find_last_not_of('\n') + 1;
  return msg.substr(0, end) + note + msg.substr(end);
}
} // namespace

void bug(const std::string &msg) {
  Errormsg::hadErrors = true;
  // Of the three raising reporters that use currentLoc, this one alone asks for the context stack.
  Errormsg::report(Errormsg::Severity::Bug, here() + "Bug: " + withInput(msg, currentLoc), true);
  throw Errormsg::Error();
}

void error(const std::string &msg) {
  Errormsg::hadErrors = true;
  Errormsg::report(Errormsg::Severity::Error, here() + "Error: " + withInput(msg, currentLoc),
                   false);
  throw Errormsg::Error();
}

void unimp(const std::string &msg) {
  Errormsg::hadErrors = true;
  Errormsg::report(Errormsg::Severity::Unimplemented,
                   here() + "Unimplemented: " + withInput(msg, currentLoc), false);
  throw Errormsg::Error();
}

void errorLoc(const Location &loc, const std::string &msg) {
  Errormsg::hadErrors = true;
  // Both the prefix and the input note come from loc; currentLoc plays no part.
  Errormsg::report(Errormsg::Severity::Error, d_loc(loc) + ": Error: " + withInput(msg, loc), true);
  throw Errormsg::Error();
}

void warn(const std::string &msg) {
  Errormsg::report(Errormsg::Severity::Warning, here() + "Warning: " + msg, false);
}

void warnOpt(const std::string &msg) {
  if (Errormsg::warnFlag) warn(msg);
}

void warnContext(const std::string &msg) {
  Errormsg::report(Errormsg::Severity::Warning, here() + "Warning: " + msg, true);
}

void warnContextOpt(const std::string &msg) {
  if (Errormsg::warnFlag)
    Errormsg::report(Errormsg::Severity::Warning, here() + "Warning: " + msg, false);
  Errormsg::showContext();
}

void warnLoc(const Location &loc, const std::string &msg) {
  Errormsg::report(Errormsg::Severity::Warning, d_loc(loc) + ": Warning: " + msg, true);
}

} // namespace cil
