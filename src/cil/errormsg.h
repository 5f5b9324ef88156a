#pragma once

// Reporting: errors, warnings, bugs and log messages, the had-errors flag and
// the error failure that unwinds to the nearest handler.

#include "cil/model.h"
#include "cil/report_observer.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace Errormsg {

// The error failure. It carries nothing; printed by name it reads
// "Errormsg.Error".
struct Error : std::exception {
  const char *what() const noexcept override { return "Errormsg.Error"; }
};

// Whether an error was reported; each thread has its own.
extern constinit thread_local bool hadErrors;
// The input file this thread is parsing and converting ("" outside the front
// end): errors placed in other files name it.
extern constinit thread_local std::string_view readingInput;
// Process-wide settings.
extern bool verboseFlag;
extern bool warnFlag; // warn-all
extern bool debugFlag;
extern bool flushOutput;
// Where log messages go; standard error unless --log names a file.
extern std::FILE *logChannel;

// Each reporter prints "\n<Kind>: <msg>\n" on standard error (the message
// already formatted), prints the context stack where CIL does, and the
// raising ones throw Error after setting hadErrors.
[[noreturn]] void bug(const std::string &msg);
[[noreturn]] void error(const std::string &msg);
[[noreturn]] void unimp(const std::string &msg);
void warn(const std::string &msg);
void warnOpt(const std::string &msg);
// Writes msg to the log channel exactly and flushes it.
void log(const std::string &msg);
// Raises Error without reporting.
[[noreturn]] void s();

// Context stack (one per thread): entries print as "  Context : <text>\n", most recent first.
void pushContext(std::string text);
void popContext();
// Prints the context stack on standard error (nothing when it is empty).
void showContext();
// Prints "\n<line>\n" on standard error, then the context when asked.
// The common tail of every reporter; sets no flag and raises nothing.
void report(Severity severity, const std::string &line, bool withContext);

} // namespace Errormsg

namespace cil {

// The current source position, set by iterGlobals, the visitor, the printer
// and the passes; each thread has its own.
extern constinit thread_local Location currentLoc;

// "<file>:<line>" ("t.c:12"; the unknown location prints ":-1").
std::string d_loc(const Location &loc);

// Reporters that put the current location first: "\n<loc>: Error: <msg>\n".
[[noreturn]] void bug(const std::string &msg);
[[noreturn]] void error(const std::string &msg);
[[noreturn]] void unimp(const std::string &msg);
[[noreturn]] void errorLoc(const Location &loc, const std::string &msg);
void warn(const std::string &msg);
void warnOpt(const std::string &msg);
void warnContext(const std::string &msg);
void warnContextOpt(const std::string &msg);
void warnLoc(const Location &loc, const std::string &msg);

} // namespace cil

namespace Stats {
// Timings measure user CPU time; timers nest, new nodes go to the front.
void reset();
void time(const std::string &name, const std::function<void()> &f);
void print(std::FILE *channel, const std::string &header);
} // namespace Stats

namespace Trace {
void traceAddSys(const std::string &name);
// Splits at commas, ignoring empty pieces (no trimming), and adds each.
void traceAddMulti(const std::string &names);
bool traceActive(const std::string &name);
// When sys is active: "<indent>%%% <sys>: <msg>" on standard error, flushed.
void trace(const std::string &sys, const std::string &msg);
// trace, then indent by 2 (only when sys is active).
void tracei(const std::string &sys, const std::string &msg);
// Outdent by 2 (never below 0), then trace (only when sys is active).
void traceu(const std::string &sys, const std::string &msg);
// Deactivates every subsystem and resets the indent (for tests).
void traceReset();
} // namespace Trace
