#pragma once

// The type an extracted variable needs so that its init function may assign
// it: the same type without the `const` that makes the variable itself
// read-only.

#include "cil/model.h"

namespace Globinit {

// Drops `const` from the variable's own levels: the type itself and array
// elements, looking through typedefs. What pointers point to keeps its
// qualifiers. Returns `t` itself when it has no such `const`.
const cil::Type *writableType(cil::Arena &arena, const cil::Type *t);

} // namespace Globinit
