#include "merge/merge_pointer_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keys next to each other in memory, as nodes of one arena are, through
// several growths of the table; each keeps its own value and the first one
// put there.
TEST(MergePointerMap, KeepsEveryKeysFirstValueThroughGrowth) {
  std::vector<int> keys(5000);
  Mergecil::PointerMap<int, std::size_t> map;
  EXPECT_EQ(map.find(&keys[0]), nullptr);
  for (std::size_t i = 0; i < keys.size(); i += 2)
    EXPECT_TRUE(map.insert(&keys[i], i).second);
  for (std::size_t i = 0; i < keys.size(); i += 2) {
    auto [value, fresh] = map.insert(&keys[i], 0);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(*value, i);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::size_t *value = map.find(&keys[i]);
    if (i % 2) {
      EXPECT_EQ(value, nullptr) << i;
    } else {
      ASSERT_NE(value, nullptr) << i;
      EXPECT_EQ(*value, i);
    }
  }
  EXPECT_EQ(map.find(nullptr), nullptr);
}

} // namespace
