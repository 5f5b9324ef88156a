// Whole runs on programs that print what they compute: the C that varnel
// writes after its last stage, built with gcc -m32 and run under qemu-i386,
// must print the same as the original; the fact file must load and pass the
// referential check.

#include "driver/varnel_run.h"
#include "run_program.h"

#include <cstdlib>

namespace driver_test {
namespace {

// The programs of tests/e2e/programs and the examples of the README.
std::vector<fs::path> programs() {
  std::vector<fs::path> paths;
  for (const char *dir : {"tests/e2e/programs", "examples"})
    for (const auto &entry : fs::directory_iterator(fs::path(VARNEL_SOURCE_DIR) / dir))
      if (entry.path().extension() == ".c") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Builds and runs one C file of the sandbox.
std::string buildAndRun(const Sandbox &box, const std::string &cFile) {
  const std::string path = box.path(cFile).string();
  return varnel_test::buildAndRun(path + ".exe", {path});
}

class Behaviour : public testing::TestWithParam<fs::path> {};

TEST_P(Behaviour, PrintedProgramBehavesAsTheOriginal) {
  Sandbox box;
  const std::string name = GetParam().filename().string();
  box.write(name, readFile(GetParam()));
  RunResult r = box.run({"--varnelout", "printed.c", "--out", "facts.pl", name});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
  std::string expected = buildAndRun(box, name);
  ASSERT_FALSE(expected.starts_with("build failed")) << expected;
  EXPECT_EQ(buildAndRun(box, "printed.c"), expected) << box.read("printed.c");
  EXPECT_EQ(checkFactFile(box.path("facts.pl")), "");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Behaviour, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<fs::path> &info) {
                           return info.param.stem().string();
                         });

} // namespace
} // namespace driver_test
