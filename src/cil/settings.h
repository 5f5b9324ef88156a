#pragma once

// Process-wide settings that several stages read. The command line sets them
// before the first stage runs; afterwards they are only read.

#include <string>

namespace cil {

// The program's entry-point function (--entryPoint). The init function of the
// initialiser extraction is called from it, and the translator takes its body
// as the program's entry.
extern std::string entryPointName;

// Consistency checking of the program model (--check / --nocheck).
extern bool doCheck;

} // namespace cil
