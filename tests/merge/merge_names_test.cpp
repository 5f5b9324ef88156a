/*
 * Checks that fresh keeps an unused name and otherwise adds a suffix one above the largest seen.
 */
#include "merge/merge_names.h"

#include <gtest/gtest.h>

namespace {

TEST(MergeNames, FreshNamesCountFromZero) {
  Mergecil::RenameTable t;
  EXPECT_EQ(t.fresh("foo"), "foo");
  EXPECT_EQ(t.fresh("foo"), "foo___0");
  EXPECT_EQ(t.fresh("foo"), "foo___1");
  // Registering tmp___3 alone raises the suffix count for tmp.
  t.registerName("tmp___3");
  EXPECT_EQ(t.fresh("tmp"), "tmp___4");
  // A larger suffix than any seen is kept as it is.
  EXPECT_EQ(t.fresh("foo___9"), "foo___9");
  EXPECT_EQ(t.fresh("foo"), "foo___10");
}

TEST(MergeNames, UndoForgetsOneFunctionsNames) {
  Mergecil::RenameTable t;
  t.registerName("x");
  t.beginUndo();
  EXPECT_EQ(t.fresh("x"), "x___0");
  EXPECT_EQ(t.fresh("i"), "i");
  // x predates beginUndo and stays taken; i is free again.
  t.undo();
  t.beginUndo();
  EXPECT_EQ(t.fresh("x"), "x___0");
  EXPECT_EQ(t.fresh("i"), "i");
  t.undo();
}

} // namespace
