// --check reports nothing on valid programs: on every C file of the tests a
// run with it says what the run without it says, apart from its own stage
// lines.

#include "varnel_run.h"

namespace driver_test {
namespace {

std::string withoutCheckLines(const std::string &text) {
  std::string kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line != "Checking CIL after CABS2CIL" && line != "Checking after globinit")
      kept += line + "\n";
  return kept;
}

TEST(ConsistencyCheck, NoReportsOnTheTestPrograms) {
  std::vector<fs::path> sources;
  for (const auto &entry : fs::recursive_directory_iterator(fs::path(VARNEL_SOURCE_DIR) / "tests"))
    if (entry.path().extension() == ".c") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  ASSERT_GT(sources.size(), 100u);
  Sandbox box;
  for (const fs::path &source : sources) {
    // The check runs after parsing and after extraction, not after translation.
    RunResult plain = box.run({"--noVarnel", source.string()});
    RunResult checked = box.run({"--noVarnel", "--check", source.string()});
    EXPECT_EQ(checked.status, plain.status) << source;
    EXPECT_EQ(withoutCheckLines(checked.err), withoutCheckLines(plain.err)) << source;
  }
}

} // namespace
} // namespace driver_test
