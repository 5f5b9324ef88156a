// The layout engine: fast-mode breaking, indentation, overflow carried
// between pieces, print depth; and deep documents.

#include "printer/pretty.h"
#include "printer_model.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>

namespace printer_test {
namespace {

using namespace cil::pretty;

class LayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    overflowFlag = false;
    printerSettings = PrinterSettings{};
    savedDepth_ = cil::printDepth;
  }
  void TearDown() override {
    overflowFlag = false;
    printerSettings = PrinterSettings{};
    cil::printDepth = savedDepth_;
  }
  DocArena arena_;
  DocScope scope_{arena_};
  int savedDepth_ = 0;
};

TEST_F(LayoutTest, SoftBreakIsTakenOnlyAfterTheLineOverflows) {
  // 70 columns, then two short items: the first break still fits, the text
  // after it crosses 80, so the next break is taken, back to the align mark.
  Doc d = text("ab") + align() + text(std::string(68, 'x')) + brk() + text("123456789ab") + brk() +
          text("c") + unalign();
  EXPECT_EQ(sprint(d), "ab" + std::string(68, 'x') + " 123456789ab\n  c");
}

TEST_F(LayoutTest, IndentationIsWrittenLazily) {
  // Empty lines get no spaces; a leftflush right after a line break writes at
  // column 0 and the next line is indented again.
  Doc d = text("{ ") + align() + text("a") + line() + line() + leftflush() + text("#x") + line() +
          text("b") + unalign() + line() + text("}");
  EXPECT_EQ(sprint(d), "{ a\n\n#x\n  b\n}");
}

TEST_F(LayoutTest, TextWithNewlinesBreaksLines) {
  EXPECT_EQ(sprint(text("ab") + align() + text("c\nd") + unalign()), "abc\n  d");
}

TEST_F(LayoutTest, OverflowCarriesIntoTheNextPiece) {
  Output out;
  render(out, text(std::string(85, 'x')));
  render(out, text("a") + brk() + text("b") + line() + text("c") + brk() + text("d"));
  EXPECT_EQ(out.str(), std::string(85, 'x') + "a\nb\nc d");
}

TEST_F(LayoutTest, PrintDepthElidesDeeperParts) {
  cil::printDepth = 2;
  Doc d = text("a") + align() + text("b") + align() + text("c") + align() + text("d") + align() +
          text("e") + unalign() + text("f") + unalign() + text("g") + unalign() + text("h") +
          unalign() + text("i");
  EXPECT_EQ(sprint(d), "abc...ghi");
}

// The long lines of the printer's description, broken at width 80.
TEST_F(LayoutTest, LongInstructionsBreakAsCilDoes) {
  printerSettings.lineDirectives = LineDirectiveStyle::None;
  Model m;
  auto g = [&](const char *name) { return m.v(m.global(name, intType())); };
  Varinfo *r = m.global("r", intType());
  Varinfo *fn = m.global("some_function", m.fun(intType(), {}));
  std::vector<const Exp *> args;
  for (int k = 1; k <= 8; ++k)
    args.push_back(g(("argument_number_" + std::to_string(k)).c_str()));
  const Instr *c = m.call(var(m.a, r), m.v(fn), args, 1);
  const Exp *sum = m.bin(BinOp::PlusA, m.bin(BinOp::Mult, g("alpha_value"), g("beta_value")),
                         g("gamma_value_long_name"));
  const Exp *mask = m.bin(BinOp::BAnd, g("delta_value"), m.bin(BinOp::Shiftlt, g("mask"), m.n(3)));
  const Instr *s = m.set(var(m.a, r), m.bin(BinOp::PlusA, sum, mask), 1);
  m.function(m.global("f", m.fun(voidType(), {})), {}, {}, {m.instrs({c, s})}, 1);
  EXPECT_EQ(body(print(m.file)), R"(
void f(void) 
{ 

  {
  r = some_function(argument_number_1, argument_number_2, argument_number_3, argument_number_4,
                    argument_number_5, argument_number_6, argument_number_7, argument_number_8);
  r = (alpha_value * beta_value + gamma_value_long_name) + (delta_value & (mask <<
                                                                           3));
}
}
)");
}

void runWithStack(std::size_t bytes, const std::function<void()> &f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto trampoline = [](void *arg) -> void * {
    (*static_cast<const std::function<void()> *>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()> *>(&f)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// 100,000 nested additions print (on a big stack, as the pipeline runs);
// the document is rendered without recursion.
TEST_F(LayoutTest, DeepExpressionPrints) {
  Model m;
  Varinfo *x = m.global("x", intType());
  const Exp *e = m.v(x);
  const int depth = 100000;
  for (int k = 0; k < depth; ++k)
    e = m.bin(BinOp::MinusA, m.v(x), e);
  std::string out;
  runWithStack(1u << 30, [&] {
    cil::printDepth = 10000000;
    out = d_exp(e);
  });
  EXPECT_EQ(out.substr(0, 11), "x - (x - (x");
  EXPECT_EQ(std::count(out.begin(), out.end(), '('), depth - 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), ')'), depth - 1);
}

} // namespace
} // namespace printer_test
