/*
 * Pins down the exact text that the reporters, the log channel, the timers and the trace facility
 * write, and which reporters throw or set the error flag. Reporter tests capture standard error as
 * a string, while the log and timer tests mostly write to a temporary file and read it back. The
 * code under test keeps process-wide state: flags, current location, context stack, timers and
 * active trace names. The fixture resets the flags and the location; the tests undo the rest
 * themselves.
 */
#include "cil/errormsg.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs f with standard error captured; returns what it printed.
template <class F> std::string stderrOf(F f) {
  // f must not let an exception out: the capture would stay open, and GoogleTest allows one stderr
  // capture at a time. Throwing reporters are therefore wrapped in EXPECT_THROW inside the lambda.
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

struct ReportingTest : testing::Test {
  void SetUp() override {
    Errormsg::hadErrors = false;
    Errormsg::warnFlag = false;
    // Located reports print this as "t.c:12"; the third value, 100, appears in none of the
    // expected texts.
    cil::currentLoc = {12, cil::internFileName("t.c"), 100};
  }
  void TearDown() override {
    Errormsg::hadErrors = false;
    Errormsg::warnFlag = false;
    cil::currentLoc = cil::locUnknown;
  }
};

TEST_F(ReportingTest, ErrormsgRaisingReportersPrintKindAndRaise) {
  std::string out = stderrOf([] { EXPECT_THROW(Errormsg::bug("b"), Errormsg::Error); });
  EXPECT_EQ(out, "\nBug: b\n");
  EXPECT_TRUE(Errormsg::hadErrors);
  // Cleared so that the next check shows error() setting the flag itself, since bug() has already
  // left it true.
  Errormsg::hadErrors = false;
  out = stderrOf([] { EXPECT_THROW(Errormsg::error("e"), Errormsg::Error); });
  EXPECT_EQ(out, "\nError: e\n");
  EXPECT_TRUE(Errormsg::hadErrors);
  out = stderrOf([] { EXPECT_THROW(Errormsg::unimp("u"), Errormsg::Error); });
  EXPECT_EQ(out, "\nUnimplemented: u\n");
}

TEST_F(ReportingTest, ErrormsgWarningsDoNotSetHadErrors) {
  // The reporter adds its own newline after the message, so a message that ends in one gives two.
  EXPECT_EQ(stderrOf([] { Errormsg::warn("w\n"); }), "\nWarning: w\n\n");
  EXPECT_FALSE(Errormsg::hadErrors);
  EXPECT_EQ(stderrOf([] { Errormsg::warnOpt("w"); }), "");
  Errormsg::warnFlag = true;
  EXPECT_EQ(stderrOf([] { Errormsg::warnOpt("w"); }), "\nWarning: w\n");
}

TEST_F(ReportingTest, ErrorFailurePrintsAsErrormsgError) {
  EXPECT_STREQ(Errormsg::Error().what(), "Errormsg.Error");
  EXPECT_THROW(Errormsg::s(), Errormsg::Error);
}

TEST_F(ReportingTest, CilReportersPutTheCurrentLocationFirst) {
  EXPECT_EQ(stderrOf([] { EXPECT_THROW(cil::error("e"), Errormsg::Error); }), "\nt.c:12: Error: e\n");
  EXPECT_TRUE(Errormsg::hadErrors);
  EXPECT_EQ(stderrOf([] { EXPECT_THROW(cil::bug("b"), Errormsg::Error); }), "\nt.c:12: Bug: b\n");
  EXPECT_EQ(stderrOf([] { EXPECT_THROW(cil::unimp("u"), Errormsg::Error); }),
            "\nt.c:12: Unimplemented: u\n");
  EXPECT_EQ(stderrOf([] { cil::warn("w"); }), "\nt.c:12: Warning: w\n");
  EXPECT_EQ(stderrOf([] { cil::warnOpt("w"); }), "");
  // An explicit location replaces currentLoc in the prefix: u.c:5 is expected although t.c:12 is
  // still current.
  cil::Location other{5, cil::internFileName("u.c"), 0};
  EXPECT_EQ(stderrOf([&] { cil::warnLoc(other, "w"); }), "\nu.c:5: Warning: w\n");
  EXPECT_EQ(stderrOf([&] { EXPECT_THROW(cil::errorLoc(other, "e"), Errormsg::Error); }),
            "\nu.c:5: Error: e\n");
}

TEST_F(ReportingTest, UnknownLocationPrintsMinusOne) {
  // The unknown location has no file name and line -1, so the prefix shrinks to ":-1".
  cil::currentLoc = cil::locUnknown;
  EXPECT_EQ(cil::d_loc(cil::locUnknown), ":-1");
  EXPECT_EQ(stderrOf([] { EXPECT_THROW(cil::error("x"), Errormsg::Error); }), "\n:-1: Error: x\n");
}

TEST_F(ReportingTest, ContextIsPrintedMostRecentFirstWhereCilPrintsIt) {
  // The context is a stack: "inner", pushed last, is printed first.
  Errormsg::pushContext("outer");
  Errormsg::pushContext("inner");
  const std::string ctx = "  Context : inner\n  Context : outer\n";
  EXPECT_EQ(stderrOf([] { Errormsg::warn("w"); }), "\nWarning: w\n" + ctx);
  EXPECT_EQ(stderrOf([] { EXPECT_THROW(Errormsg::bug("b"), Errormsg::Error); }), "\nBug: b\n" + ctx);
  // Cil's error, unimp and warn print no context; bug, errorLoc, warnContext and warnLoc do.
  EXPECT_EQ(stderrOf([] { EXPECT_THROW(cil::error("e"), Errormsg::Error); }), "\nt.c:12: Error: e\n");
  EXPECT_EQ(stderrOf([] { cil::warn("w"); }), "\nt.c:12: Warning: w\n");
  EXPECT_EQ(stderrOf([] { EXPECT_THROW(cil::bug("b"), Errormsg::Error); }), "\nt.c:12: Bug: b\n" + ctx);
  EXPECT_EQ(stderrOf([] { cil::warnContext("w"); }), "\nt.c:12: Warning: w\n" + ctx);
  // warnContextOpt prints the context even without warn-all.
  EXPECT_EQ(stderrOf([] { cil::warnContextOpt("w"); }), ctx);
  Errormsg::warnFlag = true;
  EXPECT_EQ(stderrOf([] { cil::warnContextOpt("w"); }), "\nt.c:12: Warning: w\n" + ctx);
  // One pop for each push. The fixture does not clear the stack, so an entry left here would show
  // up in the output of later tests.
  Errormsg::popContext();
  Errormsg::popContext();
  EXPECT_EQ(stderrOf([] { Errormsg::warn("w"); }), "\nWarning: w\n");
}

TEST_F(ReportingTest, LogWritesExactlyToTheLogChannel) {
  std::FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // The old channel goes back before the file is closed; otherwise later log calls would write to
  // a closed stream.
  std::FILE *saved = Errormsg::logChannel;
  Errormsg::logChannel = f;
  Errormsg::log("a line\n");
  Errormsg::log("no newline");
  Errormsg::logChannel = saved;
  // C requires a repositioning call between writing to a stream and reading from it; this one also
  // moves back to the first byte.
  std::rewind(f);
  char buf[64] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "a line\nno newline");
  EXPECT_EQ(stderrOf([] { Errormsg::log("x"); }), "x");
}

