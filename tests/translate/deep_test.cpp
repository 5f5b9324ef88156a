// Deep nesting: 100,000 nested expressions and deeply nested statements are
// translated on a big stack (as the driver runs the pipeline), without
// piling up memo collisions.

#include "translate/cil_to_ast.h"

#include "cil/errormsg.h"
#include "model_builder.h"

#include <gtest/gtest.h>

namespace {

using namespace translate_test;
using cil::BinOp;

constexpr int kDepth = 100000;

TEST(DeepNesting, HundredThousandNestedExpressions) {
  runOnBigStack([] {
    CilToAst::Translator tr;
    ModelBuilder m;
    cil::Varinfo *x = m.variable("x");
    resetCounters();
    tr.beginModule();
    tr.setCurrentFunction(m.function("f"));
    tr.transVarinfo(false, false, x);

    // ((x + 0) + 1) + ...: every level a new constant and a new sum.
    const cil::Exp *left = m.use(x);
    for (int i = 0; i < kDepth; ++i)
      left = m.bin(BinOp::PlusA, left, m.num(i));
    EXPECT_EQ(tr.transExp(left)->id, 2 * kDepth + 1);

    // x + (x + (x + ...)): equal shapes at every level, x shared.
    const cil::Exp *right = m.use(x);
    for (int i = 0; i < kDepth; ++i)
      right = m.bin(BinOp::MinusA, m.use(x), right);
    const int before = Ast::expr_counter;
    tr.transExp(right);
    EXPECT_EQ(Ast::expr_counter - before, kDepth);

    // - - - ... x, then the same chain built again: one lookup.
    auto negations = [&] {
      const cil::Exp *e = m.use(x);
      for (int i = 0; i < kDepth; ++i)
        e = m.un(cil::UnOp::Neg, e);
      return e;
    };
    const Ast::Expr *first = tr.transExp(negations());
    EXPECT_EQ(tr.transExp(negations()), first);
  });
}

TEST(DeepNesting, DeeplyNestedStatementsThroughTheWholeFile) {
  runOnBigStack([] {
    CilToAst::Translator tr;
    ModelBuilder m;
    resetCounters();
    Errormsg::hadErrors = false;
    cil::Varinfo *x = m.variable("x");
    // if (x) { if (x) { ... return x; } } with loops in between.
    cil::Stmt *inner = m.ret(m.use(x));
    constexpr int depth = 20000;
    for (int i = 0; i < depth; ++i)
      inner = i % 2 ? m.ifStmt(m.use(x), {inner}, {}) : m.loop({inner});
    m.addFun(m.function("main", {}, {x}, {inner}));
    const Ast::Module &module = tr.doFile(m.file).module;
    EXPECT_FALSE(Errormsg::hadErrors);
    ASSERT_NE(module.entry, nullptr);
    EXPECT_GT(module.stmts.size(), static_cast<std::size_t>(depth));
  });
}

} // namespace
