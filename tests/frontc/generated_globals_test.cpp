// Randomly generated global declarations (structs, unions, nested arrays,
// bit-fields, packed and aligned types, strings, designated initialisers,
// pointers into other globals): the printed program, built for each machine
// (gcc -m32 under qemu-i386, gcc -m64 natively), must report the same sizes
// and the same initial bytes as the original. Pointers are reported as offsets from the object they
// point into, since addresses differ between the two builds.

#include "cil/machine.h"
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

using varnel_test::Machine;

class GeneratedGlobals : public testing::TestWithParam<Machine> {
protected:
  void SetUp() override {
    cil::setMachine(GetParam() == Machine::I386 ? cil::MachineKind::I386
                                                : cil::MachineKind::X86_64);
  }
  void TearDown() override { cil::setMachine(cil::MachineKind::I386); }
  std::string buildAndRun(const std::string &cFile) {
    return varnel_test::buildAndRun(cFile + ".exe", {cFile}, GetParam());
  }
};

TEST_P(GeneratedGlobals, SameSizesAndBytesAsTheOriginal) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::string source = Generator(seed).program();
    const std::string dir = varnel_test::scratchDir() + "globals" + std::to_string(seed) + "_" +
                            varnel_test::machineName(GetParam());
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

INSTANTIATE_TEST_SUITE_P(Machines, GeneratedGlobals,
                         testing::Values(Machine::I386, Machine::X86_64),
                         [](const testing::TestParamInfo<Machine> &info) {
                           return std::string(varnel_test::machineName(info.param));
                         });

} // namespace
