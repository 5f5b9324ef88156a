#include "cil/model.h"

#include <string>
#include <unordered_set>

namespace cil {

std::string_view internFileName(std::string_view name) {
  // Node-based set: the strings never move once inserted.
  static std::unordered_set<std::string> names;
  return *names.emplace(name).first;
}

const Offset *noOffset() {
  static const Offset none{};
  return &none;
}

} // namespace cil
