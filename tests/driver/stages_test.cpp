// The stages after the whole program is built: initialiser extraction,
// removal of inline assembly, translation, and the outputs between them.

#include "varnel_run.h"

namespace driver_test {
namespace {

// A pointer-holding global (extracted by the initialiser stage), a
// file-level assembly block and a function with an assembly statement.
const std::string asmC = "int g = 3;\n"
                         "int *p = &g;\n"
                         "__asm__(\".globl marker\");\n"
                         "int withAsm(void) { int x = 1; __asm__ volatile(\"nop\"); return x; }\n"
                         "int main(void) { return *p + withAsm(); }\n";

// Compared as a whole file, so the five newlines count: one ends the fact and four blank lines
// follow.
const std::string dummyFacts = "prog(globals([]), functions([]), entry()).\n\n\n\n\n";

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

TEST(BackEnd, NoExtractionStillWritesTheGlobinitOutput) {
  Sandbox box;
  box.write("a.c", asmC);
  RunResult r = box.run({"--noGlobInit", "--globinitout", "x.c", "a.c"});
  // Stops the test here, because a file that was not written reads as an empty string and the
  // negative checks below would pass on it.
  ASSERT_EQ(r.status, 0) << r.err;
  std::string x = box.read("x.c");
  // The match is exact down to the printer's spacing. The initialiser is still part of the
  // declaration.
  EXPECT_TRUE(contains(x, "int *p  =    & g;")) << x;
  EXPECT_FALSE(contains(x, "__globinit")) << x;

  // With extraction the initialiser becomes an assignment in the init function.
  r = box.run({"--globinitout", "y.c", "a.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string y = box.read("y.c");
  // The single spaces tell the assignment from the declaration, which prints as "p  =    & g;" and
  // does not contain this text.
  EXPECT_TRUE(contains(y, "p = & g;")) << y;
  EXPECT_TRUE(contains(y, "__globinit_")) << y;
}

TEST(BackEnd, NoTranslationWritesTheDummyModule) {
  Sandbox box;
  box.write("a.c", asmC);
  RunResult r = box.run({"--noVarnel", "--varnelout", "y.c", "--out", "z.pl", "a.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The C output still holds the real program; just the facts are replaced by the dummy module.
  EXPECT_TRUE(contains(box.read("y.c"), "int main(void)")) << box.read("y.c");
  EXPECT_EQ(box.read("z.pl"), dummyFacts);
  EXPECT_EQ(checkFactFile(box.path("z.pl")), "");
}

TEST(BackEnd, WithoutOutNoFactFileIsWritten) {
  Sandbox box;
  box.write("a.c", asmC);
  RunResult r = box.run({"a.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // files() lists everything in the directory, but run() has already deleted its own .stdout and
  // .stderr, so the input alone must remain.
  EXPECT_EQ(box.files(), std::vector<std::string>{"a.c"});
}

TEST(BackEnd, StrippingAssembly) {
  Sandbox box;
  box.write("a.c", asmC);
  // One run writes all three outputs, so they show the same program before stripping, after it and
  // as facts.
  RunResult r =
      box.run({"--stripASM", "--globinitout", "g.c", "--varnelout", "v.c", "--out", "f.pl", "a.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string g = box.read("g.c"), v = box.read("v.c"), facts = box.read("f.pl");
  // The globinit output is written before the stripping.
  EXPECT_TRUE(contains(g, ".globl marker")) << g;
  EXPECT_TRUE(contains(g, "nop")) << g;
  EXPECT_FALSE(contains(g, "Removed ASM")) << g;
  EXPECT_TRUE(contains(v, "\n/* Removed ASM */\n")) << v;
  // "marker" occurs in the file-level block and "nop" in the statement inside withAsm, so the two
  // checks cover both kinds of assembly.
  EXPECT_FALSE(contains(v, "marker")) << v;
  EXPECT_FALSE(contains(v, "nop")) << v;
  // The function is translated: it has an entry statement.
  EXPECT_TRUE(contains(facts, ", fn_withAsm, formals([]), locals([")) << facts;
  // An empty entry() marks a function that was given up, as the second run shows. This search
  // spans the whole file, so no function may have one.
  EXPECT_FALSE(contains(facts, "entry())")) << facts;
  EXPECT_EQ(checkFactFile(box.path("f.pl")), "");

  // Without stripping the function is given up but the run succeeds.
  r = box.run({"--out", "h.pl", "a.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string given = box.read("h.pl");
  // The local x is still listed although the body is gone. The id v4 is matched literally, so
  // edits to asmC that shift the numbering break this line.
  EXPECT_TRUE(contains(given, ", fn_withAsm, formals([]), locals([v4]), entry()).\n")) << given;
  EXPECT_TRUE(contains(given, ", fn_main, ")) << given;
  EXPECT_EQ(checkFactFile(box.path("h.pl")), "");
}

TEST(BackEnd, StageMessagesFollowTheFrontEnd) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  // --noGlobInit drops stage 3 alone, while --onlyMerge drops stages 3 and 4 but still removes
  // unused temporaries.
  const std::vector<Case> cases = {
      {{},
       "Stage 2.1: Removing unused temporaries\nStage 3: Glob-Init\n"
       "Stage 4: Translation to AST\nVARNEL complete\n"},
      {{"--noGlobInit"},
       "Stage 2.1: Removing unused temporaries\nStage 4: Translation to AST\nVARNEL complete\n"},
      {{"--onlyMerge"}, "Stage 2.1: Removing unused temporaries\nVARNEL complete\n"},
  };
  for (const Case &c : cases) {
    Sandbox box;
    box.write("a.c", "int g = 3;\nint *p = &g;\nint main(void) { return *p; }\n");
    std::vector<std::string> args = {"--stages"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("a.c");
    RunResult r = box.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // Only the end of standard error is compared: earlier front-end messages are free to change,
    // but an extra line within or after the tail fails.
    EXPECT_TRUE(r.err.ends_with(c.tail)) << joined(args) << "\n" << r.err;
  }
}

TEST(FrontEnd, CabsOnlyWritesTheParsedSyntaxAndStops) {
  Sandbox box;
  box.write("a.c", "#define N 3\nstruct s { int a; };\nint f(struct s *p) { return p->a + N; }\n");
  RunResult r = box.run({"--cabsonly", "syntax.c", "--printComments", "--out", "f.pl", "a.c"});
  // Stopping after the parse ends with status 2 even though the syntax file was written, and --out
  // is left without effect.
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(box.exists("f.pl"));
  std::string syntax = box.read("syntax.c");
  EXPECT_TRUE(contains(syntax, "/* Function at a.c:3 */\nint f(struct s *p) {\n")) << syntax;
  // The macro N shows up as 3, so the syntax is taken after preprocessing.
  EXPECT_TRUE(contains(syntax, "return p->a + 3;")) << syntax;
}

} // namespace
} // namespace driver_test
