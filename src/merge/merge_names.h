#pragma once

// The renaming table of the merger: a name "prefix___N" is split into its
// prefix and suffix, and a fresh name takes the next suffix of its prefix.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Mergecil {

class NameTable {
public:
  // The name unchanged when its prefix is new or its suffix is larger than
  // any seen; otherwise prefix___(largest + 1).
  std::string fresh(const std::string &name);
  // Records the name's suffix without producing anything.
  void registerName(const std::string &name);

  // Changes made after beginUndo() are taken back by undo().
  void beginUndo();
  void undo();

  // "a___12" -> ("a", 12); a name without a valid suffix -> (name, -1).
  static std::pair<std::string_view, long long> split(std::string_view name);

private:
  void record(std::string_view prefix, long long suffix);

  std::unordered_map<std::string, long long> largest_;
  struct Undo {
    std::string prefix;
    bool existed;
    long long previous;
  };
  std::vector<Undo> undo_;
  bool recording_ = false;
};

} // namespace Mergecil
