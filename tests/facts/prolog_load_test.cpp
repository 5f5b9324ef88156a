// The fact file must read back as Prolog: a file holding every clause kind,
// every string escape, every float form and a quoted name is consulted by
// SWI-Prolog without an error.

#include "test_temp.h"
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

// The shell's command -v exits with zero only if it finds the program, so the tests can skip
// rather than fail where SWI-Prolog is absent.
bool haveSwipl() {
  return std::system("command -v swipl >/dev/null 2>&1") == 0;
}

// With --on-error=status, errors that were merely printed while loading still make a later halt
// exit with a nonzero status. Input comes from /dev/null so that a prompt meets end of file
// instead of hanging the test.
int runSwipl(const std::string &arguments) {
  return std::system(("swipl --on-error=status " + arguments + " </dev/null").c_str());
}

// Takes ids from the global counters, so they depend on which tests ran earlier; the Prolog checks
// therefore match clauses by content and leave the id as "_".
struct Builder {
  Ast::Module module = Ast::make_module();

  const Ast::Var *var(std::string name, bool isGlobal, bool isFunction = false) {
    return module.vars.append(Ast::make_var(std::move(name), isGlobal, isFunction));
  }
  const Ast::Expr *expr(Ast::ExprKind kind) {
    return module.exprs.append(Ast::make_expr(std::move(kind)));
  }
  const Ast::Expr *number(double value) { return expr(Ast::ConstExpr{Ast::FloatConst{value}}); }
  const Ast::Stmt *stmt(Ast::StmtKind kind) {
    return module.stmts.append(Ast::make_stmt(std::move(kind)));
  }
};

// One record of every kind, built through the real constructors.
void buildEverything(Builder &b) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const Ast::Var *g = b.var("global_g", true);
  const Ast::Var *odd = b.var("fn_a$b", true);
  b.var("fn_main", true, true);
  Ast::Fun *main = b.module.funs.append(Ast::make_fun("fn_main"));
  const Ast::Var *p = b.var("formal_main_p", false);
  const Ast::Var *x = b.var("local_main_x", false);
  main->formals = {p};
  main->locals = {x};

  // Covers all 256 byte values in order, zero included, so that the Prolog side can compare the
  // string with the list 0 to 255.
  std::string allBytes;
  for (int byte = 0; byte < 256; ++byte)
    allBytes += static_cast<char>(byte);
  const Ast::Expr *text = b.expr(Ast::ConstExpr{Ast::StringConst{Ast::escapeString(allBytes)}});
  const Ast::Expr *quote = b.expr(Ast::ConstExpr{Ast::StringConst{Ast::escapeString("it's\n")}});
  const Ast::Expr *one = b.expr(Ast::ConstExpr{Ast::IntConst{-1073741824}});
  // No statement refers to these expressions; being on the module's list is enough to get each a
  // clause.
  for (double value : {2.0, -3.0, 123456789012.0, 0.5, 1e12, 2.5e-7, inf, -inf,
                       std::numeric_limits<double>::quiet_NaN()})
    b.number(value);

  const Ast::Expr *gv = b.expr(Ast::VariableExpr{g, {}});
  const Ast::Expr *xv =
      b.expr(Ast::VariableExpr{x, {Ast::FieldOffset{"len"}, Ast::IndexOffset{one}}});
  const Ast::Expr *callee = b.expr(Ast::VariableExpr{odd, {Ast::FieldOffset{"f$g"}}});
  const Ast::Expr *pv = b.expr(Ast::VariableExpr{p, {}});
  const Ast::Expr *deref = b.expr(Ast::DerefExpr{pv, {Ast::FieldOffset{"next"}}});
  // C field names may start with a capital or "_": they must stay atoms.
  b.expr(Ast::DerefExpr{pv, {Ast::FieldOffset{"Next"}, Ast::FieldOffset{"_y"}}});
  const Ast::Expr *sum = b.expr(Ast::BinaryExpr{Ast::BinaryOp::Add, gv, one});
  const Ast::Expr *neg = b.expr(Ast::UnaryExpr{Ast::UnaryOp::Neg, sum});
  const Ast::Expr *addr = b.expr(Ast::AddrOfExpr{xv});
  const Ast::Expr *alloc = b.expr(Ast::AllocExpr{one});
  b.expr(Ast::DeallocExpr{alloc});
  const Ast::Expr *none = b.expr(Ast::VoidExpr{});

  // One skip record is shared by the block, the else branch and the goto. That works because
  // statements refer to each other by id, so it is written once.
  const Ast::Stmt *skip = b.stmt(Ast::SkipStmt{});
  const Ast::Stmt *assign = b.stmt(Ast::AssignStmt{deref, neg});
  const Ast::Stmt *call = b.stmt(Ast::CallStmt{gv, callee, {text, quote, addr}});
  const Ast::Stmt *drop = b.stmt(Ast::CallStmt{nullptr, callee, {}});
  const Ast::Stmt *branch = b.stmt(Ast::IfStmt{gv, assign, skip});
  // The goto is made while the arguments are evaluated, so it is on the list, with the lower id,
  // before the loop that holds it.
  const Ast::Stmt *loop = b.stmt(Ast::WhileStmt{gv, b.stmt(Ast::GotoStmt{skip})});
  const Ast::Stmt *ret = b.stmt(Ast::ReturnStmt{none});
  main->entry = b.stmt(Ast::BlockStmt{{skip, call, drop, branch, loop, ret}});
  b.module.entry = main->entry;
}

