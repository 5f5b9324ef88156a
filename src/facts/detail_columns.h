#pragma once

// Columns of source places. A place keeps a line and a byte offset into the
// file; the column is found from the file's line starts, read once per
// file. A file that cannot be read, or whose offsets do not fall on the given
// line (a #line directive names another file), gives column 0.

#include "facts/detail_model.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace Detail {

class Columns {
public:
  // 1-based byte column, or 0 when unknown.
  int column(const Place &place);

  // Where a function definition starting at `start` names the function: the
  // first `name` followed by "(" in the text that follows, as compilers place
  // a function. `start` itself when the name is not found near it.
  Place nameOfDefinition(const Place &start, std::string_view name);

private:
  struct Lines {
    bool readable = false;
    std::vector<long> starts; // offset of each line's first byte
  };
  const Lines &lines(std::string_view file);
  std::unordered_map<std::string_view, Lines> files_;
};

} // namespace Detail
