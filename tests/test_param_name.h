#pragma once
// Names of parameterised test cases: a file name with everything but letters
// and digits turned into '_', as GoogleTest requires.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace varnel_test {

inline std::string paramName(const testing::TestParamInfo<std::string> &info) {
  std::string name = info.param;
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

} // namespace varnel_test
