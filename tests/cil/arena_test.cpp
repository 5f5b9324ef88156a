#include "cil/arena.h"
#include "cil/shared_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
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

// Chunks touched ahead on the helper thread go to one arena each: arenas
// filling on several threads at once, before and after the helper stops,
// each read back exactly what they wrote.
TEST(Arena, ChunksMadeAheadServeOneArenaEach) {
  cil::Arena::faultLargeChunksAhead(2);
  auto fill = [](int seed, std::vector<bool> &ok) {
    cil::Arena arena;
    std::vector<Plain *> nodes;
    for (int i = 0; i < 400000; ++i) { // about 11 MB: several large chunks
      Plain *p = arena.make<Plain>();
      for (int &a : p->a)
        a = seed * 1000003 + i;
      nodes.push_back(p);
    }
    bool same = true;
    for (std::size_t i = 0; i < nodes.size(); ++i)
      for (int a : nodes[i]->a)
        same = same && a == seed * 1000003 + static_cast<int>(i);
    ok[static_cast<std::size_t>(seed)] = same;
  };
  std::vector<bool> ok(8, false);
  {
    std::vector<std::thread> threads;
    for (int seed = 0; seed < 4; ++seed)
      threads.emplace_back(fill, seed, std::ref(ok));
    for (std::thread &t : threads)
      t.join();
  }
  cil::Arena::stopFaultingAhead();
  for (int seed = 4; seed < 8; ++seed)
    fill(seed, ok);
  for (int seed = 0; seed < 8; ++seed)
    EXPECT_TRUE(ok[static_cast<std::size_t>(seed)]) << "arena " << seed;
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
