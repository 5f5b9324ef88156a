#pragma once

// Clang nodes that mean nothing to CIL: parentheses, constant-expression
// wrappers, _Generic and __builtin_choose_expr (their chosen operand) and
// __extension__.

namespace clang {
class Expr;
}

namespace Frontc {

// `e` without the nodes above it that mean nothing to CIL.
const clang::Expr *stripParens(const clang::Expr *e);

} // namespace Frontc
