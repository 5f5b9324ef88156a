// Bad and extreme inputs: a clear message and exit status 2 for what cannot
// be read, a complete fact file for what is merely large.

#include "varnel_run.h"

#include <unistd.h>

namespace driver_test {
namespace {

// Failed runs are compared with this whole line, so the readable message must appear on standard
// error instead.
const std::string uncaughtError = "Uncaught exception: Errormsg.Error\n";

TEST(BadInput, ClearMessageAndExitStatusTwo) {
  struct Case {
    std::string name;
    std::string content; // written to "in.c" unless `directory`
    bool directory;
    std::string message;
  };
  // The lengths 20 and 14 are given because the text holds NUL bytes, and a string built without a
  // length would stop at the first one. "\x7f" stands apart from "ELF" because E is a hexadecimal
  // digit and would be read as part of the escape. In the syntax error case the note is not
  // counted: three error lines give "3 errors".
  const std::vector<Case> cases = {
      {"binary",
       std::string("\x7f"
                   "ELF\x01\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x03\0",
                   20),
       false, "Error: Cannot parse in.c: it is a binary file, not C source\n"},
      {"nul bytes", std::string("int a;\0int b;\n", 14), false,
       "Error: Cannot parse in.c: it is a binary file, not C source\n"},
      {"directory", "", true, "Error: Cannot parse in.c: it is a directory\n"},
      {"syntax error", "int f( {\n", false,
       "in.c:1:8: error: expected parameter declarator\n"
       "    1 | int f( {\n"
       "      |        ^\n"
       "in.c:1:8: error: expected ')'\n"
       "in.c:1:6: note: to match this '('\n"
       "    1 | int f( {\n"
       "      |      ^\n"
       "in.c:1:9: error: expected function body after function declarator\n"
       "    1 | int f( {\n"
       "      |         ^\n"
       "\nError: Cannot parse in.c: 3 errors\n"},
  };
  for (const Case &c : cases) {
    Sandbox box;
    // A directory can carry the name of a C file, so the name alone must not decide how the input
    // is treated.
    if (c.directory)
      fs::create_directory(box.path("in.c"));
    else
      box.write("in.c", c.content);
    RunResult r = box.run({"--out", "f.pl", "in.c"});
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, uncaughtError) << c.name;
    EXPECT_FALSE(box.exists("f.pl")) << c.name << ": no facts from a failed run";
  }
}

// Problems in the C read as a compiler prints them: the include stack, the
// source line and caret; warnings only with --warnall.
TEST(BadInput, DiagnosticsLikeACompiler) {
  Sandbox box;
  box.write("h.h", "int g(void) { return x; }\nint y = undeclared_fn(2);\n");
  // The error lies in a header so that the include stack must be printed ahead of it.
  box.write("m.c", "#include \"h.h\"\nint main(void) { return g(); }\n");
  const std::string errors = "In file included from m.c:1:\n"
                             "./h.h:1:22: error: use of undeclared identifier 'x'\n"
                             "    1 | int g(void) { return x; }\n"
                             "      |                      ^\n";
  const std::string warning = "./h.h:2:9: warning: call to undeclared function 'undeclared_fn'";
  // The unknown x is one error. The other comes from the second line of h.h, where a call is no
  // constant and so cannot initialize a global.
  const std::string last = "\nError: Cannot parse m.c: 2 errors\n";
  for (bool warnAll : {false, true}) {
    std::vector<std::string> args = {"--out", "f.pl", "m.c"};
    if (warnAll) args.insert(args.begin(), "--warnall");
    RunResult r = box.run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, uncaughtError);
    EXPECT_TRUE(r.err.starts_with(errors)) << r.err;
    EXPECT_TRUE(r.err.ends_with(last)) << r.err;
    // Compares two truth values: the warning must be there with --warnall and must be missing
    // without it.
    EXPECT_EQ(r.err.find(warning) != std::string::npos, warnAll) << r.err;
    EXPECT_EQ(box.read("f.pl"), "");
  }
}

TEST(BadInput, UnreadableFile) {
  Sandbox box;
  box.write("in.c", "int x;\n");
  // With no permission bits set, an ordinary user gets an error on opening the file.
  fs::permissions(box.path("in.c"), fs::perms::none);
  std::vector<std::string> launcher;
  if (geteuid() == 0) {
    // Root reads every file: run varnel as an unprivileged user instead.
    launcher = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    // The other user must be able to enter the sandbox and create files in it; otherwise the run
    // could fail because of the folder and not because of in.c.
    fs::permissions(box.dir(), fs::perms::all);
    // Tries the binary as that user first. If it cannot be run, for instance because its folder is
    // closed to others, the test is skipped and not counted as a failure of varnel.
    std::string probe =
        joined(launcher) + " '" + std::string(VARNEL_BINARY) + "' --help >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0)
      GTEST_SKIP() << "no unprivileged user can run " << VARNEL_BINARY;
  }
  // The launcher is empty unless the test runs as root.
  RunResult r = box.run({"--out", "f.pl", "in.c"}, launcher);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("in.c"), std::string::npos) << r.err;
  EXPECT_FALSE(box.exists("f.pl"));
}

TEST(BadInput, MissingListsAndFolders) {
  Sandbox box;
  box.write("in.c", "int x;\n");
  RunResult r = box.run({"--extrafiles", "no-list.txt", "--out", "f.pl", "in.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Error: Cannot find extra file: no-list.txt\n"), std::string::npos) << r.err;

  // The missing folder must be reported, not created.
  r = box.run({"--out", "no-folder/f.pl", "in.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Cannot open default file no-folder/f.pl."), std::string::npos) << r.err;
  EXPECT_FALSE(box.exists("no-folder"));
}

