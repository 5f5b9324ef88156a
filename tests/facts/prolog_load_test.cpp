// The fact file must read back as Prolog: a file holding every clause kind,
// every string escape, every float form and a quoted name is consulted by
// SWI-Prolog without an error.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "facts/ast.h"
#include "facts/escape.h"
#include "facts/print_ast.h"

namespace {

bool haveSwipl() {
  return std::system("command -v swipl >/dev/null 2>&1") == 0;
}

int runSwipl(const std::string &goal) {
  return std::system(("swipl --on-error=status -g \"" + goal + "\" </dev/null").c_str());
}

struct Builder {
  Ast::Module module = Ast::make_module();

  const Ast::Var *var(std::string name, bool isGlobal, bool isFunction = false) {
    return module.vars.push_front(Ast::make_var(std::move(name), isGlobal, isFunction));
  }
  const Ast::Expr *expr(Ast::ExprKind kind) {
    return module.exprs.push_front(Ast::make_expr(std::move(kind)));
  }
  const Ast::Expr *number(double value) { return expr(Ast::ConstExpr{Ast::FloatConst{value}}); }
  const Ast::Stmt *stmt(Ast::StmtKind kind) {
    return module.stmts.push_front(Ast::make_stmt(std::move(kind)));
  }
};

// One record of every kind, built through the real constructors.
void buildEverything(Builder &b) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const Ast::Var *g = b.var("global_g", true);
  const Ast::Var *odd = b.var("fn_a$b", true);
  b.var("fn_main", true, true);
  Ast::Fun *main = b.module.funs.push_front(Ast::make_fun("fn_main"));
  const Ast::Var *p = b.var("formal_main_p", false);
  const Ast::Var *x = b.var("local_main_x", false);
  main->formals = {p};
  main->locals = {x};

  std::string allBytes;
  for (int byte = 0; byte < 256; ++byte)
    allBytes += static_cast<char>(byte);
  const Ast::Expr *text = b.expr(Ast::ConstExpr{Ast::StringConst{Ast::escapeString(allBytes)}});
  const Ast::Expr *quote = b.expr(Ast::ConstExpr{Ast::StringConst{Ast::escapeString("it's\n")}});
  const Ast::Expr *one = b.expr(Ast::ConstExpr{Ast::IntConst{-1073741824}});
  for (double value : {2.0, -3.0, 123456789012.0, 0.5, 1e12, 2.5e-7, inf, -inf,
                       std::numeric_limits<double>::quiet_NaN()})
    b.number(value);

  const Ast::Expr *gv = b.expr(Ast::VariableExpr{g, {}});
  const Ast::Expr *xv =
      b.expr(Ast::VariableExpr{x, {Ast::FieldOffset{"len"}, Ast::IndexOffset{one}}});
  const Ast::Expr *callee = b.expr(Ast::VariableExpr{odd, {Ast::FieldOffset{"f$g"}}});
  const Ast::Expr *pv = b.expr(Ast::VariableExpr{p, {}});
  const Ast::Expr *deref = b.expr(Ast::DerefExpr{pv, {Ast::FieldOffset{"next"}}});
  const Ast::Expr *sum = b.expr(Ast::BinaryExpr{Ast::BinaryOp::Add, gv, one});
  const Ast::Expr *neg = b.expr(Ast::UnaryExpr{Ast::UnaryOp::Neg, sum});
  const Ast::Expr *addr = b.expr(Ast::AddrOfExpr{xv});
  const Ast::Expr *alloc = b.expr(Ast::AllocExpr{one});
  b.expr(Ast::DeallocExpr{alloc});
  const Ast::Expr *none = b.expr(Ast::VoidExpr{});

  const Ast::Stmt *skip = b.stmt(Ast::SkipStmt{});
  const Ast::Stmt *assign = b.stmt(Ast::AssignStmt{deref, neg});
  const Ast::Stmt *call = b.stmt(Ast::CallStmt{gv, callee, {text, quote, addr}});
  const Ast::Stmt *drop = b.stmt(Ast::CallStmt{nullptr, callee, {}});
  const Ast::Stmt *branch = b.stmt(Ast::IfStmt{gv, assign, skip});
  const Ast::Stmt *loop = b.stmt(Ast::WhileStmt{gv, b.stmt(Ast::GotoStmt{skip})});
  const Ast::Stmt *ret = b.stmt(Ast::ReturnStmt{none});
  main->entry = b.stmt(Ast::BlockStmt{{skip, call, drop, branch, loop, ret}});
  b.module.entry = main->entry;
}

TEST(FactFile, ConsultsInSwiProlog) {
  if (!haveSwipl()) GTEST_SKIP() << "swipl is not installed";
  const std::string path = testing::TempDir() + "varnel_facts_load_test.pl";
  Builder b;
  buildEverything(b);
  std::FILE *out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  PrintAst::dumpModule(out, b.module);
  ASSERT_EQ(std::fclose(out), 0);

  EXPECT_EQ(runSwipl("consult('" + path + "'), halt"), 0);
  // Floats come back as floats and the quoted name as the same atom.
  EXPECT_EQ(runSwipl("consult('" + path + "'), " +
                     "expr(_, number(X)), float(X), X =:= 123456789012.0, " +
                     "var(_, N), atom_codes(N, \\`fn_a$b\\`), " +
                     "expr(_, string(S)), atom_codes(S, \\`it's\\n\\`), halt"),
            0);
  std::remove(path.c_str());
}

} // namespace
