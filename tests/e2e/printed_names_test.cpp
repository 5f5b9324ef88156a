// Names that could make the output say more than the input: file names in
// line directives, and locals whose fact names meet.

#include "driver/varnel_run.h"
#include "run_program.h"

namespace driver_test {
namespace {

// The symbols an object file defines, as nm lists them.
std::string definedSymbols(const Sandbox &box, const std::string &cFile) {
  std::string object = box.path(cFile).string() + ".o";
  std::string listing = box.path(cFile).string() + ".nm";
  std::string command = "gcc -m32 -fno-pic -w -c -o '" + object + "' '" + box.path(cFile).string() +
                        "' && nm --defined-only -j '" + object + "' | sort >'" + listing + "'";
  if (std::system(command.c_str()) != 0) return "build failed";
  return readFile(listing);
}

// Line directives carry file names as string literals: the printed C
// defines what the input defines, and varnel reads it again.
TEST(PrintedC, FileNamesInLineDirectivesAreEscaped) {
  struct Case {
    std::string name;
    std::string file;
    std::string source;
  };
  const std::string program = "int x = 3;\nint main(void) { return x; }\n";
  const std::vector<Case> cases = {
      {"#line with a quote and newlines", "in.c",
       "#line 1 \"a\\\"\\nint injected = 7;\\n#line 1 \\\"b.c\"\n" + program},
      {"#line with a backslash", "in.c", "#line 1 \"dir\\\\\\\\x\\\\\"\n" + program},
      {"#line with control bytes", "in.c", "#line 1 \"tab\\there\\001\\177.c\"\n" + program},
      {"file name with a quote", "q\"uote.c", program},
      {"file name with a newline", "new\nline.c", program},
  };
  for (const Case &c : cases) {
    Sandbox box;
    box.write(c.file, c.source);
    RunResult r = box.run({"--cilout", "printed.c", c.file});
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
    std::string expected = definedSymbols(box, c.file);
    EXPECT_EQ(expected, "main\nx\n") << c.name;
    EXPECT_EQ(definedSymbols(box, "printed.c"), expected) << c.name << "\n"
                                                          << box.read("printed.c");
    RunResult again = box.run({"--cilout", "again.c", "printed.c"});
    EXPECT_EQ(again.status, 0) << c.name << "\n" << again.err;
  }
}

// The merged program reads back and builds: a type-generic built-in has no
// declaration a compiler takes, and a dependency pragma names its file from
// the original's folder.
TEST(PrintedC, MergedProgramReadsBackAndBuilds) {
  Sandbox box;
  box.write("src/x.decls", "\n");
  box.write("src/a.c", "#pragma GCC dependency \"x.decls\"\n#include <math.h>\n"
                       "int nan_or_inf(double d) { return __builtin_isnan(d) * 2 + "
                       "__builtin_isinf_sign(d); }\n");
  box.write("src/b.c", "#include <stdio.h>\nint nan_or_inf(double d);\n"
                       "int main(void) { printf(\"%d %d %d\\n\", nan_or_inf(0.0 / 0.0), "
                       "nan_or_inf(-1.0 / 0.0), nan_or_inf(1.0)); return 0; }\n");
  RunResult r = box.run({"--mergedout", "merged.c", "src/a.c", "src/b.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  RunResult again = box.run({"--out", "again.pl", "merged.c"});
  EXPECT_EQ(again.status, 0) << again.err << box.read("merged.c");
  std::string exe = box.path("merged.exe").string();
  EXPECT_EQ(varnel_test::buildAndRun(exe, {box.path("merged.c").string()}), "2 -1 0\nexit 0\n")
      << box.read("merged.c");
}

// Function and variable names joined by "_" can meet; the later variable
// gets a suffix, and each variable keeps its own name in the facts.
TEST(FactNames, LocalsWhoseJoinedNamesMeet) {
  Sandbox box;
  box.write("in.c", "int f(int g_h) { return g_h + 1; }\n"
                    "int f_g(int h) { int f_g_h = h; return f_g_h * 2; }\n"
                    "int main(void) { return f(1) + f_g(2); }\n");
  RunResult r = box.run({"--out", "f.pl", "in.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string facts = box.read("f.pl");
  EXPECT_EQ(checkFactFile(box.path("f.pl")), "");
  // Each name belongs to one variable: one var/2 fact.
  for (std::string name : {"local_f_g_h", "local_f_g_h___0", "local_f_g_f_g_h"}) {
    std::size_t count = 0;
    std::istringstream in(facts);
    for (std::string line; std::getline(in, line);)
      count += line.starts_with("var(") && line.ends_with(", " + name + ").");
    EXPECT_EQ(count, 1u) << name << "\n" << facts;
  }
}

} // namespace
} // namespace driver_test
