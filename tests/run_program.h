#pragma once

// Building C with gcc -m32 and running it under qemu-i386, for the tests that
// compare a printed program with its original.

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

// Builds `sources` into `exe` and runs it: what it printed followed by
// "exit N\n", or "build failed:\n" and gcc's messages.
inline std::string buildAndRun(const std::string &exe, const std::vector<std::string> &sources) {
  const std::string out = exe + ".out";
  std::string build = "gcc -m32 -w -o '" + exe + "'";
  for (const std::string &source : sources)
    build += " '" + source + "'";
  build += " >'" + out + "' 2>&1";
  if (std::system(build.c_str()) != 0) return "build failed:\n" + readAll(out);
  int status = std::system(("qemu-i386 '" + exe + "' >'" + out + "' 2>&1").c_str());
  return readAll(out) + "exit " + std::to_string(WEXITSTATUS(status)) + "\n";
}

} // namespace varnel_test
