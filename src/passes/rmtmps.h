#pragma once

// Removal of what nothing uses: globals, types and tags unreachable from the
// roots, unused locals, and labels no goto needs.

#include "cil/model.h"

#include <functional>

namespace Rmtmps {

// When set (--keepunused), removeUnusedTemps leaves every file as it is.
extern bool keepUnused;

// Whether a global is a root by itself (kept, and what it uses kept too).
using RootPredicate = std::function<bool(const cil::Global *)>;

// Non-static variable definitions; function definitions that are extern,
// neither static nor inline, or carry a constructor/destructor attribute.
bool isExportedRoot(const cil::Global *g);
// A non-static main and constructor/destructor functions only.
bool isCompleteProgramRoot(const cil::Global *g);

// Deletes from `file` every global not reachable from the roots (`isRoot`,
// plus what `#pragma cilnoremove` names), the unused locals of the kept
// functions, and their labels that no goto targets.
void removeUnusedTemps(cil::File &file, const RootPredicate &isRoot = isExportedRoot);

} // namespace Rmtmps
