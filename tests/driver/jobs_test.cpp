// Files parsed on several threads (-j): every output and every message the
// same as when they are parsed one after the other, and the count checked.

#include "varnel_run.h"

#include <map>

namespace driver_test {
namespace {

// A program whose files share types and clash in static names, with
// warnings from Clang and from the conversion in several files.
const std::map<std::string, std::string> program = {
    {"shapes.h", "struct point { int x, y; };\n"
                 "struct point shift(struct point p, int by);\n"},
    {"one.c", "#include \"shapes.h\"\n"
              "static int count = 1;\n"
              "struct point shift(struct point p, int by) {\n"
              "  p.x += by + count; return p;\n"
              "}\n"
              "int unused_one(void) { return undeclared_one(); }\n"},
    {"two.c", "#include \"shapes.h\"\n"
              "static int count = 2;\n"
              "#pragma pack(4)\n"
              "struct packed { char c; int i; };\n"
              "int total(struct packed *p) { return p->c + p->i + count; }\n"},
    {"three.c", "#include \"shapes.h\"\n"
                "static int helper(int a) { return a * 3; }\n"
                "int third(int a) { int *p = a; return helper(*p); }\n"},
    {"four.c", "static int helper(long a) { return (int)a; }\n"
               "int fourth(void) { return helper(4) + undeclared_four(); }\n"},
    {"main.c", "#include \"shapes.h\"\n"
               "int total(); int third(int); int fourth(void);\n"
               "int main(void) {\n"
               "  struct point p = {1, 2};\n"
               "  p = shift(p, 3);\n"
               "  return p.x + third(1) + fourth();\n"
               "}\n"},
    // A Clang error, and one the conversion cannot represent.
    {"bad.c", "int broken( {\n"},
    {"unrepresentable.c", "int jumps(void) {\n"
                          "  asm goto(\"jmp %l0\" :::: out);\n"
                          "out:\n"
                          "  return 0;\n"
                          "}\n"},
};

const std::vector<std::string> programFiles = {"one.c", "two.c", "three.c", "four.c", "main.c"};
const std::vector<std::string> outputs = {"f.pl", "c.c", "m.c", "v.c", "d.pl", "run.log"};

struct Observed {
  RunResult result;
  std::map<std::string, std::string> files; // the outputs that exist
};

Observed runWithJobs(const Sandbox &box, const std::string &jobs,
                     const std::vector<std::string> &args) {
  std::vector<std::string> all = {"-j", jobs};
  all.insert(all.end(), args.begin(), args.end());
  Observed seen;
  seen.result = box.run(all);
  for (const std::string &name : outputs)
    if (box.exists(name)) {
      seen.files[name] = box.read(name);
      fs::remove(box.path(name));
    }
  return seen;
}

// Every run of `args` with -j 2 and -j 8 gives exactly what -j 1 gives.
void expectSameForEveryCount(const Sandbox &box, const std::vector<std::string> &args) {
  Observed one = runWithJobs(box, "1", args);
  for (const std::string jobs : {"2", "8"}) {
    Observed many = runWithJobs(box, jobs, args);
    EXPECT_EQ(many.result.status, one.result.status) << "-j " << jobs << " " << joined(args);
    EXPECT_EQ(many.result.out, one.result.out) << "-j " << jobs << " " << joined(args);
    EXPECT_EQ(many.result.err, one.result.err) << "-j " << jobs << " " << joined(args);
    EXPECT_EQ(many.files, one.files) << "-j " << jobs << " " << joined(args);
  }
}

std::vector<std::string> withFiles(std::vector<std::string> args,
                                   const std::vector<std::string> &files) {
  args.insert(args.end(), files.begin(), files.end());
  return args;
}

TEST(Jobs, OutputsAndMessagesDoNotDependOnTheCount) {
  Sandbox box;
  for (const auto &[name, text] : program)
    box.write(name, text);
  expectSameForEveryCount(
      box, withFiles({"--out", "f.pl", "--cilout", "c.c", "--mergedout", "m.c", "--varnelout",
                      "v.c", "--detailout", "d.pl", "--stages", "--warnall", "--check"},
                     programFiles));
  expectSameForEveryCount(
      box, withFiles({"--out", "f.pl", "--log", "run.log", "--stages", "--warnall"}, programFiles));
  // The same files twice, and a file given on its own.
  expectSameForEveryCount(
      box, withFiles({"--out", "f.pl", "--warnall"}, {"one.c", "two.c", "one.c", "main.c"}));
  expectSameForEveryCount(box, {"--out", "f.pl", "--cilout", "c.c", "--warnall", "main.c"});
}

TEST(Jobs, AFailingFileReportsWhatOneThreadReports) {
  Sandbox box;
  for (const auto &[name, text] : program)
    box.write(name, text);
  for (const std::string failing : {"bad.c", "unrepresentable.c", "missing.c"}) {
    std::vector<std::string> files = {"one.c", "two.c", failing, "three.c", "four.c", "main.c"};
    std::vector<std::string> args =
        withFiles({"--out", "f.pl", "--cilout", "c.c", "--stages", "--warnall"}, files);
    Observed one = runWithJobs(box, "1", args);
    EXPECT_EQ(one.result.status, 2) << failing;
    // What came before the failing file is reported, nothing after it.
    EXPECT_NE(one.result.err.find("Parsing two.c"), std::string::npos) << one.result.err;
    EXPECT_EQ(one.result.err.find("Parsing three.c"), std::string::npos) << one.result.err;
    EXPECT_TRUE(one.files.empty()) << failing;
    expectSameForEveryCount(box, args);
  }
  // The first file fails while the others are parsed.
  expectSameForEveryCount(box, {"--out", "f.pl", "--stages", "bad.c", "one.c", "two.c", "three.c"});
}

// The merge starts on the first files while later ones are still being
// parsed: what it reports still follows the last file's messages, and a
// file that does not parse leaves it unreported.
TEST(Jobs, TheMergeReportsAfterTheLastFile) {
  Sandbox box;
  box.write("one.c", "int shared;\nint one(void) { return shared; }\n");
  box.write("other.c", "double shared;\n");
  box.write("late.c", "int late(void) { return undeclared_late(); }\n");
  box.write("bad.c", "int broken( {\n");
  std::vector<std::string> args = {"--out", "f.pl",    "--stages", "--warnall",
                                   "one.c", "other.c", "late.c"};
  const std::string clash = "Incompatible declaration for shared";
  Observed merged = runWithJobs(box, "1", args);
  const std::string &err = merged.result.err;
  EXPECT_EQ(merged.result.status, 2) << err;
  ASSERT_NE(err.find(clash), std::string::npos) << err;
  EXPECT_LT(err.find("undeclared_late"), err.find("Stage 2: Merging")) << err;
  EXPECT_LT(err.find("Stage 2: Merging"), err.find(clash)) << err;
  expectSameForEveryCount(box, args);

  args.push_back("bad.c");
  Observed unparsed = runWithJobs(box, "1", args);
  EXPECT_EQ(unparsed.result.status, 2);
  EXPECT_NE(unparsed.result.err.find("Cannot parse bad.c"), std::string::npos)
      << unparsed.result.err;
  EXPECT_EQ(unparsed.result.err.find(clash), std::string::npos) << unparsed.result.err;
  expectSameForEveryCount(box, args);
}

// The merge drops a static inline function that repeats an earlier one and
// sends its uses to the one kept, in the file that drops it and in later
// files: an inline function whose body only becomes a repeat once the
// functions it calls are redirected is dropped too, whatever the count.
TEST(Jobs, DroppedInlineFunctionsAreRedirectedAsWithOneThread) {
  Sandbox box;
  box.write("inline.h", "struct pair { int a, b; };\n"
                        "static inline int twice(int x) { return 2 * x; }\n"
                        "static inline int quad(int x) { return twice(twice(x)); }\n"
                        "static inline int sum(struct pair *p) { return p->a + p->b; }\n");
  box.write("one.c", "#include \"inline.h\"\n"
                     "int one(int v) { return quad(v); }\n");
  box.write("two.c", "static inline int later(int x);\n"
                     "int early(int v) { return later(v); }\n"
                     "#include \"inline.h\"\n"
                     "static inline int again(int x) { return 2 * x; }\n"
                     "static inline int again4(int x) { return again(again(x)); }\n"
                     "static inline int later(int x) { return 2 * x; }\n"
                     "int two(struct pair *p) { return twice(p->a) + sum(p) + again4(1); }\n");
  box.write("three.c", "#include \"inline.h\"\n"
                       "int (*pick)(int) = twice;\n"
                       "int three(int v) { return twice(v) + 1; }\n"
                       "int three_pair(struct pair *p) { return quad(p->b) + sum(p); }\n");
  box.write("main.c",
            "struct pair { int a, b; };\n"
            "int one(int), early(int), two(struct pair *), three(int);\n"
            "int three_pair(struct pair *);\n"
            "extern int (*pick)(int);\n"
            "int main(void) {\n"
            "  struct pair p = {1, 2};\n"
            "  return one(1) + early(2) + two(&p) + three(3) + three_pair(&p) + pick(4);\n"
            "}\n");
  std::vector<std::string> args = {"--out", "f.pl",  "--mergedout", "m.c",   "--stages",
                                   "one.c", "two.c", "three.c",     "main.c"};
  Observed one = runWithJobs(box, "1", args);
  ASSERT_EQ(one.result.status, 0) << one.result.err;
  const std::string &merged = one.files["m.c"];
  for (const std::string gone : {"again", "later", "int twice(int x ) ;"})
    EXPECT_EQ(merged.find(gone), std::string::npos) << gone << "\n" << merged;
  for (const std::string once : {"int twice(int x ) \n", "int quad(int x ) \n"}) {
    EXPECT_NE(merged.find(once), std::string::npos) << once << "\n" << merged;
    EXPECT_EQ(merged.find(once), merged.rfind(once)) << once << "\n" << merged;
  }
  expectSameForEveryCount(box, args);
}

TEST(Jobs, CountIsChecked) {
  Sandbox box;
  box.write("one.c", "int one(void) { return 1; }\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"-j", "0"}, "option `-j' expects a number of jobs of 1 or more, not `0'"},
      {{"-j0"}, "option `-j' expects a number of jobs of 1 or more, not `0'"},
      {{"-j", "x"}, "option `-j' expects a number of jobs of 1 or more, not `x'"},
      {{"-j", "-2"}, "option `-j' expects a number of jobs of 1 or more, not `-2'"},
      {{"-j", "1.5"}, "option `-j' expects a number of jobs of 1 or more, not `1.5'"},
      {{"-j", "99999999999"},
       "option `-j' expects a number of jobs of 1 or more, not `99999999999'"},
      {{"-j"}, "option `-j' needs an argument"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"--out", "f.pl", "one.c"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = box.run(args);
    EXPECT_EQ(r.status, 2) << joined(args);
    EXPECT_EQ(r.err.rfind("varnel: " + c.message + ".\n", 0), 0u) << joined(args) << "\n" << r.err;
    EXPECT_FALSE(box.exists("f.pl")) << joined(args);
  }
  // Joined and separate forms, and more threads than files.
  for (const std::vector<std::string> &good :
       std::vector<std::vector<std::string>>{{"-j", "3"}, {"-j3"}, {"-j", "64"}}) {
    std::vector<std::string> args = {"--out", "f.pl", "one.c"};
    args.insert(args.end(), good.begin(), good.end());
    RunResult r = box.run(args);
    EXPECT_EQ(r.status, 0) << joined(args) << "\n" << r.err;
    EXPECT_TRUE(box.exists("f.pl")) << joined(args);
    fs::remove(box.path("f.pl"));
  }
}

} // namespace
} // namespace driver_test
