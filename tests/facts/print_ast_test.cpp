/*
 * Pins the exact text of every clause kind, from single terms up to a whole module. Records are
 * built by hand with fixed ids, printed into an in-memory channel and compared with literal
 * strings, so even a changed space fails a test. Links to other statements and expressions print
 * as ids such as s4 or e3, which is why one record can be printed alone, without the records it
 * points to.
 */
#include "facts/print_ast.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"

namespace {

// Builds records with chosen ids, so that the expected text does not depend
// on how many records other tests have made.
struct ModuleBuilder {
  // Starts with id 1, empty lists and no entry. The lists own the records, so pointers returned by
  // the methods below are good only while the module lives.
  Ast::Module module{1, {}, {}, {}, {}, nullptr};

  const Ast::Var *var(int id, std::string name, bool isGlobal = false, bool isFunction = false) {
    return module.vars.append(Ast::Var{id, std::move(name), isGlobal, isFunction});
  }
  // Returns a mutable pointer, unlike its siblings, because tests fill in the formals, locals and
  // entry after the function is on the list.
  Ast::Fun *fun(int id, std::string name) {
    return module.funs.append(Ast::Fun{id, std::move(name), {}, {}, nullptr});
  }
  const Ast::Expr *expr(int id, Ast::ExprKind kind) {
    return module.exprs.append(Ast::Expr{id, std::move(kind)});
  }
  const Ast::Stmt *stmt(int id, Ast::StmtKind kind) {
    return module.stmts.append(Ast::Stmt{id, std::move(kind)});
  }
};

std::string exprClause(const Ast::Expr &expr) {
  return capture([&](std::FILE *out) { PrintAst::print_expr(out, expr); });
}

std::string stmtClause(const Ast::Stmt &stmt) {
  return capture([&](std::FILE *out) { PrintAst::print_stmt(out, stmt); });
}

TEST(DumpModule, WorkedExample) {
  ModuleBuilder b;
  const Ast::Var *g = b.var(1, "global_g", true);
  // Only declared, so isFunction stays false and v2 appears among the globals of the prog clause.
  // The defined fn_main has the flag set and is left out there, though it still gets its var
  // clause.
  const Ast::Var *puts = b.var(2, "fn_puts", true);
  b.var(3, "fn_main", true, true);
  Ast::Fun *main = b.fun(1, "fn_main");
  const Ast::Var *s = b.var(4, "local_main_s");
  main->locals = {s};
  const Ast::Expr *e1 = b.expr(1, Ast::VariableExpr{g, {}});
  const Ast::Expr *e2 = b.expr(2, Ast::ConstExpr{Ast::FloatConst{2.0}});
  const Ast::Expr *e3 = b.expr(3, Ast::BinaryExpr{Ast::BinaryOp::Mul, e1, e2});
  const Ast::Stmt *s1 = b.stmt(1, Ast::AssignStmt{e1, e3});
  const Ast::Expr *e4 = b.expr(4, Ast::VariableExpr{puts, {}});
  // StringConst carries text that is already escaped; the printer only puts quotes around it.
  // Passing the raw bytes here would leave a bare quote inside the Prolog atom.
  const Ast::Expr *e5 = b.expr(5, Ast::ConstExpr{Ast::StringConst{"it\\'s\\n"}});
  const Ast::Stmt *s2 = b.stmt(2, Ast::CallStmt{nullptr, e4, {e5}});
  const Ast::Expr *e6 = b.expr(6, Ast::ConstExpr{Ast::IntConst{3}});
  const Ast::Expr *e7 =
      b.expr(7, Ast::VariableExpr{s, {Ast::FieldOffset{"len"}, Ast::IndexOffset{e6}}});
  const Ast::Stmt *s3 = b.stmt(3, Ast::ReturnStmt{e7});
  const Ast::Stmt *s4 = b.stmt(4, Ast::BlockStmt{{s1, s2, s3}});
  main->entry = s4;
  // The module's entry is set separately from the function's: the prog clause prints the first,
  // the func clause the second, and neither is derived from the other here.
  b.module.entry = s4;

  EXPECT_EQ(capture([&](std::FILE *out) { PrintAst::dumpModule(out, b.module); }),
            "prog(globals([v1, v2]), functions([f1]), entry(s4)).\n"
            "\n"
            "func(f1, fn_main, formals([]), locals([v4]), entry(s4)).\n"
            "\n"
            "stmt(s4, block([s1, s2, s3])).\n"
            "stmt(s3, return(e7)).\n"
            "stmt(s2, call(none, e4, [e5])).\n"
            "stmt(s1, assign(e1, e3)).\n"
            "\n"
            "expr(e7, variable(local_main_s, [field(len), idx(e6)])).\n"
            "expr(e6, number(3)).\n"
            "expr(e5, string('it\\'s\\n')).\n"
            "expr(e4, variable(fn_puts, [])).\n"
            "expr(e3, mul(e1, e2)).\n"
            "expr(e2, number(2.0)).\n"
            "expr(e1, variable(global_g, [])).\n"
            "\n"
            "var(v4, local_main_s).\n"
            "var(v3, fn_main).\n"
            "var(v2, fn_puts).\n"
            "var(v1, global_g).\n");
}

// The first newline ends the prog clause. The other four are the blank lines ahead of the
// function, statement, expression and variable sections, written even when a section has nothing
// in it.
TEST(DumpModule, EmptyModuleKeepsItsFourSeparators) {
  EXPECT_EQ(capture([](std::FILE *out) { PrintAst::dumpModule(out, Ast::dummy_module()); }),
            "prog(globals([]), functions([]), entry()).\n\n\n\n\n");
}

// Globals run by ascending id and leave out locals and defined functions;
// functions run by ascending id too, whatever order the lists hold.
TEST(DumpModule, ProgClauseListsGlobalsAndFunctionsByAscendingId) {
  // The lists yield 7, 5, 3, 2 when walked newest first, so the expected ascending order has to be
  // produced by the printer. v3 drops out as a local and v5 as a defined function, which leaves v2
  // and v7.
  ModuleBuilder b;
  b.var(2, "global_a", true);
  b.var(3, "local_f_x");
  b.var(5, "fn_f", true, true);
  b.var(7, "fn_declared", true);
  b.fun(4, "fn_f");
  b.fun(9, "fn_g");
  const std::string text = capture([&](std::FILE *out) { PrintAst::dumpModule(out, b.module); });
  // Only the first line is compared, so the clauses that follow it do not matter to this test.
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "prog(globals([v2, v7]), functions([f4, f9]), entry()).");
}