TEST(Stats, PrintsNewestFirstWithTheReportLayout) {
  Stats::reset();
  Stats::time("parse", [] {});
  // Nesting follows the call structure: "typeof" is timed while "conv" is running, so it is
  // printed one level, two spaces, deeper.
  Stats::time("conv", [] { Stats::time("typeof", [] {}); });
  std::FILE *f = std::tmpfile();
  Stats::print(f, "Timings:\n");
  std::rewind(f);
  char buf[512] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "Timings:\n"
                                 "TOTAL                          0.000 s\n"
                                 "  conv                           0.000 s\n"
                                 "    typeof                         0.000 s\n"
                                 "  parse                          0.000 s\n");
  Stats::reset();
}

TEST(Stats, MeasuresUserTimeAndAccumulatesUnderOneNode) {
  Stats::reset();
  // Being volatile, sink forces each addition to be carried out, so the optimiser cannot drop the
  // loop and leave nothing to measure.
  volatile double sink = 0;
  for (int k = 0; k < 2; ++k)
    Stats::time("spin", [&] {
      for (int i = 0; i < 20000000; ++i)
        sink = sink + i * 0.5;
    });
  std::FILE *f = std::tmpfile();
  Stats::print(f, "");
  std::rewind(f);
  char buf[512] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  std::string text(buf, n);
  EXPECT_EQ(text.find("spin"), text.rfind("spin")); // one node
  double total = -1;
  // The space in the format matches any run of blanks, so the column padding does not matter. The
  // time is read back from three printed decimals, so the loops must run long enough not to round
  // to 0.000.
  ASSERT_EQ(std::sscanf(text.c_str(), "TOTAL %lf s", &total), 1);
  EXPECT_GT(total, 0.0);
  Stats::reset();
}

TEST(Stats, AnAbortedTimerLeavesLaterTimersNestedUnderIt) {
  Stats::reset();
  // The exception leaves "outer" as the current timer, so "after" becomes its child and is
  // indented by four spaces instead of two.
  EXPECT_THROW(Stats::time("outer", [] { throw Errormsg::Error(); }), Errormsg::Error);
  Stats::time("after", [] {});
  std::FILE *f = std::tmpfile();
  Stats::print(f, "");
  std::rewind(f);
  char buf[512] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_NE(std::string(buf, n).find("    after"), std::string::npos);
  Stats::reset();
}

TEST(Trace, AddMultiSplitsAtCommasWithoutTrimming) {
  Trace::traceReset();
  // The pieces are "a", "", "b " and " c". Blanks stay part of a name, so "b" is not active, and
  // the empty piece activates nothing.
  Trace::traceAddMulti("a,,b , c");
  EXPECT_TRUE(Trace::traceActive("a"));
  EXPECT_TRUE(Trace::traceActive("b "));
  EXPECT_TRUE(Trace::traceActive(" c"));
  EXPECT_FALSE(Trace::traceActive("b"));
  EXPECT_FALSE(Trace::traceActive(""));
  EXPECT_EQ(stderrOf([] { Trace::trace("a", "x\n"); }), "%%% a: x\n");
  EXPECT_EQ(stderrOf([] { Trace::trace("z", "x\n"); }), "");
  // tracei prints first and then indents; traceu takes the indent back first and then prints. The
  // second traceu has no indent left to remove and stays at the left margin.
  EXPECT_EQ(stderrOf([] {
              Trace::tracei("a", "in\n");
              Trace::trace("a", "mid\n");
              Trace::traceu("a", "out\n");
              Trace::traceu("a", "below\n");
            }),
            "%%% a: in\n  %%% a: mid\n%%% a: out\n%%% a: below\n");
  Trace::traceReset();
}

} // namespace
