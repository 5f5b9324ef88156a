#pragma once

// Global-initialiser extraction: the initialisers of global variables whose
// types hold a pointer become assignments in the file's init function, which
// the entry-point function (cil::entryPointName) calls first.

#include "cil/model.h"

#include <memory>

namespace Globinit {

// Returns the program with the extraction done and the call inserted. The
// result shares the globals, arenas, init function and bodies of `f`, which
// must not be used afterwards.
std::unique_ptr<cil::File> doFile(cil::File &f);

// Puts a call of the init function first in every definition of the entry
// point, and a declaration of the init function right before it. Nothing
// happens without an init function or when the call is already in.
void insertGlobInit(cil::File &f);

} // namespace Globinit