// A typedef of a type the model has no form for is an error wherever the
// typedef is used, never a crash.
TEST(BadInput, TypedefOfTypeTheModelCannotHold) {
  // Each kind is combined with each place below, six by six, which makes 36 runs.
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"extended vector", "float __attribute__((ext_vector_type(3)))"},
      {"complex integer", "_Complex int"},
      {"bit-precise", "_BitInt(17)"},
      {"atomic", "_Atomic int"},
      {"half", "__fp16"},
      {"float128", "__float128"},
  };
  const std::vector<std::pair<std::string, std::string>> places = {
      {"global", "T g;\n"},
      {"extern", "extern T e;\nint main(void) { return (int)e; }\n"},
      {"static", "static T s;\nT *use(void) { return &s; }\n"},
      {"local", "int f(void) { T l; return sizeof l; }\n"},
      {"field", "struct S { int a; T f; };\nstruct S s;\n"},
      {"return type", "T r(void);\nint main(void) { r(); return 0; }\n"},
  };
  for (const auto &[kind, type] : kinds)
    for (const auto &[place, code] : places) {
      Sandbox box;
      // For example, bit-precise as global gives "typedef _BitInt(17) T;" followed by "T g;".
      box.write("in.c", "typedef " + type + " T;\n" + code);
      RunResult r = box.run({"--out", "f.pl", "in.c"});
      std::string label = kind + " as " + place;
      EXPECT_EQ(r.status, 2) << label << "\n" << r.err;
      EXPECT_EQ(r.out, uncaughtError) << label;
      // The wording may differ between kinds, so just the prefix is required; the status and
      // standard output above tell a reported error from a crash.
      EXPECT_NE(r.err.find("Error: "), std::string::npos) << label << "\n" << r.err;
      EXPECT_FALSE(box.exists("f.pl")) << label;
    }
}

// Large but valid programs go through whole and give facts that load.
TEST(LargeInput, DeepExpressionsAndLongFunctions) {
  struct Case {
    std::string name;
    std::string source;
  };
  // One operand here and 99,999 more from the loop. Since + groups to the left, the expression
  // tree becomes about as deep as the sum is long, although the source shows no nesting.
  std::string sum = "int f(int a) { return a";
  for (int i = 1; i < 100000; ++i)
    sum += "+a";
  sum += "; }\n";
  std::string parens =
      "int g(int a) { return " + std::string(50000, '(') + "a" + std::string(50000, ')') + "; }\n";
  // This case is long and not deep: 200,000 statements in one function body, adding the constants
  // 0 to 6 in turn.
  std::string statements = "int h;\nint main(void) {\n";
  for (int i = 0; i < 200000; ++i)
    statements += "  h = h + " + std::to_string(i % 7) + ";\n";
  statements += "  return h;\n}\n";
  const std::vector<Case> cases = {
      {"empty file", ""}, {"sum", sum}, {"parentheses", parens}, {"statements", statements}};
  for (const Case &c : cases) {
    Sandbox box;
    box.write("in.c", c.source);
    RunResult r = box.run({"--out", "f.pl", "in.c"});
    // Messages are cut to 2000 characters, because a log that quotes such a source line could be
    // enormous.
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err.substr(0, 2000);
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_TRUE(box.read("f.pl").starts_with("prog(")) << c.name;
    // An empty result from checkFactFile counts as success; this goes beyond the prefix check,
    // which a truncated file would pass too.
    EXPECT_EQ(checkFactFile(box.path("f.pl")), "") << c.name;
  }
}

// Nesting beyond what the stack holds ends the run cleanly.
TEST(LargeInput, NestingBeyondTheStackIsReported) {
  Sandbox box;
  // A million pairs of parentheses, twenty times the depth that must succeed in the test before.
  box.write("in.c", "int g(int a) { return " + std::string(1000000, '(') + "a" +
                        std::string(1000000, ')') + "; }\n");
  RunResult r = box.run({"--out", "f.pl", "in.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Error: the input nests too deeply: out of stack space\n"),
            std::string::npos)
      << r.err.substr(0, 2000);
  EXPECT_FALSE(box.exists("f.pl"));
}

// Under a limit on address space the large stack cannot be had: the run
// takes what it can and still reports running out of it.
TEST(LargeInput, NestingUnderAnAddressSpaceLimit) {
#ifdef VARNEL_SANITIZE
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  Sandbox box;
  // Fifty thousand nested blocks must still fit on the smaller stack, while the million
  // parentheses below must not.
  std::string blocks = "int f(int a) {" + std::string(50000, '{') + "a++;" +
                       std::string(50000, '}') + "return a; }\n";
  std::string parens = "int g(int a) { return " + std::string(1000000, '(') + "a" +
                       std::string(1000000, ')') + "; }\n";
  box.write("blocks.c", blocks);
  box.write("parens.c", parens);
  // The limit is in units of 1024 bytes, a little under 3 GiB. Bash takes the first word after the
  // script as $0 and the rest as $@, so the exec runs the given command with its arguments intact.
  // It replaces the shell, so the limit holds for varnel and its exit status comes back directly.
  const std::vector<std::string> limited = {"bash", "-c", "ulimit -v 3000000; exec \"$0\" \"$@\""};
  RunResult r = box.run({"--out", "f.pl", "blocks.c"}, limited);
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(checkFactFile(box.path("f.pl")), "");
  // A different output name is needed, since f.pl already exists from the successful run in this
  // sandbox.
  r = box.run({"--out", "g.pl", "parens.c"}, limited);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("out of stack space"), std::string::npos) << r.err.substr(0, 2000);
  EXPECT_FALSE(box.exists("g.pl"));
}

} // namespace
} // namespace driver_test
