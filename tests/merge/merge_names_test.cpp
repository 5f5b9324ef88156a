#include "merge/merge_names.h"

#include <gtest/gtest.h>

namespace {

TEST(MergeNames, SplitsOnlyValidSuffixes) {
  struct Case {
    const char *name;
    const char *prefix;
    long long suffix;
  };
  const Case cases[] = {
      {"foo", "foo", -1},        {"foo___0", "foo", 0},
      {"foo___12", "foo", 12},   {"foo___012", "foo___012", -1},
      {"___3", "___3", -1},      {"foo___", "foo___", -1},
      {"a___b___7", "a___b", 7}, {"foo___1x", "foo___1x", -1},
  };
  for (const Case &c : cases) {
    auto [prefix, suffix] = Mergecil::NameTable::split(c.name);
    EXPECT_EQ(prefix, c.prefix) << c.name;
    EXPECT_EQ(suffix, c.suffix) << c.name;
  }
}

TEST(MergeNames, FreshNamesCountFromZero) {
  Mergecil::NameTable t;
  EXPECT_EQ(t.fresh("foo"), "foo");
  EXPECT_EQ(t.fresh("foo"), "foo___0");
  EXPECT_EQ(t.fresh("foo"), "foo___1");
  t.registerName("tmp___3");
  EXPECT_EQ(t.fresh("tmp"), "tmp___4");
  // A larger suffix than any seen is kept as it is.
  EXPECT_EQ(t.fresh("foo___9"), "foo___9");
  EXPECT_EQ(t.fresh("foo"), "foo___10");
}

TEST(MergeNames, UndoForgetsOneFunctionsNames) {
  Mergecil::NameTable t;
  t.registerName("x");
  t.beginUndo();
  EXPECT_EQ(t.fresh("x"), "x___0");
  EXPECT_EQ(t.fresh("i"), "i");
  t.undo();
  t.beginUndo();
  EXPECT_EQ(t.fresh("x"), "x___0");
  EXPECT_EQ(t.fresh("i"), "i");
  t.undo();
}

} // namespace
