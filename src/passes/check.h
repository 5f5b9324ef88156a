#pragma once

// The consistency checker: reports, as warnings, places where the program
// model breaks the rules the other passes rely on. It never changes the file.

#include "cil/model.h"

#include <vector>

namespace Check {

enum class CheckFlag {
  NoCheckGlobalIds, // accepted; has no effect
};

// True when no problem was found. A fatal report while checking one global
// (a bug or error, which raise) ends the check of that global only.
bool checkFile(const std::vector<CheckFlag> &flags, cil::File &file);

} // namespace Check
