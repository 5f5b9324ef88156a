#pragma once

// Building C for a machine and running it, for the tests that compare a
// printed program with its original: gcc -m32 under qemu-i386 for i386,
// gcc -m64 natively for x86_64.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace varnel_test {

inline std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The machine a program is built for, as varnel's --machine names it.
enum class Machine { I386, X86_64 };

inline const char *machineName(Machine m) {
  return m == Machine::I386 ? "i386" : "x86_64";
}

// Builds `sources` into `exe` and runs it: what it printed followed by
// "exit N\n", or "build failed:\n" and gcc's messages.
inline std::string buildAndRun(const std::string &exe, const std::vector<std::string> &sources,
                               Machine machine = Machine::I386) {
  const bool i386 = machine == Machine::I386;
  const std::string out = exe + ".out";
  std::string build = std::string(i386 ? "gcc -m32" : "gcc -m64") + " -w -o '" + exe + "'";
  for (const std::string &source : sources)
    build += " '" + source + "'";
  build += " >'" + out + "' 2>&1";
  if (std::system(build.c_str()) != 0) return "build failed:\n" + readAll(out);
  int status = std::system(((i386 ? "qemu-i386 '" : "'") + exe + "' >'" + out + "' 2>&1").c_str());
  return readAll(out) + "exit " + std::to_string(WEXITSTATUS(status)) + "\n";
}

} // namespace varnel_test
