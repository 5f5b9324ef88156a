// Whole runs compared byte for byte with fact files checked by hand.
// Each folder of tests/e2e/cases holds the inputs (*.c, given in name order),
// an optional `args` file (one extra argument per line) and expected.pl.
// VARNEL_UPDATE_GOLDEN=1 rewrites expected.pl from the current output, for
// review before it is committed.

#include "driver/varnel_run.h"
#include "test_param_name.h"

#include <cstdlib>

namespace driver_test {
namespace {

const fs::path casesDir = fs::path(VARNEL_SOURCE_DIR) / "tests/e2e/cases";

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(casesDir))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) result.push_back(line);
  return result;
}

class Golden : public testing::TestWithParam<std::string> {};

TEST_P(Golden, FactFileAsCheckedByHand) {
  const fs::path dir = casesDir / GetParam();
  Sandbox box;
  std::vector<std::string> args;
  if (fs::exists(dir / "args")) args = lines(readFile(dir / "args"));
  args.insert(args.end(), {"--out", "out.pl"});
  std::vector<std::string> inputs;
  for (const auto &entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".c") inputs.push_back(entry.path().filename().string());
  std::sort(inputs.begin(), inputs.end());
  for (const std::string &input : inputs) {
    box.write(input, readFile(dir / input));
    args.push_back(input);
  }

  RunResult r = box.run(args);
  ASSERT_EQ(r.status, 0) << joined(args) << "\n" << r.err << r.out;
  std::string facts = box.read("out.pl");
  if (std::getenv("VARNEL_UPDATE_GOLDEN")) std::ofstream(dir / "expected.pl") << facts;
  EXPECT_EQ(facts, readFile(dir / "expected.pl"));
  EXPECT_EQ(checkFactFile(box.path("out.pl")), "");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Golden, testing::ValuesIn(caseNames()), varnel_test::paramName);

} // namespace
} // namespace driver_test
