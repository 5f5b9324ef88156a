/*
 * Checks that names of the form prefix, three underscores, number are split and rebuilt
 * consistently.
 */
#include "cil/suffixed_names.h"

#include <gtest/gtest.h>

namespace {

TEST(SuffixedNames, SplitsOnlyValidSuffixes) {
  struct Case {
    const char *name;
    const char *prefix;
    long long suffix;
  };
  // A suffix of -1 means that the name has none and is returned whole. Leading zeros, an empty
  // prefix and more than 15 digits are refused. With four underscores the last three separate, so
  // one stays in the prefix.
  const Case cases[] = {
      {"foo", "foo", -1},
      {"foo___0", "foo", 0},
      {"foo___12", "foo", 12},
      {"foo___012", "foo___012", -1},
      {"foo___00", "foo___00", -1},
      {"___3", "___3", -1},
      {"foo___", "foo___", -1},
      {"a___b___7", "a___b", 7},
      {"a____7", "a_", 7},
      {"foo___1x", "foo___1x", -1},
      {"foo___123456789012345", "foo", 123456789012345},
      {"foo___1234567890123456", "foo___1234567890123456", -1},
  };
  for (const Case &c : cases) {
    auto [prefix, suffix] = cil::splitSuffix(c.name);
    EXPECT_EQ(prefix, c.prefix) << c.name;
    EXPECT_EQ(suffix, c.suffix) << c.name;
  }
}

TEST(SuffixedNames, MadeNamesSplitBack) {
  // The last value is the largest with 15 digits, the longest number that still splits back.
  for (long long n : {0LL, 7LL, 10LL, 999999999999999LL}) {
    const std::string name = cil::withSuffix("x_y", n);
    auto [prefix, suffix] = cil::splitSuffix(name);
    EXPECT_EQ(prefix, "x_y") << name;
    EXPECT_EQ(suffix, n) << name;
  }
  EXPECT_EQ(cil::withSuffix("f", 3), "f___3");
}

} // namespace
