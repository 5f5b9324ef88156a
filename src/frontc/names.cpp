// CIL's renaming of clashing names: a table from a name's prefix to the
// largest ___N suffix used, shared by all name spaces through a space prefix.
// A name `p___N` (cil/suffixed_names.h) has prefix p and number N; any other
// name is its own prefix, without number.
// An announced name stays as it is when its prefix is new or its number
// exceeds the one recorded; otherwise it becomes p___(recorded + 1). So the
// second `x` is `x___0`, and after `x___5` the next `x` is `x___6`. What is
// announced, and for how long, is in docs/lowering.md ("Names").

#include "frontc/converter.h"

#include "cil/suffixed_names.h"

namespace Frontc {

std::string NameTable::announce(std::string_view space, std::string_view name, bool permanent) {
  bool logged = scopeOpen_ && !permanent;
  auto [prefix, suffix] = cil::splitSuffix(name);
  std::string key;
  key.reserve(space.size() + prefix.size());
  key.append(space).append(prefix);
  auto it = table_.find(key);
  if (it == table_.end()) {
    if (logged) undo_.push_back({key, false, 0});
    table_.emplace(std::move(key), suffix);
    return std::string(name);
  }
  if (logged) undo_.push_back({key, true, it->second});
  if (suffix > it->second) {
    it->second = suffix;
    return std::string(name);
  }
  long long next = it->second + 1;
  it->second = next;
  return cil::withSuffix(prefix, next);
}

void NameTable::beginScope() {
  scopeOpen_ = true;
  undo_.clear();
}

void NameTable::endScope() {
  // Newest first, so each prefix ends with the value it had before the scope.
  for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
    if (it->existed)
      table_[it->key] = it->previous;
    else
      table_.erase(it->key);
  }
  undo_.clear();
  scopeOpen_ = false;
}

} // namespace Frontc
