#pragma once

// A listener for the reporters' messages, for callers that keep what was
// reported (the detail file notes why a global was given up).

#include <string>

namespace Errormsg {

// Told of every report's line before it is printed, when set.
extern void (*reportObserver)(const std::string &line);

} // namespace Errormsg
