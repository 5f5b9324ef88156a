#pragma once

// The renaming table of the merger: a name "prefix___N" is split into its
// prefix and suffix (cil/suffixed_names.h), and a fresh name takes the next
// suffix of its prefix. (The front end keeps one of its own, with name
// spaces: Frontc::NameTable.)

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Mergecil {

class RenameTable {
public:
  // The name unchanged when its prefix is new or its suffix is larger than
  // any seen; otherwise prefix___(largest + 1).
  std::string fresh(const std::string &name);
  // Records the name's suffix without producing anything.
  void registerName(const std::string &name);

  // Changes made after beginUndo() are taken back by undo().
  void beginUndo();
  void undo();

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
