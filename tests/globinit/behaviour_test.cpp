// C programs through the front end and the extraction: the printed program,
// built with gcc -m32 and run under qemu-i386, must behave as the original.

#include "globinit/globinit.h"

#include "run_program.h"
#include "test_temp.h"

#include "cil/builtins.h"
#include "cil/errormsg.h"
#include "cil/settings.h"
#include "frontc/frontc.h"
#include "passes/rmtmps.h"
#include "printer/printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// One case of the suite. The name serves as both the gtest case name and the stem of the generated
// files, so it must be unique and hold just letters, digits and underscores.
struct Program {
  const char *name;
  // Function that is to receive the call of the init function. It may differ from main, as in the
  // last case, where main calls run and run reads the pointer.
  const char *entryPoint;
  const char *source;
};

// The programs print what they reach through initialised pointers, so a lost or wrong assignment
// shows up in the output. In the partial-initialiser case counter() raises x from 7 to 8 through a
// static local pointer, and the first line must read 8 1 8 1 8.
const Program programs[] = {
    {"pointers_to_globals_strings_functions_members", "main", R"c(
#include <stdio.h>
struct point { int x, y; };
struct point origin = {3, 4};
int numbers[4] = {10, 20, 30, 40};
int *third = &numbers[2];
int *py = &origin.y;
const char *greeting = "hello";
const char *words[] = {"one", "two", "three"};
static int twice(int v) { return 2 * v; }
static int square(int v) { return v * v; }
int (*ops[])(int) = {twice, square, 0};
int (*chosen)(int) = square;
int main(void) {
  printf("%d %d %s %s\n", *third, *py, greeting, words[2]);
  for (int i = 0; ops[i]; i++) printf("%d\n", ops[i](7));
  printf("%d\n", chosen(5));
  return *third - 30;
}
)c"},
    {"self_referential_lists_and_nested_aggregates", "main", R"c(
#include <stdio.h>
struct node { int v; struct node *next; };
struct node c = {3, 0}, b = {2, &c}, a = {1, &b};
struct node ring = {9, &ring};
typedef int *intp;
int target = 5;
intp alias = &target;
struct wrap { int tag; struct { const char *s; int *p; } in[2]; } w = {1, {{"x", &target}, {"y"}}};
int main(void) {
  int sum = 0;
  for (struct node *n = &a; n; n = n->next) sum += n->v;
  printf("%d %d %d %d\n", sum, ring.next->next->v, *alias, *w.in[0].p);
  printf("%s %s %d\n", w.in[0].s, w.in[1].s, w.in[1].p == 0);
  return 0;
}
)c"},
    {"partial_initialisers_and_statics", "main", R"c(
#include <stdio.h>
int x = 7;
int *several[5] = {&x, 0, &x};
struct mixed { int n; int *p; int m[3]; } partial = {.p = &x};
static const char *const fixed[] = {"a", "b"};
int counter(void) {
  static int *cell = &x;
  return ++*cell;
}
int main(void) {
  counter();
  printf("%d %d %d %d %d\n", *several[0], several[1] == 0, *several[2], several[4] == 0, x);
  printf("%d %d %d %s%s\n", partial.n, *partial.p, partial.m[2], fixed[0], fixed[1]);
  return 0;
}
)c"},
    {"pragmas_switch_extraction_off_and_on", "main", R"c(
#include <stdio.h>
int g = 1;
#pragma drune(off)
int *kept = &g;
#pragma drune(on)
int *moved = &g;
int main(void) {
  int local = 4;
  local = local + 1;
  printf("%d %d %d\n", *kept, *moved, local);
  return 0;
}
)c"},
    {"entry_point_named_on_the_command_line", "run", R"c(
#include <stdio.h>
int g = 6;
int *pg = &g;
int run(void) { return *pg; }
int main(void) { printf("%d\n", run()); return 0; }
)c"},
};

using varnel_test::readAll;

// The executable is named after its C file, so the original and the printed program get separate
// binaries.
std::string buildAndRun(const std::string &cFile) {
  return varnel_test::buildAndRun(cFile + ".exe", {cFile});
}

class Behaviour : public testing::TestWithParam<Program> {
protected:
  // The entry point name is global state. Without the reset, the case that picks run would leak
  // into later tests of the same process.
  void TearDown() override { cil::entryPointName = "main"; }
};

TEST_P(Behaviour, PrintedProgramBehavesAsTheOriginal) {
  const Program &p = GetParam();
  // Despite its name this is a path prefix: the scratch folder followed by the case name, to which
  // the file suffixes are added.
  const std::string dir = varnel_test::scratchDir() + p.name;
  const std::string original = dir + ".c", printed = dir + ".globinit.c";
  std::ofstream(original) << p.source;

  cil::initCIL();
  // Must be set before the extraction, which looks up the entry point by this name.
  cil::entryPointName = p.entryPoint;
  std::unique_ptr<cil::File> file = Frontc::parse(original)();
  ASSERT_FALSE(Errormsg::hadErrors);
  Rmtmps::removeUnusedTemps(*file);
  std::unique_ptr<cil::File> extracted = Globinit::doFile(*file);
  // Without this check a program left unchanged would match its original and prove nothing about
  // the extraction.
  ASSERT_NE(extracted->globinit, nullptr) << "nothing was extracted";

  std::FILE *out = std::fopen(printed.c_str(), "w");
  ASSERT_NE(out, nullptr);
  cil::dumpFile(out, *extracted);
  // Closing flushes the text to disk before gcc reads the file.
  std::fclose(out);

  std::string expected = buildAndRun(original);
  // Two failed builds could otherwise compare as equal, so the original must build first.
  ASSERT_FALSE(expected.starts_with("build failed")) << expected;
  EXPECT_EQ(buildAndRun(printed), expected) << readAll(printed);
}

INSTANTIATE_TEST_SUITE_P(Globinit, Behaviour, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<Program> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
