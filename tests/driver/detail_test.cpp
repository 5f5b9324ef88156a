// The detail file: asked for with --detailout, written after the fact file by
// the same run, and joined to it by the fact file's ids in SWI-Prolog.

#include "generated_globals.h"
#include "run_program.h"
#include "varnel_run.h"

#include <regex>

namespace driver_test {
namespace {

bool haveSwipl() {
  return std::system("command -v swipl >/dev/null 2>&1") == 0;
}

// Whether `goal` holds once the fact file and the detail file are loaded.
bool holds(const Sandbox &box, const std::string &goal) {
  box.write("query.pl", "ok :- " + goal + ".\n");
  std::string command = "cd '" + box.dir().string() +
                        "' && swipl -q -g \"load_files([facts, detail, query], [silent(true)]), "
                        "(ok -> halt(0) ; halt(1))\" -t 'halt(2)' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Runs a shell command in the sandbox; its status and what it printed.
std::pair<int, std::string> shell(const Sandbox &box, const std::string &command) {
  std::string log;
  int status = -1;
  if (FILE *p = popen(("cd '" + box.dir().string() + "' && " + command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
      log.append(buffer, n);
    status = pclose(p);
  }
  return {status, log};
}

std::string tool(const std::string &name) {
  return "'" + std::string(VARNEL_SOURCE_DIR) + "/tools/" + name + "'";
}

std::string checkBoth(const Sandbox &box) {
  auto [status, log] =
      shell(box, "swipl --on-error=status " + tool("check_facts.pl") + " -- facts.pl detail.pl");
  return status == 0 ? "" : "the files fail the check:\n" + log;
}

TEST(DetailOutput, IsAnErrorWithoutTranslation) {
  Sandbox box;
  box.write("a.c", "int main(void) { return 0; }\n");
  RunResult r = box.run({"--noVarnel", "--detailout", "detail.pl", "a.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--detailout needs the translation to AST"), std::string::npos) << r.err;
}

TEST(DetailOutput, LeavesTheFactFileAsItIsAndGoesToStandardOutput) {
  Sandbox box;
  box.write("shapes.c", sourceFile("examples/shapes.c"));
  RunResult plain = box.run({"--out", "plain.pl", "shapes.c"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  RunResult both = box.run({"--out", "facts.pl", "--detailout", "-", "shapes.c"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(box.read("plain.pl"), box.read("facts.pl"));
  EXPECT_NE(both.out.find("\nstmt_func(s"), std::string::npos);
}

// The example of the documentation, with its pointer globals kept as
// initialisers: every relation on a line whose answer the source shows.
TEST(DetailOutput, ExampleFactsJoinTheFactFile) {
  if (!haveSwipl()) GTEST_SKIP() << "swipl is not installed";
  Sandbox box;
  box.write("shapes.c", sourceFile("examples/shapes.c"));
  RunResult r =
      box.run({"--noGlobInit", "--out", "facts.pl", "--detailout", "detail.pl", "shapes.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(checkBoth(box), "");
  const std::vector<std::string> goals = {
      // where
      "func(F, fn_main, _, _, _), loc(F, 'shapes.c', 26, 5)",
      "func(F, fn_area, _, _, _), loc(F, 'shapes.c', 13, 12)",
      "var(V, global_shapes), loc(V, 'shapes.c', 9, 21)",
      "var(V, local_main_total), loc(V, 'shapes.c', 27, _)",
      // every statement of area lies on its lines, the returns on theirs
      "func(F, fn_area, _, _, _), forall(stmt_func(S, F), (loc(S, _, L, _), L >= 13, L =< 24))",
      "func(F, fn_area, _, _, _), aggregate_all(count, (stmt_func(S, F), stmt(S, return(_)), "
      "loc(S, _, L, _), member(L, [16, 18, 20, 22])), 4)",
      // structure
      "func(F, fn_main, _, _, entry(E)), stmt_func(E, F), \\+ stmt_parent(E, _)",
      "stmt(W, while(_, B)), stmt_parent(B, W)",
      // types
      "func(F, fn_area, _, _, _), func_type(F, func(int(int), [ptr(const(struct(shape)))], "
      "false))",
      "var(V, global_names), var_type(V, array(ptr(const(int(char))), 3))",
      "comp(struct(shape), 12, 4)",
      "comp_field(struct(shape), 1, kind, int(int), 0, none)",
      "comp_field(struct(shape), 3, h, int(int), 64, none)",
      "expr(E, deref(_, [field(kind)])), field_owner(E, 1, kind, struct(shape)), "
      "expr_type(E, int(int))",
      // storage and files
      "func(F, fn_area, _, _, _), storage(F, static), defined_in(F, 'shapes.c')",
      "func(F, fn_main, _, _, _), storage(F, none)",
      "var(V, fn_printf), storage(V, extern), \\+ defined_in(V, _)",
      // values
      "var(V, global_shapes), init(V, [index(1), field(h)], int(5))",
      "var(V, global_first), var(S, global_shapes), init(V, [], addr(S, [index(0)]))",
      "var(V, global_names), init(V, [index(2)], string(triangle))",
  };
  for (const std::string &goal : goals)
    EXPECT_TRUE(holds(box, goal)) << goal;
}

// What the fact file's constants lose, and what translation gave up.
TEST(DetailOutput, ConstantsAndGaps) {
  if (!haveSwipl()) GTEST_SKIP() << "swipl is not installed";
  Sandbox box;
  box.write("k.c", "long long big;\n"
                   "unsigned u;\n"
                   "double d, e;\n"
                   "char c;\n"
                   "int main(void) {\n"
                   "  big = 2147483647;\n"
                   "  u = 4294967295u;\n"
                   "  d = 0.30000000000000004;\n"
                   "  e = 1e999;\n"
                   "  c = 'a';\n"
                   "  return 0;\n"
                   "}\n"
                   "void spin(void) { __asm__ volatile(\"nop\"); }\n");
  RunResult r = box.run({"--out", "facts.pl", "--detailout", "detail.pl", "k.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(checkBoth(box), "");
  const std::vector<std::string> goals = {
      "int_exact(E, 2147483647, int(longlong)), expr(E, number(-1))",
      "int_exact(E, 4294967295, int(uint))",
      "float_exact(E, X), X =:= 0.30000000000000004, expr(E, number(Y)), Y =\\= X",
      "float_exact(E, X), X =:= inf, expr(E, number(inf))",
      "char_const(E, 97), expr(E, string(a))",
      "func(F, fn_spin, _, _, _), gave_up(F, T), sub_atom(T, _, _, _, 'Asm'), "
      "gave_up_for_asm(F)",
  };
  for (const std::string &goal : goals)
    EXPECT_TRUE(holds(box, goal)) << goal;
}

// The fact model has no complex values: an imaginary constant is its
// number, a part read is the record of the whole, a part written goes
// through its address; the detail file tells the kinds.
TEST(DetailOutput, ComplexValues) {
  if (!haveSwipl()) GTEST_SKIP() << "swipl is not installed";
  Sandbox box;
  box.write("c.c", "_Complex double g = 1.0 + 2.5i;\n"
                   "double r, i;\n"
                   "int main(void) {\n"
                   "  _Complex float z = 3.0if;\n"
                   "  r = __real__ g;\n"
                   "  i = __imag__ z;\n"
                   "  __imag__ z = 4.0f;\n"
                   "  return 0;\n"
                   "}\n");
  RunResult r = box.run({"--noGlobInit", "--out", "facts.pl", "--detailout", "detail.pl", "c.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(checkBoth(box), "");
  const std::vector<std::string> goals = {
      "var(V, global_g), var_type(V, float(complexdouble)), init(V, [], c(_))",
      "var(V, local_main_z), var_type(V, float(complexfloat))",
      "expr(E, number(3.0)), expr_type(E, float(complexfloat))",
      "stmt(_, assign(L, R)), expr(L, variable(global_r, [])), expr(R, variable(global_g, []))",
      "stmt(_, assign(L, R)), expr(L, variable(global_i, [])), "
      "expr(R, variable(local_main_z, []))",
      "stmt(_, assign(L, R)), expr(L, deref(A, [])), expr(A, add(Z, O)), expr(O, number(1)), "
      "expr(Z, addrof(V)), expr(V, variable(local_main_z, [])), expr(R, number(4.0))",
  };
  for (const std::string &goal : goals)
    EXPECT_TRUE(holds(box, goal)) << goal;
}

// Merging renames the second file's static; the detail file still tells
// which input defined what, and places the renamed function at its name.
TEST(DetailOutput, MergedFilesKeepTheirDefinitions) {
  if (!haveSwipl()) GTEST_SKIP() << "swipl is not installed";
  Sandbox box;
  box.write("a.c", "static int helper(int x) { return x + 1; }\n"
                   "int twice(int);\n"
                   "int counter = 3;\n"
                   "int main(void) { return helper(twice(counter)); }\n");
  box.write("b.c", "extern int counter;\n"
                   "static int\n"
                   "helper(int x) { return 2 * x; }\n"
                   "int twice(int x) { counter++; return helper(x); }\n");
  RunResult r = box.run({"--out", "facts.pl", "--detailout", "detail.pl", "a.c", "b.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(checkBoth(box), "");
  const std::vector<std::string> goals = {
      "func(F, fn_helper, _, _, _), defined_in(F, 'a.c'), loc(F, 'a.c', 1, 12)",
      "func(F, fn_helper___0, _, _, _), defined_in(F, 'b.c'), loc(F, 'b.c', 3, 1), "
      "storage(F, static)",
      "func(F, fn_twice, _, _, _), defined_in(F, 'b.c'), storage(F, none)",
      "forall((var(V, fn_twice), defined_in(V, D)), D == 'b.c'), var(V, fn_twice), "
      "defined_in(V, _)",
      "var(V, global_counter), defined_in(V, 'a.c'), init(V, [], int(3))",
  };
  for (const std::string &goal : goals)
    EXPECT_TRUE(holds(box, goal)) << goal;
}

// The symbol of each global whose symbol is not its name in the facts: glibc's
// redirects, and a declaration set apart from another file's of the same C
// name. Two definitions kept apart each name their own file.
TEST(DetailOutput, LinkNamesAndEachDefinitionsOwnFile) {
  if (!haveSwipl()) GTEST_SKIP() << "swipl is not installed";
  Sandbox box;
  box.write("a.c", "#define _GNU_SOURCE\n#include <string.h>\n"
                   "const char *gnu(int e) { static char b[64]; return strerror_r(e, b, 64); }\n"
                   "int main(void) { return *gnu(0); }\n");
  box.write("b.c", "#include <stdio.h>\n#include <string.h>\n"
                   "int xsi(int e) { char b[64]; int x = 0; sscanf(\"1\", \"%d\", &x);\n"
                   "  return strerror_r(e, b, 64) + x; }\n"
                   "int main(void) { return xsi(0); }\n");
  RunResult r = box.run({"--out", "facts.pl", "--detailout", "detail.pl", "a.c", "b.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(checkBoth(box), "");
  const std::vector<std::string> goals = {
      "var(V, fn_strerror_r), \\+ link_name(V, _)",
      "var(V, fn_strerror_r___0), link_name(V, '__xpg_strerror_r')",
      "var(V, fn_sscanf), link_name(V, '__isoc99_sscanf')",
      "func(F, fn_xsi, _, _, _), \\+ link_name(F, _)",
      "findall(D, (func(F, fn_main, _, _, _), defined_in(F, D)), Ds), msort(Ds, ['a.c', 'b.c'])",
  };
  for (const std::string &goal : goals)
    EXPECT_TRUE(holds(box, goal)) << goal;
}

// What the conversion makes takes the place of what it was made for: a
// temporary that of its statement, an initialiser moved into code that of its
// global's definition.
TEST(DetailOutput, TemporariesAndMovedInitialisersHavePlaces) {
  if (!haveSwipl()) GTEST_SKIP() << "swipl is not installed";
  Sandbox box;
  box.write("t.c", "int f(int);\n"
                   "int a = 3;\n"
                   "struct s { int *q; int n; } S = { &a, 4 };\n"
                   "int main(void) {\n"
                   "  int y = 0;\n"
                   "  y = f(1) ? f(2) : 3;\n"
                   "  return y + *S.q;\n"
                   "}\n");
  RunResult r = box.run({"--out", "facts.pl", "--detailout", "detail.pl", "t.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(checkBoth(box), "");
  const std::vector<std::string> goals = {
      "forall((func(_, _, _, locals(Ls), _), member(V, Ls)), loc(V, _, _, _))",
      "forall(stmt_func(St, _), loc(St, _, _, _))",
      "var(V, N), sub_atom(N, 0, _, _, local_main_tmp), loc(V, 't.c', 6, 3)",
      "stmt(St, assign(_, _)), stmt_func(St, F), func(F, N, _, _, _), "
      "sub_atom(N, 0, _, _, 'fn___globinit'), loc(St, 't.c', 3, 1)",
  };
  for (const std::string &goal : goals)
    EXPECT_TRUE(holds(box, goal)) << goal;
}

// A backslash is part of a file name: the detail file names the file byte
// for byte (and finds its columns by that name), a #line name too, and the
// printed C spells them so that gcc reads the same names back.
TEST(DetailOutput, FileNamesKeepTheirBackslashes) {
  Sandbox box;
  box.write("back\\slash.c", "int bs(void) {\n  return 1;\n}\n"
                             "#line 30 \"bs\\\\q\\\"end\"\n"
                             "int after(void) { return 2; }\n");
  box.write("main.c", "int bs(void);\nint after(void);\n"
                      "int main(void) { return bs() + after(); }\n");
  RunResult r = box.run({"--out", "facts.pl", "--detailout", "detail.pl", "--mergedout", "merged.c",
                         "back\\slash.c", "main.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string detail = box.read("detail.pl");
  for (std::string fact :
       {"loc(f1, 'back\\\\slash.c', 1, 5).\n", "defined_in(f1, 'back\\\\slash.c').\n",
        "loc(s1, 'back\\\\slash.c', 2, 3).\n", "loc(f2, 'bs\\\\q\\\"end', 30, 0).\n",
        "defined_in(f2, 'back\\\\slash.c').\n"})
    EXPECT_NE(detail.find(fact), std::string::npos) << fact << detail;
  const std::string merged = box.read("merged.c");
  for (std::string directive : {"#line 1 \"back\\\\slash.c\"\n", "#line 30 \"bs\\\\q\\\"end\"\n"})
    EXPECT_NE(merged.find(directive), std::string::npos) << directive << merged;
  auto [status, log] = shell(box, "gcc -m32 -w -E merged.c");
  EXPECT_EQ(status, 0) << log;
  EXPECT_NE(log.find("# 2 \"back\\\\slash.c\"\n"), std::string::npos) << log;
}

// Random globals: the layouts the detail file states compile as static
// assertions against the same source with gcc (-m32 for i386, -m64 for
// x86_64), and the values it states equal what the compiled program holds.
TEST(DetailOutput, GeneratedGlobalsLayoutsAndValuesMatchGcc) {
  if (!haveSwipl()) GTEST_SKIP() << "swipl is not installed";
  using varnel_test::Machine;
  for (Machine machine : {Machine::I386, Machine::X86_64})
    for (unsigned seed = 1; seed <= 4; ++seed) {
      const std::string name = varnel_test::machineName(machine);
      SCOPED_TRACE(name + " seed " + std::to_string(seed));
      Sandbox box;
      const std::string source = varnel_test::Generator(seed).program();
      box.write("g.c", source);
      RunResult r = box.run({"--machine", name, "--noGlobInit", "--out", "facts.pl", "--detailout",
                             "detail.pl", "g.c"});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(checkBoth(box), "") << source;
      EXPECT_NE(box.read("detail.pl")
                    .find(machine == Machine::I386 ? "\nmachine(i386, 4, 4).\n"
                                                   : "\nmachine(x86_64, 8, 8).\n"),
                std::string::npos);

      const std::string gcc = machine == Machine::I386 ? "gcc -m32" : "gcc -m64";
      auto [asserts, assertLog] =
          shell(box, "{ echo '#include \"g.c\"'; swipl " + tool("layout_asserts.pl") +
                         " -- detail.pl; } >layout.c && grep -c _Static_assert layout.c && " + gcc +
                         " -w -fsyntax-only layout.c");
      EXPECT_EQ(asserts, 0) << assertLog << source;
      EXPECT_GT(std::atoi(assertLog.c_str()), 0) << "no layout was asserted";

      auto [made, checks] = shell(box, "swipl " + tool("init_checks.pl") +
                                           " -- facts.pl detail.pl >checks.c && "
                                           "cat g.c checks.c >checked.c");
      ASSERT_EQ(made, 0) << checks;
      std::string output = varnel_test::buildAndRun(box.path("checked").string(),
                                                    {box.path("checked.c").string()}, machine);
      std::smatch counts;
      ASSERT_TRUE(
          std::regex_search(output, counts, std::regex("init check: (\\d+) values, (\\d+) differ")))
          << output;
      EXPECT_GT(std::stoi(counts[1]), 20) << output;
      EXPECT_EQ(counts[2], "0") << output << source;
    }
}

} // namespace
} // namespace driver_test
