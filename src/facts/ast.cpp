/*
 * Ids are numbered separately for each kind of record, from 1 up, so a Var and a Stmt can both
 * have id 1.
 */
#include "facts/ast.h"

namespace Ast {

// Plain ints without a lock: only one thread at a time may make records.
int module_counter = 0;
int fun_counter = 0;
int var_counter = 0;
int stmt_counter = 0;
int expr_counter = 0;

Module make_module() {
  return Module{++module_counter, {}, {}, {}, {}, nullptr};
}

Var make_var(std::string name, bool isGlobal, bool isFunction) {
  return Var{++var_counter, std::move(name), isGlobal, isFunction};
}

Fun make_fun(std::string name) {
  return Fun{++fun_counter, std::move(name), {}, {}, nullptr};
}

Expr make_expr(ExprKind kind) {
  return Expr{++expr_counter, std::move(kind)};
}

Stmt make_stmt(StmtKind kind) {
  return Stmt{++stmt_counter, std::move(kind)};
}

Module &dummy_module() {
  static Module dummy{-1, {}, {}, {}, {}, nullptr};
  return dummy;
}

} // namespace Ast
