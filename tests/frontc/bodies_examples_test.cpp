// Worked examples of the lowering (loops, temporaries, calls, conditions,
// declarations, switch, computed goto; docs/lowering.md) and the behaviour
// this system mends, as small C files in bodies_examples/: NAME.c and the
// expected print NAME.cil.c (header and line directives left out).

#include <gtest/gtest.h>

#include "bodies_support.h"

#include <filesystem>

namespace bodies_test {
namespace {

const std::string kExamplesDir = VARNEL_SOURCE_DIR "/tests/frontc/bodies_examples";

std::string withoutLineDirectives(const std::string &text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("#line", 0) != 0) out += line + "\n";
  return out;
}

std::vector<std::string> exampleNames() {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(kExamplesDir))
    if (entry.path().extension() == ".c" && entry.path().stem().extension() != ".cil")
      names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class WorkedExample : public ::testing::TestWithParam<std::string> {};

TEST_P(WorkedExample, PrintsAsExpected) {
  const std::string &name = GetParam();
  std::string expected = readFile(kExamplesDir + "/" + name + ".cil.c");
  std::string actual;
  onBigStack([&] {
    auto file = parseFile(kExamplesDir + "/" + name + ".c");
    actual = withoutLineDirectives(printWithoutHeader(*file));
  });
  EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Bodies, WorkedExample, ::testing::ValuesIn(exampleNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           std::string n = info.param;
                           for (char &c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// Bad input in a body: an error naming the construct, never a crash.
TEST(BodiesErrors, UnrepresentableConstructsAreReported) {
  struct Case {
    const char *source;
    const char *message;
  };
  const Case cases[] = {
      {"int f(void) { _Complex int z = 1; return (int)__real__ z; }\n", "Cannot represent"},
      {"int f(int x) { int g(int y) { return y; } return g(x); }\n", "not allowed"},
      // The union's zero fill reaches a type with no zero: named as printed.
      {"union u { char c; __builtin_va_list ap; };\n"
       "int f(void) { union u x = {1}; return x.c; }\n",
       "bad_body.c:2: Unimplemented: Cannot initialize type: __builtin_va_list"},
  };
  for (const Case &c : cases) {
    std::string path = writeTemp("bad_body.c", c.source);
    testing::internal::CaptureStderr();
    bool failed = false;
    try {
      auto file = parseFile(path);
      failed = Errormsg::hadErrors;
    } catch (const Errormsg::Error &) {
      failed = true;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(failed) << c.source;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.source << err;
  }
}

} // namespace
} // namespace bodies_test
