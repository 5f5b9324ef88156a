/*
 * Pins down how records are numbered, built and stored. Each kind of record draws ids from its own
 * process-wide counter, the constructors fill in their arguments and leave links empty, and a
 * module's lists hand records out newest first while keeping them at fixed addresses. The counters
 * keep running from test to test, so a test that checks ids reads the counter first and compares
 * against that base.
 */
#include "facts/ast.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Read during static initialisation, before any test has made a record.
const std::array<int, 5> countersAtStart = {Ast::module_counter, Ast::fun_counter, Ast::var_counter,
                                            Ast::stmt_counter, Ast::expr_counter};

// Compares the snapshot taken at static initialisation, not the live counters, so the result does
// not depend on which tests ran before.
TEST(AstCounters, StartAtZeroSoTheFirstIdIsOne) {
  EXPECT_EQ(countersAtStart, (std::array<int, 5>{0, 0, 0, 0, 0}));
}

TEST(AstCounters, EachKindNumbersConsecutivelyAndIndependently) {
  const int expr0 = Ast::expr_counter, stmt0 = Ast::stmt_counter;
  const int var0 = Ast::var_counter, fun0 = Ast::fun_counter;

  // The statement made between the two expressions must not use up an expression number: with
  // expr_counter at 4 beforehand, the expressions get 5 and 6.
  Ast::Expr first = Ast::make_expr(Ast::VoidExpr{});
  Ast::Stmt between = Ast::make_stmt(Ast::SkipStmt{});
  Ast::Expr second = Ast::make_expr(Ast::VoidExpr{});
  Ast::Var var = Ast::make_var("global_g", true, false);
  Ast::Fun fun = Ast::make_fun("fn_main");

  EXPECT_EQ(first.id, expr0 + 1);
  EXPECT_EQ(between.id, stmt0 + 1);
  EXPECT_EQ(second.id, expr0 + 2);
  EXPECT_EQ(var.id, var0 + 1);
  EXPECT_EQ(fun.id, fun0 + 1);
}

TEST(AstConstructors, KeepTheirArgumentsInOrder) {
  Ast::Var var = Ast::make_var("fn_puts", true, false);
  EXPECT_EQ(var.name, "fn_puts");
  EXPECT_TRUE(var.isGlobal);
  EXPECT_FALSE(var.isFunction);

  Ast::Var function = Ast::make_var("fn_main", false, true);
  EXPECT_FALSE(function.isGlobal);
  EXPECT_TRUE(function.isFunction);

  Ast::Fun fun = Ast::make_fun("fn_run");
  EXPECT_EQ(fun.name, "fn_run");
  EXPECT_TRUE(fun.formals.empty());
  EXPECT_TRUE(fun.locals.empty());
  EXPECT_EQ(fun.entry, nullptr);

  Ast::Expr expr = Ast::make_expr(Ast::ConstExpr{Ast::IntConst{-5}});
  // Index 0 is the position of ConstExpr in the variant; the std::get calls on the next line throw
  // if another alternative is held.
  EXPECT_EQ(expr.kind.index(), 0u);
  EXPECT_EQ(std::get<Ast::IntConst>(std::get<Ast::ConstExpr>(expr.kind).value).value, -5);
}

TEST(AstModule, DummyModuleIsEmptyAndTakesNoModuleNumber) {
  const int before = Ast::module_counter;
  const Ast::Module &dummy = Ast::dummy_module();
  // An id of -1 cannot clash with a real module, since make_module numbers upwards from 1.
  EXPECT_EQ(dummy.id, -1);
  EXPECT_TRUE(dummy.funs.empty() && dummy.vars.empty() && dummy.stmts.empty() &&
              dummy.exprs.empty());
  EXPECT_EQ(dummy.entry, nullptr);
  EXPECT_EQ(&Ast::dummy_module(), &dummy);

  Ast::Module module = Ast::make_module();
  EXPECT_EQ(module.id, before + 1);
  EXPECT_TRUE(module.funs.empty() && module.vars.empty() && module.stmts.empty() &&
              module.exprs.empty());
  EXPECT_EQ(module.entry, nullptr);
}

TEST(AstModule, ListsYieldNewestFirstAndOldestFirstOnRequest) {
  Ast::Module module = Ast::make_module();
  const int base = Ast::expr_counter;
  for (int i = 0; i < 3; ++i)
    module.exprs.append(Ast::make_expr(Ast::VoidExpr{}));

  std::vector<int> newest, oldest;
  for (const Ast::Expr &expr : module.exprs)
    newest.push_back(expr.id - base);
  for (const Ast::Expr &expr : module.exprs.oldestFirst())
    oldest.push_back(expr.id - base);
  EXPECT_EQ(newest, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(oldest, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(module.exprs.size(), 3u);
}

// Payloads hold raw pointers to records on the lists, so neither growing a
// list nor moving the Module may relocate a record.
TEST(AstModule, RecordsKeepTheirAddress) {
  Ast::Module module = Ast::make_module();
  Ast::Var *first = module.vars.append(Ast::make_var("global_first", true, false));
  const int firstId = first->id;
  // So many appends force the list to grow well past its first allocation, which would move the
  // first record if storage were contiguous.
  for (int i = 0; i < 100000; ++i)
    module.vars.append(Ast::make_var("local_x", false, false));

  Ast::Module moved = std::move(module);
  EXPECT_EQ(first->id, firstId);
  EXPECT_EQ(first->name, "global_first");
  EXPECT_EQ(&*moved.vars.oldestFirst().begin(), first);
}

TEST(AstKinds, CaseOrderMatchesTheFactModel) {
  // index() is the alternative's position in the variant, so inserting or reordering a case shifts
  // it; the null payloads are never followed.
  EXPECT_EQ(Ast::StmtKind(Ast::GotoStmt{nullptr}).index(), 6u);
  EXPECT_EQ(Ast::StmtKind(Ast::SkipStmt{}).index(), 7u);
  EXPECT_EQ(Ast::ExprKind(Ast::DeallocExpr{nullptr}).index(), 7u);
  EXPECT_EQ(Ast::ExprKind(Ast::VoidExpr{}).index(), 8u);
  EXPECT_EQ(static_cast<int>(Ast::BinaryOp::RShift), 17);
  EXPECT_EQ(static_cast<int>(Ast::UnaryOp::BitNot), 2);
}

} // namespace
