#pragma once

// The types a file's conversion makes again and again, made once: a type
// written in the source a thousand times (`sqlite3 *`, `const char *`, a
// struct, a typedef) is one node. Model types never change once made, so
// every use may share it. Only types fully given by what they are built
// from are kept: a typedef, struct or enum without attributes of its own, a
// pointer without attributes to a given node, and a node with qualifiers
// added.

#include "cil/model.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace Frontc {

class TypeCache {
public:
  explicit TypeCache(cil::Arena &arena) : arena_(arena) {}

  const cil::Type *named(cil::Typeinfo *ti);
  const cil::Type *comp(cil::Compinfo *ci);
  const cil::Type *enumType(cil::Enuminfo *ei);
  const cil::Type *pointerTo(const cil::Type *base);
  // `t` with `quals` (const, volatile, restrict as attributes) added.
  const cil::Type *qualified(const cil::Type *t, const cil::Attributes &quals);

private:
  struct PairHash {
    std::size_t operator()(const std::pair<const void *, std::uintptr_t> &key) const {
      return std::hash<const void *>{}(key.first) ^ (key.second * 0x9e3779b97f4a7c15ULL);
    }
  };
  cil::Arena &arena_;
  // By the descriptor (typedef, struct, enum) or the pointee.
  std::unordered_map<const void *, const cil::Type *> named_, comps_, enums_, pointers_;
  // By the type and the set of qualifiers.
  std::unordered_map<std::pair<const void *, std::uintptr_t>, const cil::Type *, PairHash>
      qualified_;
};

} // namespace Frontc
