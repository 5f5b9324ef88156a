/*
 * Checks the escaper byte by byte against an independent table, then on whole texts where
 * neighbouring bytes could interfere, and last when appending to existing output.
 */
#include "facts/escape.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// The expected text of one byte, written out independently of the code.
std::string expectedEscape(int byte) {
  switch (byte) {
  case 7:
    return "\\a";
  case 8:
    return "\\b";
  case 9:
    return "\\t";
  case 10:
    return "\\n";
  case 11:
    return "\\v";
  case 12:
    return "\\f";
  case 13:
    return "\\r";
  case 34:
    return "\\\"";
  case 39:
    return "\\'";
  case 92:
    return "\\\\";
  }
  if (byte >= 32 && byte <= 126) return std::string(1, static_cast<char>(byte));
  // An octal escape ends with its own backslash, so a digit after it is not read as part of it:
  // byte 27 gives \033\. That takes five characters and the terminator, which fit in eight.
  char octal[8];
  std::snprintf(octal, sizeof octal, "\\%03o\\", static_cast<unsigned>(byte));
  return octal;
}

TEST(EscapeString, EveryByteValue) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(Ast::escapeString(one), expectedEscape(byte)) << "byte " << byte;
  }
}

TEST(EscapeString, Texts) {
  struct Case {
    std::string bytes;
    std::string escaped;
  };
  // Text with a zero byte needs an explicit length, or the std::string would stop there.
  const Case cases[] = {
      {"", ""},
      {"A", "A"},
      {"it's\n", "it\\'s\\n"},
      {std::string("\x01", 1), "\\001\\"},
      {"\x01"
       "2",
       "\\001\\2"},
      {std::string("a\0b", 3), "a\\000\\b"},
      {"\x1b[0m", "\\033\\[0m"},
      {"\xff\xfe", "\\377\\\\376\\"},
      {"say \"hi\"\\", "say \\\"hi\\\"\\\\"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Ast::escapeString(c.bytes), c.escaped);
}

TEST(EscapeString, AppendKeepsWhatIsThere) {
  std::string out = "string('";
  Ast::appendEscaped(out, "\t'");
  EXPECT_EQ(out, "string('\\t\\'");
}

} // namespace
