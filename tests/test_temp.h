#pragma once

// A scratch directory private to the running test process. CTest runs test
// cases in parallel processes, so fixed names under the shared temporary
// directory would let one case read another's file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace varnel_test {

inline const std::string &scratchDir() {
  static const std::string dir = [] {
    std::string pattern = testing::TempDir() + "varnel-test-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern + "/";
  }();
  return dir;
}

} // namespace varnel_test
