#pragma once

// A listener for the reporters' messages, for callers that keep what was
// reported (the detail file notes why a global was given up).

#include <string>

namespace Errormsg {

// What a report is, as its line begins ("Bug: ", "Error: ", ...).
enum class Severity { Bug, Error, Unimplemented, Warning };

class ReportObserver {
public:
  // Told of every report's line before it is printed.
  virtual void reported(Severity severity, const std::string &line) = 0;

protected:
  ~ReportObserver() = default;
};

// The listener, when set. Set and cleared by one thread while the others
// make no reports (the translation runs on one thread).
extern ReportObserver *reportObserver;

} // namespace Errormsg
