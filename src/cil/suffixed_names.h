#pragma once

// Names set apart by a suffix: "x___N" is the name x made distinct from
// another x, N a decimal number without leading zeros (so "x___0", never
// "x___00"). The front end, the merger and the translator make such names and
// the detail file reads the source's name back from one; this is the one rule
// they all follow.

#include <string>
#include <string_view>

namespace cil {

struct SuffixedName {
  std::string_view prefix; // the whole name when it has no suffix
  long long suffix;        // -1 when it has none
};

// Splits "x___12" into ("x", 12). A name has a suffix when its last "___" has
// something before it and is followed by 1 to 15 digits, the first not 0
// unless it stands alone (15 digits leave room to count on).
SuffixedName splitSuffix(std::string_view name);

// prefix + "___" + n.
std::string withSuffix(std::string_view prefix, long long n);

} // namespace cil
