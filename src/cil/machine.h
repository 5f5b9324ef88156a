#pragma once

// The machine the program is built for: the sizes and alignments of the
// basic types, and the types the language leaves to the machine (long,
// size_t, ptrdiff_t). One machine per run, chosen before the first parse
// (--machine, or the build's compiler under --compdb); i386 by default.

#include "cil/model.h"

#include <optional>
#include <string_view>

namespace cil {

enum class MachineKind { I386, X86_64 };

struct Machine {
  MachineKind kind;
  const char *name;   // as --machine and the detail file spell it
  const char *triple; // the target Clang parses for
  int pointerBytes;
  int longBytes;
  // Alignments as alignOf_int gives them (and as struct members use them:
  // i386 places long long and double at 4 in structs, and CIL's table says
  // 4 for them everywhere).
  int longLongAlign;
  int doubleAlign;
  int longDoubleBytes;
  int longDoubleAlign;
  // __builtin_va_list: a pointer on i386; on x86-64 an array of one
  // __va_list_tag (two unsigned ints, two pointers).
  int vaListBytes;
  int vaListAlign;
  IKind sizeType;    // size_t, the type of sizeof
  IKind ptrdiffType; // ptrdiff_t, the type of a pointer difference
};

const Machine &machine();
void setMachine(MachineKind kind);
// The machine a --machine argument names.
std::optional<MachineKind> machineNamed(std::string_view name);

} // namespace cil