TEST(PrintFun, ListsAndEntry) {
  ModuleBuilder b;
  // A function without a body keeps a null entry, which prints as entry() with nothing between the
  // parentheses.
  Ast::Fun *run = b.fun(1, "fn_run");
  EXPECT_EQ(capture([&](std::FILE *out) { PrintAst::print_fun(out, *run); }),
            "func(f1, fn_run, formals([]), locals([]), entry()).\n");

  Ast::Fun *f = b.fun(2, "fn_f");
  // Ids 4 and 5 go to the formals and 6 to 8 to the locals. Both lists are joined by a bare comma,
  // unlike the comma and space in the prog clause.
  for (int id = 4; id <= 8; ++id)
    (id <= 5 ? f->formals : f->locals).push_back(b.var(id, "local_f_" + std::to_string(id)));
  f->entry = b.stmt(1, Ast::SkipStmt{});
  EXPECT_EQ(capture([&](std::FILE *out) { PrintAst::print_fun(out, *f); }),
            "func(f2, fn_f, formals([v4,v5]), locals([v6,v7,v8]), entry(s1)).\n");
}

TEST(PrintStmt, EveryKind) {
  ModuleBuilder b;
  const Ast::Expr *e4 = b.expr(4, Ast::VoidExpr{});
  const Ast::Expr *e5 = b.expr(5, Ast::VoidExpr{});
  const Ast::Expr *e6 = b.expr(6, Ast::VoidExpr{});
  const Ast::Expr *e9 = b.expr(9, Ast::VoidExpr{});
  const Ast::Stmt *s1 = b.stmt(1, Ast::SkipStmt{});
  const Ast::Stmt *s2 = b.stmt(2, Ast::SkipStmt{});
  const Ast::Stmt *s3 = b.stmt(3, Ast::SkipStmt{});

  struct Case {
    Ast::StmtKind kind;
    std::string term;
  };
  // Separators differ by place: call arguments are joined by "," but block members by ", ". A call
  // whose result is dropped has a null target, written as none.
  const Case cases[] = {
      {Ast::AssignStmt{e4, e5}, "assign(e4, e5)"},
      {Ast::CallStmt{nullptr, e4, {e5, e6}}, "call(none, e4, [e5,e6])"},
      {Ast::CallStmt{e9, e4, {e5, e6}}, "call(e9, e4, [e5,e6])"},
      {Ast::CallStmt{nullptr, e4, {}}, "call(none, e4, [])"},
      {Ast::IfStmt{e4, s1, s2}, "if(e4, s1, s2)"},
      {Ast::WhileStmt{e4, s3}, "while(e4, s3)"},
      {Ast::ReturnStmt{e9}, "return(e9)"},
      {Ast::BlockStmt{{s1, s2, s3}}, "block([s1, s2, s3])"},
      {Ast::BlockStmt{{}}, "block([])"},
      {Ast::GotoStmt{s2}, "goto(s2)"},
      {Ast::SkipStmt{}, "skip"},
  };
  // The record is made directly with id 12 and never put on the module's list, since print_stmt
  // needs only the record itself.
  for (const Case &c : cases)
    EXPECT_EQ(stmtClause(Ast::Stmt{12, c.kind}), "stmt(s12, " + c.term + ").\n");
}

