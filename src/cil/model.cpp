#include "cil/model.h"

#include <mutex>
#include <string>
#include <unordered_set>

namespace cil {

std::string_view internFileName(std::string_view name) {
  // Node-based set: the strings never move once inserted. Files are
  // converted on several threads at once; each thread remembers the names it
  // has seen, so that the lock is taken once per name and thread.
  static std::unordered_set<std::string> names;
  static std::mutex lock;
  thread_local std::unordered_set<std::string_view> seen;
  if (auto known = seen.find(name); known != seen.end()) return *known;
  std::string_view shared;
  {
    std::lock_guard<std::mutex> held(lock);
    shared = *names.emplace(name).first;
  }
  seen.insert(shared);
  return shared;
}

const Offset *noOffset() {
  static const Offset none{};
  return &none;
}

} // namespace cil
