#include "merge/merge_names.h"

namespace Mergecil {

std::pair<std::string_view, long long> NameTable::split(std::string_view name) {
  std::size_t at = name.rfind("___");
  if (at == std::string_view::npos || at == 0 || at + 3 >= name.size()) return {name, -1};
  std::string_view digits = name.substr(at + 3);
  if (digits.size() > 1 && digits[0] == '0') return {name, -1};
  if (digits.size() > 15) return {name, -1};
  long long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return {name, -1};
    value = value * 10 + (c - '0');
  }
  return {name.substr(0, at), value};
}

void NameTable::record(std::string_view prefix, long long suffix) {
  auto [it, fresh] = largest_.try_emplace(std::string(prefix), suffix);
  if (recording_) undo_.push_back({it->first, !fresh, fresh ? 0 : it->second});
  if (!fresh && suffix > it->second) it->second = suffix;
}

std::string NameTable::fresh(const std::string &name) {
  auto [prefix, suffix] = split(name);
  auto it = largest_.find(std::string(prefix));
  if (it == largest_.end() || suffix > it->second) {
    record(prefix, suffix);
    return name;
  }
  long long next = it->second + 1;
  record(prefix, next);
  return std::string(prefix) + "___" + std::to_string(next);
}

void NameTable::registerName(const std::string &name) {
  auto [prefix, suffix] = split(name);
  record(prefix, suffix);
}

void NameTable::beginUndo() {
  undo_.clear();
  recording_ = true;
}

void NameTable::undo() {
  while (!undo_.empty()) {
    Undo u = std::move(undo_.back());
    undo_.pop_back();
    if (u.existed)
      largest_[u.prefix] = u.previous;
    else
      largest_.erase(u.prefix);
  }
  recording_ = false;
}

} // namespace Mergecil
