// Debug tracing: a set of active subsystem names.

#include "cil/errormsg.h"

#include <set>
#include <string>

namespace Trace {

namespace {
std::set<std::string> &active() {
  static std::set<std::string> names;
  return names;
}
// One indentation for all subsystems together, in spaces.
int indentLevel = 0;
} // namespace

void traceAddSys(const std::string &name) {
  active().insert(name);
}

// Takes the names between commas and skips empty pieces: "a,,b" adds a and b. At the end of the
// text comma becomes size(), so start passes size() and the loop stops.
void traceAddMulti(const std::string &names) {
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t comma = names.find(',', start);
    if (comma == std::string::npos) comma = names.size();
    if (comma > start) traceAddSys(names.substr(start, comma - start));
    start = comma + 1;
  }
}

bool traceActive(const std::string &name) {
  return active().count(name) != 0;
}

void trace(const std::string &sys, const std::string &msg) {
  if (!traceActive(sys)) return;
  std::string line = std::string(indentLevel, ' ') + "%%% " + sys + ": " + msg;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Indents after printing, while traceu goes back before printing, so the opening and closing
// messages of a pair line up.
void tracei(const std::string &sys, const std::string &msg) {
  trace(sys, msg);
  if (traceActive(sys)) indentLevel += 2;
}

void traceu(const std::string &sys, const std::string &msg) {
  if (!traceActive(sys)) return;
  // Stays at 0 when there is no matching tracei: a negative level would turn into a huge length in
  // trace.
  indentLevel = indentLevel >= 2 ? indentLevel - 2 : 0;
  trace(sys, msg);
}

void traceReset() {
  active().clear();
  indentLevel = 0;
}

} // namespace Trace
