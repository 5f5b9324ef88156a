// The common system headers parse without error, and what the front end
// prints for them compiles with GCC for the same 32-bit target.

#include "test_temp.h"
#include "frontc_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Headers, SystemHeadersPrintAsCompilableC) {
  std::string source = "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n"
                       "#include <math.h>\n#include <stdint.h>\n#include <signal.h>\n"
                       "#include <setjmp.h>\n#include <pthread.h>\n";
  std::string path = frontc_test::writeTemp("headers.c", source);
  testing::internal::CaptureStderr();
  auto file = frontc_test::convert(path);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(file, nullptr) << err;
  EXPECT_FALSE(Errormsg::hadErrors) << err;
  EXPECT_GT(file->globals.size(), 500u);

  std::string printed = varnel_test::scratchDir() + "headers.cil.c";
  {
    std::ofstream out(printed);
    out << frontc_test::print(*file, cil::LineDirectiveStyle::PreprocessorInput);
  }
  std::string log = varnel_test::scratchDir() + "headers.gcc.log";
  std::string command = "gcc -m32 -fsyntax-only -w " + printed + " > " + log + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << frontc_test::readFile(log);
}

} // namespace
