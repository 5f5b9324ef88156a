// Deeply nested input converts without exhausting the stack (on the big
// stack the pipeline runs on) and in time linear in its size.

#include <gtest/gtest.h>

#include "bodies_support.h"

#include <chrono>

namespace bodies_test {
namespace {

// Follows the left operand only, since a+a+a parses as (a+a)+a: that sum gives 2. It loops instead
// of recursing, so the count itself needs no deep stack, and it stops at the first node that is
// not an integer addition.
size_t countPlus(const cil::Exp *e) {
  size_t n = 0;
  while (e->kind == cil::Exp::BinOp && e->binop == cil::BinOp::PlusA) {
    ++n;
    e = e->e1;
  }
  return n;
}

// Looks at definitions alone, so a prototype of the same name is passed over. The result points
// into the file and must not outlive it; it is null when no definition has the name.
const cil::Fundec *findFunction(const cil::File &file, const std::string &name) {
  for (const cil::Global *g : file.globals)
    if (g->kind == cil::Global::GFun && g->fundec->svar->vname == name) return g->fundec;
  return nullptr;
}

TEST(BodiesDepth, HundredThousandTermSum) {
  const int terms = 100000;
  std::string src = "int f(int a) { return a";
  // Each further term adds two characters; the 64 covers the text around them.
  src.reserve(static_cast<size_t>(terms) * 2 + 64);
  for (int i = 1; i < terms; ++i)
    src += "+a";
  src += "; }\n";
  std::string path = writeTemp("deep_sum.c", src);
  size_t pluses = 0;
  double seconds = 0;
  onBigStack([&] {
    auto start = std::chrono::steady_clock::now();
    auto file = parseFile(path);
    // The clock stops before the tree is inspected, so the limit below measures parsing and
    // conversion alone.
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const cil::Fundec *f = findFunction(*file, "f");
    // A failed ASSERT inside the lambda leaves just the lambda. The outer count then stays 0 and
    // the check after it fails too.
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(f->sbody->bstmts.empty());
    const cil::Stmt *ret = f->sbody->bstmts.back();
    ASSERT_EQ(ret->kind, cil::Stmt::Return);
    pluses = countPlus(ret->exp);
  });
  EXPECT_EQ(pluses, static_cast<size_t>(terms - 1));
  // A generous bound: it is there to catch time that grows with the square of the input, not small
  // slowdowns.
  EXPECT_LT(seconds, 20.0);
}

TEST(BodiesDepth, TenThousandElseIfArms) {
  const int arms = 10000;
  std::string src = "int g(int x) { int r = 0;\n if (x == 0) r = 0;\n";
  // The first if is already in the text, so starting at 1 gives exactly 10000 arms, the last one
  // testing x == 9999.
  for (int i = 1; i < arms; ++i)
    src += " else if (x == " + std::to_string(i) + ") r = " + std::to_string(i) + ";\n";
  src += " return r; }\n";
  std::string path = writeTemp("deep_else_if.c", src);
  int depth = 0;
  onBigStack([&] {
    auto file = parseFile(path);
    const cil::Fundec *g = findFunction(*file, "g");
    ASSERT_NE(g, nullptr);
    const cil::Stmt *s = nullptr;
    for (const cil::Stmt *st : g->sbody->bstmts)
      if (st->kind == cil::Stmt::If) s = st;
    // Each else-if is the first statement of the else block around it. The last arm has an empty
    // else block, which ends the walk: three arms would give a depth of 3.
    while (s && s->kind == cil::Stmt::If) {
      ++depth;
      s = s->elseBlock->bstmts.empty() ? nullptr : s->elseBlock->bstmts.front();
    }
    // Printing walks the same depth.
    EXPECT_NE(printWithoutHeader(*file).find("r = 9999;"), std::string::npos);
  });
  EXPECT_EQ(depth, arms);
}

} // namespace
} // namespace bodies_test
