#pragma once

// An open-addressing hash table from program-model nodes to fact-model
// records, keyed by the value of the node. Each slot keeps the key's hash, so
// the (possibly deep) equality test only runs when two hashes agree.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace CilToAst {

// The tables are a good part of the translation's memory: they grow only
// once three quarters full. A slot keeps its hash, so that the longer probe
// runs this gives mostly compare hashes.
inline bool memoTableFull(std::size_t count, std::size_t slots) {
  return count * 4 > slots * 3;
}

// The caller computes each key's hash (a value hash, so that equal nodes
// agree): a node that never changes keeps the hash of its lookup for its
// binding.
template <class Key, class Value, class Equal> class MemoTable {
public:
  explicit MemoTable(std::size_t initialCapacity)
      : initialSlots_(std::bit_ceil(initialCapacity * 2)), slots_(initialSlots_) {}

  // The value bound to a key equal to `key`, or null.
  Value find(Key key, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot &slot = slots_[i];
      if (!slot.key) return nullptr;
      if (slot.hash == hash && Equal{}(slot.key, key)) return slot.value;
    }
  }

  // Binds `key`; a later binding of an equal key replaces the earlier one.
  void insert(Key key, Value value, std::size_t hash) {
    if (memoTableFull(count_ + 1, slots_.size())) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot &slot = slots_[i];
      if (!slot.key) {
        slot = Slot{hash, key, value};
        ++count_;
        return;
      }
      if (slot.hash == hash && Equal{}(slot.key, key)) {
        slot.value = value;
        return;
      }
    }
  }

  void clear() {
    slots_.assign(initialSlots_, Slot{});
    count_ = 0;
  }

  std::size_t size() const { return count_; }

private:
  struct Slot {
    std::size_t hash = 0;
    Key key = nullptr;
    Value value = nullptr;
  };

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot &slot : old) {
      if (!slot.key) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].key)
        i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::size_t initialSlots_;
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

} // namespace CilToAst

namespace CilToAst {

// The hashes already computed for immutable nodes, by the node's address.
class NodeHashCache {
public:
  NodeHashCache() : slots_(kInitialSlots) {}

  // Sets `hash` and returns true when the node has a hash already.
  bool find(const void *node, std::size_t &hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = addressHash(node) & mask;; i = (i + 1) & mask) {
      if (slots_[i].node == node) {
        hash = slots_[i].hash;
        return true;
      }
      if (!slots_[i].node) return false;
    }
  }

  // `node` must not be in the cache yet.
  void insert(const void *node, std::size_t hash) {
    if (memoTableFull(count_ + 1, slots_.size())) grow();
    place(Slot{node, hash});
    ++count_;
  }

  void clear() {
    slots_.assign(kInitialSlots, Slot{});
    count_ = 0;
  }

private:
  struct Slot {
    const void *node = nullptr;
    std::size_t hash = 0;
  };
  static constexpr std::size_t kInitialSlots = 1 << 14;

  static std::size_t addressHash(const void *node) {
    std::size_t h = reinterpret_cast<std::uintptr_t>(node);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
  }
  void place(const Slot &slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = addressHash(slot.node) & mask;
    while (slots_[i].node)
      i = (i + 1) & mask;
    slots_[i] = slot;
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot &slot : old)
      if (slot.node) place(slot);
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

} // namespace CilToAst
