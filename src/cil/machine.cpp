#include "cil/machine.h"

namespace cil {

namespace {

// GCC's i386 System V ABI as CIL's GCC table has it, and GCC's x86-64 System
// V ABI (LP64).
constexpr Machine kI386{MachineKind::I386, "i386",     "i386-pc-linux-gnu", 4, 4, 4, 4, 12, 4, 4, 4,
                        IKind::IUInt,      IKind::IInt};
constexpr Machine kX86_64{
    MachineKind::X86_64, "x86_64",    "x86_64-pc-linux-gnu", 8, 8, 8, 8, 16, 16, 24, 8,
    IKind::IULong,       IKind::ILong};

const Machine *current = &kI386;

} // namespace

const Machine &machine() {
  return *current;
}

void setMachine(MachineKind kind) {
  current = kind == MachineKind::X86_64 ? &kX86_64 : &kI386;
}

std::optional<MachineKind> machineNamed(std::string_view name) {
  if (name == kI386.name) return MachineKind::I386;
  if (name == kX86_64.name) return MachineKind::X86_64;
  return std::nullopt;
}

} // namespace cil
