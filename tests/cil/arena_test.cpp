#include "cil/arena.h"
#include "cil/shared_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct Noted {
  std::vector<int> *log;
  int n;
  std::string padding = std::string(40, 'x'); // not trivially destructible
  ~Noted() { log->push_back(n); }
};

struct Plain {
  int a[7];
};

// Destructors are kept in blocks inside the arena: enough nodes to fill
// several blocks, with trivially destructible and large ones in between,
// must each be destroyed once, newest first.
TEST(Arena, DestroysEveryNodeOnceNewestFirst) {
  std::vector<int> log;
  const int count = 3000;
  {
    cil::Arena arena;
    for (int i = 0; i < count; ++i) {
      arena.make<Noted>(&log, i);
      arena.make<Plain>();
      if (i % 500 == 0) arena.make<std::array<char, 300000>>();
    }
    EXPECT_TRUE(log.empty());
  }
  ASSERT_EQ(log.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(log[i], count - 1 - i);
}

TEST(SharedText, EqualTextsShareOneCopy) {
  std::string bytes("a\0b", 3);
  cil::SharedText a(bytes), b(std::string_view("a\0b", 3)), c("ab");
  EXPECT_EQ(&a.str(), &b.str());
  EXPECT_EQ(a.str(), bytes);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(cil::SharedText().empty());
  EXPECT_TRUE(cil::SharedText("") == cil::SharedText());
}

} // namespace
