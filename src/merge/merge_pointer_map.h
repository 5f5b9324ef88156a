#pragma once

// A table from node addresses to small values, for the merger's lookups of
// every variable, type and descriptor it meets. Open addressing keeps a key
// and its value in one slot: a lookup reads one cache line where a table of
// linked nodes reads three, and the merge of a large program does millions.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Mergecil {

template <class Key, class Value> class PointerMap {
public:
  // The value of `key`, or null when it has none.
  Value *find(const Key *key) {
    if (!key || slots_.empty()) return nullptr;
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      Slot &s = slots_[i];
      if (s.key == key) return &s.value;
      if (!s.key) return nullptr;
    }
  }
  bool contains(const Key *key) { return find(key) != nullptr; }

  // The value of `key` (not null), `value` put there when the key is new;
  // whether it is new.
  std::pair<Value *, bool> insert(const Key *key, Value value) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    std::size_t i = home(key);
    for (; slots_[i].key; i = (i + 1) & mask_)
      if (slots_[i].key == key) return {&slots_[i].value, false};
    slots_[i] = Slot{key, std::move(value)};
    ++size_;
    return {&slots_[i].value, true};
  }

private:
  struct Slot {
    const Key *key = nullptr;
    Value value{};
  };

  // Fibonacci hashing: the top bits of the address times 2^64 / phi.
  std::size_t home(const Key *key) const {
    auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    std::size_t capacity = old.empty() ? 64 : 2 * old.size();
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    shift_ = 64 - std::countr_zero(capacity);
    for (Slot &s : old) {
      if (!s.key) continue;
      std::size_t i = home(s.key);
      while (slots_[i].key)
        i = (i + 1) & mask_;
      slots_[i] = std::move(s);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  std::size_t mask_ = 0;
  int shift_ = 64;
};

} // namespace Mergecil
