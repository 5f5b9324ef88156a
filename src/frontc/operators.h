// The model's operator for a Clang binary operator, plain or compound.
#pragma once

#include "cil/model.h"

#include <clang/AST/OperationKinds.h>

#include <optional>

namespace Frontc {

// `a op b` and `a op= b` map to the same operator; none for assignment,
// comma and the logical operators, which are not operators in the model.
std::optional<cil::BinOp> modelBinOp(clang::BinaryOperatorKind k);
// The same, PlusA for those without an operator (for callers that have
// handled them already).
cil::BinOp binopOf(clang::BinaryOperatorKind k);

// <, >, <=, >=, == and !=, whose result is an int.
bool isComparison(cil::BinOp op);

} // namespace Frontc
