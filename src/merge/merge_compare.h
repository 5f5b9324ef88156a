#pragma once

// The merger's cheap tests of "the same definition again": a structural
// checksum of function bodies and a loose equality of initialisers.

#include "cil/model.h"

namespace Mergecil {

// 2 x formals + 7 x top-level statements + 11 x the weighted statement sum.
long long functionChecksum(const cil::Fundec *fd);

// Types ignored, any two plain variables equal, casts skipped, zeros
// equal; fields compare by name. Two absent initialisers are equal.
bool looseInitEqual(const cil::Init *a, const cil::Init *b);

} // namespace Mergecil