TEST(PrintExpr, EveryKind) {
  ModuleBuilder b;
  const Ast::Var *local = b.var(3, "local_main_s");
  const Ast::Var *dollar = b.var(4, "fn_a$b", true);
  const Ast::Expr *e1 = b.expr(1, Ast::VoidExpr{});
  const Ast::Expr *e2 = b.expr(2, Ast::VoidExpr{});
  const Ast::Expr *e6 = b.expr(6, Ast::VoidExpr{});

  struct Case {
    Ast::ExprKind kind;
    std::string term;
  };
  // The string cases hold escaped text and must come out unchanged between the quotes. Field names
  // are quoted when they are not plain Prolog atoms: field(next) stays bare, while Next would read
  // back as a variable and a$b is not one unquoted token.
  const Case cases[] = {
      {Ast::ConstExpr{Ast::IntConst{-5}}, "number(-5)"},
      {Ast::ConstExpr{Ast::IntConst{1073741823}}, "number(1073741823)"},
      {Ast::ConstExpr{Ast::IntConst{-1073741824}}, "number(-1073741824)"},
      {Ast::ConstExpr{Ast::StringConst{"A"}}, "string('A')"},
      {Ast::ConstExpr{Ast::StringConst{"\\001\\"}}, "string('\\001\\')"},
      {Ast::ConstExpr{Ast::StringConst{""}}, "string('')"},
      {Ast::BinaryExpr{Ast::BinaryOp::Sub, e1, e2}, "sub(e1, e2)"},
      {Ast::UnaryExpr{Ast::UnaryOp::Not, e6}, "not(e6)"},
      {Ast::VariableExpr{local, {Ast::FieldOffset{"len"}, Ast::IndexOffset{e6}}},
       "variable(local_main_s, [field(len), idx(e6)])"},
      {Ast::VariableExpr{local, {}}, "variable(local_main_s, [])"},
      {Ast::VariableExpr{local, {Ast::FieldOffset{"Next"}, Ast::FieldOffset{"_x"}}},
       "variable(local_main_s, [field('Next'), field('_x')])"},
      {Ast::VariableExpr{dollar, {Ast::FieldOffset{"a$b"}}}, "variable('fn_a$b', [field('a$b')])"},
      {Ast::DerefExpr{e1, {Ast::IndexOffset{e2}, Ast::FieldOffset{"next"}}},
       "deref(e1, [idx(e2), field(next)])"},
      {Ast::DerefExpr{e1, {}}, "deref(e1, [])"},
      {Ast::AddrOfExpr{e2}, "addrof(e2)"},
      {Ast::AllocExpr{e2}, "alloc(e2)"},
      {Ast::DeallocExpr{e2}, "dealloc(e2)"},
      {Ast::VoidExpr{}, "void"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(exprClause(Ast::Expr{7, c.kind}), "expr(e7, " + c.term + ").\n");
}

TEST(PrintExpr, OperatorWords) {
  const Ast::Expr e1{1, Ast::VoidExpr{}}, e2{2, Ast::VoidExpr{}};
  const char *binaryWords[] = {"add",  "sub",    "mul",   "div",    "mod",    "greater",
                               "less", "equal",  "geq",   "leq",    "neq",    "and",
                               "or",   "bitand", "bitor", "bitxor", "lshift", "rshift"};
  // Words are looked up by the operator's enum value, so this also fixes the enum's order: value 0
  // must print add and 17 rshift. A new operator needs both a word in the array and a higher loop
  // bound.
  for (int op = 0; op < 18; ++op) {
    const Ast::Expr expr{3, Ast::BinaryExpr{static_cast<Ast::BinaryOp>(op), &e1, &e2}};
    EXPECT_EQ(exprClause(expr), std::string("expr(e3, ") + binaryWords[op] + "(e1, e2)).\n");
  }
  const char *unaryWords[] = {"neg", "not", "bitnot"};
  for (int op = 0; op < 3; ++op) {
    const Ast::Expr expr{3, Ast::UnaryExpr{static_cast<Ast::UnaryOp>(op), &e1}};
    EXPECT_EQ(exprClause(expr), std::string("expr(e3, ") + unaryWords[op] + "(e1)).\n");
  }
}

TEST(PrintExpr, FloatForms) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    std::string number;
  };
  // Twelve significant digits are kept, so one third ends after twelve threes. 123456789012.0 just
  // fits and stays in plain form, while 1e12 needs thirteen digits and turns to an exponent. Whole
  // values in plain form gain ".0" so that they read back as floats; exponent forms, inf and nan
  // get no suffix.
  const Case cases[] = {
      {2.0, "2.0"},
      {100.0, "100.0"},
      {-3.0, "-3.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {123456789012.0, "123456789012.0"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333333333"},
      {1e12, "1e+12"},
      {-1e100, "-1e+100"},
      {2.5e-7, "2.5e-07"},
      {0.0001, "0.0001"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(exprClause(Ast::Expr{2, Ast::ConstExpr{Ast::FloatConst{c.value}}}),
              "expr(e2, number(" + c.number + ")).\n")
        << c.value;
}

TEST(PrintVar, NamesAreBareUnlessTheyNeedQuotes) {
  struct Case {
    std::string name;
    std::string written;
  };
  // A lower-case first letter followed by letters, digits or underscores needs no quotes. Anything
  // else is quoted, and a quote or backslash inside is then escaped, so it's becomes 'it\'s'.
  const Case cases[] = {
      {"global_g", "global_g"}, {"Next", "'Next'"},   {"_tmp", "'_tmp'"},
      {"fn_a$b", "'fn_a$b'"},   {"it's", "'it\\'s'"}, {"a\\b", "'a\\\\b'"},
  };
  for (const Case &c : cases) {
    const Ast::Var var{8, c.name, true, false};
    EXPECT_EQ(capture([&](std::FILE *out) { PrintAst::print_var(out, var); }),
              "var(v8, " + c.written + ").\n");
  }
  // The func clause must quote names by the same rule as the var clause, or the two would name
  // different things in Prolog.
  ModuleBuilder b;
  Ast::Fun *f = b.fun(3, "fn_a$b");
  EXPECT_EQ(capture([&](std::FILE *out) { PrintAst::print_fun(out, *f); }),
            "func(f3, 'fn_a$b', formals([]), locals([]), entry()).\n");
}

TEST(PrintAstText, IdsOffsetsAndLists) {
  // The letter keeps the kinds apart, since each is numbered on its own: expression 3 and variable
  // 3 are e3 and v3.
  EXPECT_EQ(PrintAst::string_of_fun_id(3), "f3");
  EXPECT_EQ(PrintAst::string_of_stmt_id(17), "s17");
  EXPECT_EQ(PrintAst::string_of_expr_id(240), "e240");
  EXPECT_EQ(PrintAst::string_of_var_id(8), "v8");

  const Ast::Expr e6{6, Ast::VoidExpr{}};
  EXPECT_EQ(PrintAst::offsetToString(Ast::IndexOffset{&e6}), "idx(e6)");
  EXPECT_EQ(PrintAst::offsetToString(Ast::FieldOffset{"len"}), "field(len)");

  const std::vector<int> ids = {4, 5, 6};
  // The separator goes between elements only, so there is none after v6 and an empty list gives an
  // empty string.
  EXPECT_EQ(PrintAst::listToString(PrintAst::string_of_var_id, ",", ids), "v4,v5,v6");
  EXPECT_EQ(PrintAst::listToString(PrintAst::string_of_var_id, ", ", std::vector<int>{}), "");
}

} // namespace
