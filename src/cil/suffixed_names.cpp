/*
 * Joins a name and a number with "___" and takes them apart again, so that splitting what
 * withSuffix built gives back a non-empty prefix and a number of up to 15 digits.
 */
#include "cil/suffixed_names.h"

#include <charconv>

namespace cil {

SuffixedName splitSuffix(std::string_view name) {
  // The last separator counts: "a___1___2" gives "a___1" and 2.
  const std::size_t at = name.rfind("___");
  if (at == std::string_view::npos || at == 0 || at + 3 >= name.size()) return {name, -1};
  const std::string_view digits = name.substr(at + 3);
  if (digits.size() > 15 || (digits.size() > 1 && digits[0] == '0')) return {name, -1};
  long long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return {name, -1};
    value = value * 10 + (c - '0');
  }
  // The prefix is a view into the caller's text, which must outlive it.
  return {name.substr(0, at), value};
}

std::string withSuffix(std::string_view prefix, long long n) {
  char digits[24];
  char *end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  std::string name;
  name.reserve(prefix.size() + 3 + static_cast<std::size_t>(end - digits));
  name.append(prefix).append("___").append(digits, static_cast<std::size_t>(end - digits));
  return name;
}

} // namespace cil
