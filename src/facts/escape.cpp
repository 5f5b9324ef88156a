#include "facts/escape.h"

#include <algorithm>

namespace Ast {

namespace {

// The letter after the backslash for the bytes with a short escape, else 0.
char shortEscape(unsigned char byte) {
  switch (byte) {
  case 7:
    return 'a';
  case 8:
    return 'b';
  case 9:
    return 't';
  case 10:
    return 'n';
  case 11:
    return 'v';
  case 12:
    return 'f';
  case 13:
    return 'r';
  case '"':
  case '\'':
  case '\\':
    return static_cast<char>(byte);
  default:
    return 0;
  }
}

void appendByte(std::string &out, unsigned char byte) {
  if (char letter = shortEscape(byte)) {
    out += '\\';
    out += letter;
  } else if (byte >= 32 && byte <= 126) {
    out += static_cast<char>(byte);
  } else {
    // Prolog reads octal digits greedily up to a closing backslash, so the
    // escape is closed: "\001\" followed by "2" stays byte 1 then "2".
    const char octal[5] = {'\\', static_cast<char>('0' + (byte >> 6)),
                           static_cast<char>('0' + ((byte >> 3) & 7)),
                           static_cast<char>('0' + (byte & 7)), '\\'};
    out.append(octal, 5);
  }
}

} // namespace

void appendEscaped(std::string &out, std::string_view bytes) {
  for (char c : bytes)
    appendByte(out, static_cast<unsigned char>(c));
}

// A bare atom is a lower-case letter, then letters, digits and "_". Anything
// else would read back as a variable (a field named `Next` or `_x`), as an
// empty argument, or not at all.
void appendAtom(std::string &out, std::string_view name) {
  const bool bare = !name.empty() && name.front() >= 'a' && name.front() <= 'z' &&
                    std::all_of(name.begin(), name.end(), [](char c) {
                      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '_';
                    });
  if (bare) {
    out += name;
    return;
  }
  out += '\'';
  appendEscaped(out, name);
  out += '\'';
}

std::string escapeString(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  appendEscaped(out, bytes);
  return out;
}

} // namespace Ast
