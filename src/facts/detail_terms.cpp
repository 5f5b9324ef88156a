#include "facts/detail_terms.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace Detail {

void appendExactFloat(std::string &out, double value) {
  if (std::isnan(value)) {
    out += "1.5NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-1.0Inf" : "1.0Inf";
    return;
  }
  char text[40];
  char *end = std::to_chars(text, text + sizeof text, value).ptr;
  std::string_view shortest(text, static_cast<std::size_t>(end - text));
  // Prolog wants digits on both sides of the point, and a point before an
  // exponent.
  const std::size_t e = shortest.find('e');
  std::string_view mantissa = shortest.substr(0, e);
  out += mantissa;
  if (mantissa.find('.') == std::string_view::npos) out += ".0";
  if (e != std::string_view::npos) {
    out += 'e';
    std::string_view exponent = shortest.substr(e + 1);
    if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
    out += exponent;
  }
}

bool printedExactly(double value) {
  if (!std::isfinite(value)) return false;
  char text[32];
  std::snprintf(text, sizeof text, "%.12g", value);
  return std::strtod(text, nullptr) == value;
}

} // namespace Detail
