/*
 * Writes small C files to the scratch directory, hands them to the target probe, and checks the
 * type sizes and diagnostics it returns.
 */
#include "test_temp.h"
#include "frontc/clang_probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

TEST(ClangSetup, SystemHeadersParseForI386) {
  std::string path = varnel_test::scratchDir() + "probe_headers.c";
  {
    // The inner block closes the stream, so the text is on disk before the probe reads it.
    std::ofstream out(path);
    out << "#include <stdio.h>\n#include <stdlib.h>\n"
           "int main(void) { long l = sizeof(long); void *p = malloc(l); printf(\"%p\", p);"
           " free(p); return 0; }\n";
  }
  Frontc::TargetProbe probe = Frontc::probeTarget(path);
  EXPECT_TRUE(probe.parsed) << probe.diagnostics;
  // A four-byte long and pointer tell i386 from 64-bit Linux, where both take eight.
  EXPECT_EQ(probe.sizeofLong, 4u);
  EXPECT_EQ(probe.sizeofPointer, 4u);
  EXPECT_EQ(probe.sizeofInt, 4u);
  EXPECT_EQ(probe.sizeofLongLong, 8u);
  std::remove(path.c_str());
}

TEST(ClangSetup, SyntaxErrorIsReported) {
  std::string path = varnel_test::scratchDir() + "probe_bad.c";
  {
    std::ofstream out(path);
    out << "int f( { return 1 }\n";
  }
  Frontc::TargetProbe probe = Frontc::probeTarget(path);
  EXPECT_FALSE(probe.parsed);
  EXPECT_NE(probe.diagnostics.find("error"), std::string::npos) << probe.diagnostics;
  std::remove(path.c_str());
}
