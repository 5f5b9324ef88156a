// The reference pairs about file-level constructs: NAME.c converted, unused
// declarations removed, printed with line directives as CIL printed them
// (print_CIL_Input true, as their header says), equals NAME.cil.c (what CIL
// 1.2.1 printed) apart from the two header lines. Where CIL listed trailing
// zero elements of a static array, which this system leaves out on purpose
// (the initialiser-extraction stage expects exactly the elements up to the
// last one initialised), the expected text is
// tests/frontc/reference_tails/NAME.c.expected: CIL's text without those
// elements.

#include "frontc_fixture.h"

#include "passes/rmtmps.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const char *const kReferenceDir = VARNEL_SOURCE_DIR "/tests/cil-reference/";
const char *const kTailsDir = VARNEL_SOURCE_DIR "/tests/frontc/reference_tails/";

const char *const kPairs[] = {
    "bitfields",
    "declarators-complex",
    "enum-constants",
    "function-pointers",
    "global-anonymous-types",
    "global-asm",
    "global-enum-def",
    "global-init-designated",
    "global-init-funptr-array",
    "global-init-nested-struct",
    "global-init-partial-aggregate",
    "global-init-pointers",
    "global-init-scalars",
    "global-init-string-array",
    "global-init-string-pointer",
    "global-init-union",
    "global-knr-definition",
    "global-order-types-first",
    "global-pragma",
    "global-prototypes",
    "global-static-inline-functions",
    "global-struct-forward-decl",
    "global-struct-union-def",
    "global-typedef",
    "global-unused-removal",
    "global-unused-static-chain",
    "global-variable-storage",
    "global-variadic-prototype",
    "local-static",
    "qualifiers-const-volatile",
};

std::string dropHeader(std::string text) {
  for (int i = 0; i < 2; ++i)
    text = text.substr(text.find('\n') + 1);
  return text;
}

class ReferencePairs : public testing::TestWithParam<const char *> {};

TEST_P(ReferencePairs, PrintsWhatCilPrinted) {
  std::string name = GetParam();
  std::string dir = kReferenceDir;
  ASSERT_TRUE(std::filesystem::exists(dir + name + ".c")) << "no reference pair in " << dir;
  // CIL was run from the folder on the bare file name.
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  auto file = frontc_test::convert(name + ".c");
  std::filesystem::current_path(previous);
  ASSERT_NE(file, nullptr);
  Rmtmps::removeUnusedTemps(*file);
  std::string printed = frontc_test::print(*file, cil::LineDirectiveStyle::PreprocessorInput);
  std::string withoutTails = std::string(kTailsDir) + name + ".c.expected";
  if (std::filesystem::exists(withoutTails))
    EXPECT_EQ(printed, frontc_test::readFile(withoutTails));
  else
    EXPECT_EQ(printed, dropHeader(frontc_test::readFile(dir + name + ".cil.c")));
}

INSTANTIATE_TEST_SUITE_P(FileLevel, ReferencePairs, testing::ValuesIn(kPairs),
                         [](const testing::TestParamInfo<const char *> &info) {
                           std::string n = info.param;
                           for (char &c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

} // namespace
