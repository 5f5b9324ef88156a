#pragma once

// The table of GCC built-in functions the front end knows without a
// declaration in the source, and the front end's initialisation.

#include "cil/model.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace cil {

struct BuiltinSignature {
  const Type *returnType;
  std::vector<const Type *> params;
  bool isVarArg = false;
  // No parameter list at all (`int f()`): the type-generic built-ins.
  bool noProto = false;
};

// Name -> signature: CIL's own GCC built-ins, and the other built-ins that
// glibc's headers and common programs call, with GCC's signatures (CIL 1.2.1
// would make those `int ()`, which changes the meaning of a call such as
// `__builtin_huge_val()`). The driver adds entries after initCIL.
std::unordered_map<std::string, BuiltinSignature> &gccBuiltins();

// Selects the machine description (MSVC or GCC) and fills the built-in table.
void initCIL();
extern bool msvcMode;

} // namespace cil
