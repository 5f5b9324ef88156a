/*
 * Peels wrapper nodes off an expression, one layer per pass, until some other kind of node is on
 * top, so `((__extension__ (x)))` ends at `x`; the expression must not be null, as dyn_cast does
 * not accept that.
 */
#include "frontc/transparent.h"

#include <clang/AST/Expr.h>

namespace Frontc {

const clang::Expr *stripParens(const clang::Expr *e) {
  for (;;) {
    if (const auto *p = llvm::dyn_cast<clang::ParenExpr>(e))
      e = p->getSubExpr();
    else if (const auto *c = llvm::dyn_cast<clang::ConstantExpr>(e))
      e = c->getSubExpr();
    else if (const auto *g = llvm::dyn_cast<clang::GenericSelectionExpr>(e))
      e = g->getResultExpr();
    else if (const auto *ch = llvm::dyn_cast<clang::ChooseExpr>(e))
      e = ch->getChosenSubExpr();
    else if (const auto *u = llvm::dyn_cast<clang::UnaryOperator>(e);
             u && u->getOpcode() == clang::UO_Extension)
      e = u->getSubExpr();
    else
      return e;
  }
}

} // namespace Frontc
