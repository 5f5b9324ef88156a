// GNU case ranges: one test per value, so a range costs what its values do,
// and the printed program picks the same case as the original.

#include "driver/varnel_run.h"
#include "run_program.h"

namespace driver_test {
namespace {

std::string rangeProgram(int width) {
  return "#include <stdio.h>\n"
         "int pick(int x) {\n"
         "  switch (x) {\n"
         "  case 0 ... " +
         std::to_string(width - 1) +
         ":\n    return 1;\n"
         "  case -5 ... -3:\n  case 7000000:\n    return 2;\n"
         "  default:\n    return 3;\n  }\n}\n"
         "int main(void) {\n"
         "  for (int x = -6; x < " +
         std::to_string(width + 2) +
         "; x += 1) printf(\"%d\", pick(x));\n"
         "  printf(\" %d\\n\", pick(7000000));\n  return 0;\n}\n";
}

TEST(CaseRanges, BehaveAsTheOriginalAndGrowLinearly) {
  std::vector<std::size_t> sizes;
  for (int width : {61, 1000, 2000}) {
    Sandbox box;
    box.write("in.c", rangeProgram(width));
    RunResult r = box.run({"--varnelout", "printed.c", "--out", "f.pl", "in.c"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected =
        varnel_test::buildAndRun(box.path("in.exe").string(), {box.path("in.c").string()});
    EXPECT_EQ(varnel_test::buildAndRun(box.path("printed.exe").string(),
                                       {box.path("printed.c").string()}),
              expected);
    EXPECT_EQ(checkFactFile(box.path("f.pl")), "");
    sizes.push_back(box.read("f.pl").size());
  }
  // Twice the values, at most about twice the facts.
  EXPECT_LT(sizes[2] - sizes[0], 2.2 * (sizes[1] - sizes[0]))
      << sizes[0] << " " << sizes[1] << " " << sizes[2];
}

} // namespace
} // namespace driver_test
