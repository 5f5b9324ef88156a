#pragma once

#include <string>

namespace Frontc {
// Sizes, in bytes, that Clang's target description gives for a few C types.
struct TargetProbe {
  bool parsed = false;
  std::string diagnostics;
  unsigned sizeofLong = 0;
  unsigned sizeofPointer = 0;
  unsigned sizeofInt = 0;
  unsigned sizeofLongLong = 0;
};

// Parses the C file at `path` for i386-linux-gnu and reports the target sizes.
TargetProbe probeTarget(const std::string &path);
} // namespace Frontc