// A failed ASSERT leaves only this helper, not the calling test, which goes on to consult whatever
// is at the path. The result of fclose is checked because buffered output may only reach the disk
// then.
void writeFactFile(const std::string &path, const Ast::Module &module) {
  std::FILE *out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  PrintAst::dumpModule(out, module);
  ASSERT_EQ(std::fclose(out), 0);
}

// The path sits inside single quotes within a double-quoted shell word, so it must contain neither
// kind of quote.
int consult(const std::string &path) {
  return runSwipl("-g \"consult('" + path + "'), halt\"");
}

TEST(FactFile, EmptyProgramConsultsInSwiProlog) {
  if (!haveSwipl()) GTEST_SKIP() << "swipl is not installed";
  const std::string path = varnel_test::scratchDir() + "varnel_facts_empty_test.pl";
  writeFactFile(path, Ast::dummy_module());
  EXPECT_EQ(consult(path), 0);
  std::remove(path.c_str());
}

TEST(FactFile, ConsultsInSwiProlog) {
  if (!haveSwipl()) GTEST_SKIP() << "swipl is not installed";
  const std::string path = varnel_test::scratchDir() + "varnel_facts_load_test.pl";
  Builder b;
  buildEverything(b);
  writeFactFile(path, b.module);

  EXPECT_EQ(consult(path), 0);
  // Every identifier and variable name that a clause uses has its own clause.
  EXPECT_EQ(runSwipl(std::string(VARNEL_SOURCE_DIR) + "/tools/check_facts.pl -- '" + path + "'"),
            0);

  // Floats come back as floats, and quoted names and strings as the same atoms.
  const std::string checks = varnel_test::scratchDir() + "varnel_facts_load_checks.pl";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // swipl starts. Goals backtrack over the clauses until one fits: float(X) passes over the
  // integer. Names are compared with == because an unquoted Next would load as a variable, and
  // plain unification would accept it.
  std::ofstream(checks) << "check :- consult('" << path << "'),\n"
                        << "  expr(_, number(X)), float(X), X =:= 123456789012.0,\n"
                        << "  var(_, 'fn_a$b'),\n"
                        << "  expr(_, variable(_, [field('f$g')])),\n"
                        << "  expr(_, deref(_, [field(N), field(Y)])), N == 'Next', Y == '_y',\n"
                        << "  expr(_, string(S)), atom_codes(S, `it's\\n`),\n"
                        // Every byte reads back as itself, octal escapes included.
                        << "  numlist(0, 255, All), expr(_, string(B)), atom_codes(B, All).\n";
  // If check fails or throws, swipl exits with a nonzero status; -t halt ends the run in place of
  // the interactive prompt.
  EXPECT_EQ(runSwipl("-g check -t halt '" + checks + "'"), 0);
  std::remove(checks.c_str());
  std::remove(path.c_str());
}

} // namespace
