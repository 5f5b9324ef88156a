// The reference pairs that come with the fact file CIL's model gives
// (tests/cil-reference/NAME.pl): `varnel --out NAME.pl NAME.c`, run where
// NAME.c is, writes that file byte for byte.

#include "driver/varnel_run.h"
#include "test_param_name.h"

#include <map>

namespace driver_test {
namespace {

const fs::path referenceDir = fs::path(VARNEL_SOURCE_DIR) / "tests/cil-reference";

std::vector<std::string> pairsWithFacts() {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(referenceDir))
    if (entry.path().extension() == ".pl") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Pairs whose facts still differ, and why.
const std::map<std::string, std::string> &notYet() {
  static const std::map<std::string, std::string> pending = {};
  return pending;
}

class ReferenceFacts : public testing::TestWithParam<std::string> {};

TEST_P(ReferenceFacts, WritesTheFactsOfCilsModel) {
  const std::string name = GetParam();
  Sandbox box;
  box.write(name + ".c", readFile(referenceDir / (name + ".c")));
  RunResult r = box.run({"--out", name + ".pl", name + ".c"});
  const bool same =
      r.status == 0 && box.read(name + ".pl") == readFile(referenceDir / (name + ".pl"));
  if (auto pending = notYet().find(name); pending != notYet().end()) {
    if (same) FAIL() << name << " gives CIL's facts now: take it off the pending list";
    GTEST_SKIP() << pending->second;
  }
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(box.read(name + ".pl"), readFile(referenceDir / (name + ".pl")));
}

INSTANTIATE_TEST_SUITE_P(CilReference, ReferenceFacts, testing::ValuesIn(pairsWithFacts()),
                         varnel_test::paramName);

} // namespace
} // namespace driver_test
