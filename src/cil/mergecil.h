#pragma once

// Whole-program merging: several files into one program.

#include "cil/model.h"

#include <memory>
#include <string>
#include <vector>

namespace Mergecil {

// Merges the files, in input order, into one file named `newName`. The
// result keeps the inputs' arenas alive; the inputs must not be used after.
std::unique_ptr<cil::File> merge(std::vector<std::unique_ptr<cil::File>> &files,
                                 const std::string &newName);

} // namespace Mergecil
