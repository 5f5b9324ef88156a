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
};

// Name -> signature. The driver adds entries after initCIL.
std::unordered_map<std::string, BuiltinSignature> &gccBuiltins();

// Selects the machine description (MSVC or GCC) and fills the built-in table.
void initCIL();
extern bool msvcMode;

} // namespace cil
