#pragma once

// A program may declare a compiler built-in again with a type of its own
// (`extern int __builtin_expect();`, as older code and printed C do). GCC
// warns and goes on; Clang calls the types conflicting and stops. Such a
// built-in is taken as the program's own function, as the program declares
// it: the parse that met the conflict shows it as a warning, and the file is
// parsed again with those names no longer built-ins.

#include <clang/Basic/Diagnostic.h>
#include <clang/Lex/Preprocessor.h>

#include <string>
#include <vector>

namespace Frontc {

// The built-in that a diagnostic finds declared with conflicting types, or
// "" for any other diagnostic.
std::string conflictingBuiltin(const clang::Diagnostic &info);

// Makes `names` ordinary identifiers for the parse ahead.
void forgetBuiltins(clang::Preprocessor &pp, const std::vector<std::string> &names);

} // namespace Frontc
