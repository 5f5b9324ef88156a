/*
 * Translates Clang's binary operator kinds into the model's through one switch. A compound
 * assignment shares the case of its plain operator, so the result does not tell `a + b` from `a +=
 * b`. Kinds without a case give nothing, which the second lookup turns into a fixed operator. The
 * comparison test works on the model's operators, so it comes after the translation.
 */
#include "frontc/operators.h"

namespace Frontc {

std::optional<cil::BinOp> modelBinOp(clang::BinaryOperatorKind k) {
  switch (k) {
  case clang::BO_Mul:
  case clang::BO_MulAssign:
    return cil::BinOp::Mult;
  case clang::BO_Div:
  case clang::BO_DivAssign:
    return cil::BinOp::Div;
  case clang::BO_Rem:
  case clang::BO_RemAssign:
    return cil::BinOp::Mod;
  case clang::BO_Add:
  case clang::BO_AddAssign:
    return cil::BinOp::PlusA;
  case clang::BO_Sub:
  case clang::BO_SubAssign:
    return cil::BinOp::MinusA;
  case clang::BO_Shl:
  case clang::BO_ShlAssign:
    return cil::BinOp::Shiftlt;
  case clang::BO_Shr:
  case clang::BO_ShrAssign:
    return cil::BinOp::Shiftrt;
  case clang::BO_LT:
    return cil::BinOp::Lt;
  case clang::BO_GT:
    return cil::BinOp::Gt;
  case clang::BO_LE:
    return cil::BinOp::Le;
  case clang::BO_GE:
    return cil::BinOp::Ge;
  case clang::BO_EQ:
    return cil::BinOp::Eq;
  case clang::BO_NE:
    return cil::BinOp::Ne;
  case clang::BO_And:
  case clang::BO_AndAssign:
    return cil::BinOp::BAnd;
  case clang::BO_Xor:
  case clang::BO_XorAssign:
    return cil::BinOp::BXor;
  case clang::BO_Or:
  case clang::BO_OrAssign:
    return cil::BinOp::BOr;
  default:
    return std::nullopt;
  }
}

cil::BinOp binopOf(clang::BinaryOperatorKind k) {
  // BO_Comma, for example, has no case above and comes back as PlusA, just like a real addition. A
  // caller that has to tell the two apart needs modelBinOp.
  return modelBinOp(k).value_or(cil::BinOp::PlusA);
}

bool isComparison(cil::BinOp op) {
  return op == cil::BinOp::Lt || op == cil::BinOp::Gt || op == cil::BinOp::Le ||
         op == cil::BinOp::Ge || op == cil::BinOp::Eq || op == cil::BinOp::Ne;
}

} // namespace Frontc
