/*
 * Keeps the largest suffix recorded for each prefix and hands out names above it, with a log that
 * can restore the table.
 */
#include "merge/merge_names.h"

#include "cil/suffixed_names.h"

namespace Mergecil {

void RenameTable::record(std::string_view prefix, long long suffix) {
  auto [it, fresh] = largest_.try_emplace(std::string(prefix), suffix);
  // The old value must be logged before the next line overwrites it.
  if (recording_) undo_.push_back({it->first, !fresh, fresh ? 0 : it->second});
  if (!fresh && suffix > it->second) it->second = suffix;
}

std::string RenameTable::fresh(const std::string &name) {
  auto [prefix, suffix] = cil::splitSuffix(name);
  auto it = largest_.find(std::string(prefix));
  if (it == largest_.end() || suffix > it->second) {
    record(prefix, suffix);
    return name;
  }
  // With x___4 recorded, x___2 comes back as x___5.
  long long next = it->second + 1;
  record(prefix, next);
  return cil::withSuffix(prefix, next);
}

void RenameTable::registerName(const std::string &name) {
  auto [prefix, suffix] = cil::splitSuffix(name);
  record(prefix, suffix);
}

void RenameTable::beginUndo() {
  undo_.clear();
  recording_ = true;
}

void RenameTable::undo() {
  // Newest first, so a prefix recorded twice ends at its oldest state.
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
