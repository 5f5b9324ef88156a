// Randomly generated global declarations (structs, unions, nested arrays,
// bit-fields, packed and aligned types, strings, designated initialisers,
// pointers into other globals): the printed program, built with gcc -m32 and
// run under qemu-i386, must report the same sizes and the same initial bytes
// as the original. Pointers are reported as offsets from the object they
// point into, since addresses differ between the two builds.

#include "frontc_fixture.h"
#include "generated_globals.h"
#include "run_program.h"
#include "test_temp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using varnel_test::Generator;

std::string buildAndRun(const std::string &cFile) {
  return varnel_test::buildAndRun(cFile + ".exe", {cFile});
}

TEST(GeneratedGlobals, SameSizesAndBytesAsTheOriginal) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::string source = Generator(seed).program();
    const std::string dir = varnel_test::scratchDir() + "globals" + std::to_string(seed);
    const std::string original = dir + ".c", printed = dir + ".printed.c";
    std::ofstream(original) << source;
    auto file = frontc_test::convert(original);
    ASSERT_NE(file, nullptr) << source;
    std::ofstream(printed) << frontc_test::print(*file, cil::LineDirectiveStyle::None);
    std::string expected = buildAndRun(original);
    ASSERT_FALSE(expected.starts_with("build failed")) << expected << source;
    EXPECT_EQ(buildAndRun(printed), expected) << "seed " << seed << "\n" << source;
  }
}

} // namespace
