// Input the front end cannot take: a clear error on standard error, the
// had-errors flag set and Errormsg::Error raised, never a crash.

#include "frontc_fixture.h"
#include "test_temp.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// One row of the table: makePath is called when the test runs, so no scratch file is made while
// the table is being initialised. The row holds pointers to literals and to a plain function, so
// copying it into the parameter generator is cheap.
struct BadInput {
  const char *name;
  std::string (*makePath)();
  const char *message; // part of what standard error must say
};

// The opening brace stands where a parameter or a closing parenthesis must come. It is the eighth
// character of the line, which gives the 1:8 in the expected message.
std::string syntaxError() {
  return frontc_test::writeTemp("bad_syntax.c", "int f( { return 1 }\n");
}
std::string typeError() {
  return frontc_test::writeTemp("bad_type.c", "struct s { int a; };\nint x = (struct s){1};\n");
}
// A warning that nobody sees is not computed, unless a pragma makes it an error.
std::string warningMadeError() {
  return frontc_test::writeTemp("pragma_error.c", "#pragma GCC diagnostic error \"-Wreturn-type\"\n"
                                                  "int f(int x) { if (x) return 1; }\n");
}
// Nothing is written here: the case holds as long as no test creates a file of this name in the
// scratch directory.
std::string missingFile() {
  return varnel_test::scratchDir() + "no_such_file_anywhere.c";
}
// The name ends in .c so that the suffix gives no hint of the problem. create_directories accepts
// a directory that is already there, so repeated runs work.
std::string directory() {
  std::string path = varnel_test::scratchDir() + "a_directory.c";
  std::filesystem::create_directories(path);
  return path;
}
std::string binaryFile() {
  // The literal is split after the hex escape because E is itself a hex digit and would be read
  // into it. The length 14 is given because the text holds zero bytes: built from the pointer
  // alone, the string would end after four characters.
  return frontc_test::writeTemp("binary.c", std::string("\x7f"
                                                        "ELF\0\0\x01\x02int x;",
                                                        14));
}

// Each message is searched for as a substring, so a row pins just the part that matters: file,
// line and column for the syntax error, file and line for the type error, a few words for paths
// that cannot be read as C.
const BadInput kBadInputs[] = {
    {"SyntaxError", syntaxError, "bad_syntax.c:1:8: error: "},
    {"TypeError", typeError, "bad_type.c:2:"},
    {"WarningMadeError", warningMadeError, "pragma_error.c:2:33: error: "},
    {"MissingFile", missingFile, "no such file"},
    {"Directory", directory, "directory"},
    {"BinaryFile", binaryFile, "binary"},
};

class BadInputs : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, ReportClearlyAndRaise) {
  const BadInput &c = GetParam();
  std::string path = c.makePath();
  // The flag is global and may still be set from an earlier test, which would make the check below
  // pass without an error from this input.
  Errormsg::hadErrors = false;
  // Capturing starts after makePath, so the text searched later comes from the parse alone.
  testing::internal::CaptureStderr();
  bool raised = false;
  try {
    // The call to parse and the call of what it returns both stand inside the try, so an error
    // raised by either one counts.
    Frontc::parse(path)();
  } catch (const Errormsg::Error &) {
    raised = true;
  }
  // This also ends the capture, so that failure messages from the checks below reach the real
  // standard error.
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(raised);
  EXPECT_TRUE(Errormsg::hadErrors);
  EXPECT_NE(err.find(c.message), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Frontc, BadInputs, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput> &info) {
                           return info.param.name;
                         });

TEST(BadInputs, WarningsOnlyWithWarnAll) {
  // Implicit declarations are accepted as GCC accepts them; the warning
  // shows only under warn-all.
  std::string path =
      frontc_test::writeTemp("implicit.c", "int main(void) { return undeclared(1); }\n");
  // Both settings run on the same file, so the flag is the one thing that differs between the
  // silent pass and the one that warns.
  for (bool warnAll : {false, true}) {
    Errormsg::warnFlag = warnAll;
    testing::internal::CaptureStderr();
    auto file = frontc_test::convert(path);
    std::string err = testing::internal::GetCapturedStderr();
    // The flag goes back before the first assertion, because ASSERT_NE leaves the test at once and
    // would let warn-all leak into later tests.
    Errormsg::warnFlag = false;
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(Errormsg::hadErrors);
    if (!warnAll) {
      EXPECT_EQ(err.find("warning"), std::string::npos) << err;
    }
    if (warnAll) {
      // The call to undeclared starts at column 25, after the 24 characters of the text up to and
      // including "return ".
      EXPECT_NE(err.find("implicit.c:1:25: warning: call to undeclared function"),
                std::string::npos)
          << err;
    }
  }
}

} // namespace
