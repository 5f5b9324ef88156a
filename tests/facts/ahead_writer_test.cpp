#include "facts/ahead_writer.h"

#include "facts/print_ast.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"

namespace {

// Places the records of `functions` functions, each with a few variables,
// statements and expressions, calling `afterEach` after each function as the
// translator does after each global. A function's record changes after
// its statements are placed, as the translator's do.
void fill(Ast::Module &module, int functions, const std::function<void()> &afterEach) {
  for (int f = 0; f < functions; ++f) {
    const Ast::Var *fn = module.vars.append(Ast::make_var("fn_f" + std::to_string(f), true, true));
    Ast::Fun *fun = module.funs.append(Ast::make_fun(fn->name));
    const Ast::Var *x = module.vars.append(Ast::make_var("local_x", false, false));
    fun->locals.push_back(x);
    const Ast::Expr *var = module.exprs.append(Ast::make_expr(Ast::VariableExpr{x, {}}));
    const Ast::Expr *one = module.exprs.append(Ast::make_expr(Ast::ConstExpr{Ast::IntConst{f}}));
    const Ast::Expr *sum =
        module.exprs.append(Ast::make_expr(Ast::BinaryExpr{Ast::BinaryOp::Add, var, one}));
    const Ast::Stmt *assign = module.stmts.append(Ast::make_stmt(Ast::AssignStmt{var, sum}));
    const Ast::Stmt *ret = module.stmts.append(Ast::make_stmt(Ast::ReturnStmt{var}));
    fun->entry = module.stmts.append(Ast::make_stmt(Ast::BlockStmt{{assign, ret}}));
    if (f == 0) module.entry = fun->entry;
    afterEach();
  }
}

// Whatever the writer was shown along the way, its file is dumpModule's:
// records handed over in many batches, in one at the end, or never.
TEST(AheadWriter, WritesWhatDumpModuleWrites) {
  struct Case {
    const char *name;
    int functions;
    bool catchUp;
  };
  for (const Case c :
       {Case{"many batches", 3000, true}, Case{"fewer records than a batch", 5, true},
        Case{"never caught up", 3000, false}, Case{"empty", 0, true}}) {
    Ast::Module module = Ast::make_module();
    PrintAst::AheadWriter writer;
    fill(module, c.functions, [&] {
      if (c.catchUp) writer.catchUp(module);
    });
    std::string ahead = capture([&](std::FILE *out) { writer.dump(out, module); });
    EXPECT_EQ(ahead, capture([&](std::FILE *out) { PrintAst::dumpModule(out, module); })) << c.name;
  }
}

// A Module other than the one it was shown is written whole, as dumpModule
// writes it.
TEST(AheadWriter, AnotherModuleIsWrittenWhole) {
  Ast::Module shown = Ast::make_module();
  PrintAst::AheadWriter writer;
  fill(shown, 2000, [&] { writer.catchUp(shown); });
  EXPECT_EQ(capture([&](std::FILE *out) { writer.dump(out, Ast::dummy_module()); }),
            "prog(globals([]), functions([]), entry()).\n\n\n\n\n");
}

// A run that fails before the file is written stops the thread and ends.
TEST(AheadWriter, EndsWithoutWriting) {
  Ast::Module module = Ast::make_module();
  {
    PrintAst::AheadWriter writer;
    fill(module, 3000, [&] { writer.catchUp(module); });
  }
  SUCCEED();
}

} // namespace
