// Constants and C escaping.

#include "cil/cil.h"
#include "printer/printer_internal.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace cil::cprint {

using namespace pretty;

// Gives one byte as it must stand inside a C literal, without the surrounding quotes. Both quote
// characters are escaped whichever literal is being built, since C accepts `\'` and `\"` in
// strings and character constants alike. Bytes outside printable ASCII fall through to the octal
// form: 27 gives `\033` and 200 gives `\310`.
std::string escapeChar(unsigned char c) {
  switch (c) {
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
  case '"':
    return "\\\"";
  case '\'':
    return "\\'";
  case '\\':
    return "\\\\";
  default:
    break;
  }
  if (c >= ' ' && c <= '~') return std::string(1, static_cast<char>(c));
  // Always three octal digits, so a following digit never joins the escape.
  char buf[5] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                 static_cast<char>('0' + (c & 7)), 0};
  return buf;
}

// The caller adds the quotes. A zero byte inside the view does not end the text, it comes out as
// `\000`, and a multi-byte UTF-8 character becomes one octal escape per byte.
std::string escapeString(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  for (char c : s)
    out += escapeChar(static_cast<unsigned char>(c));
  return out;
}

const char *ikindName(IKind k) {
  bool msvc = printerSettings.msvcMode;
  switch (k) {
  case IKind::IChar:
    return "char";
  case IKind::ISChar:
    return "signed char";
  case IKind::IUChar:
    return "unsigned char";
  case IKind::IBool:
    return "_Bool";
  case IKind::IInt:
    return "int";
  case IKind::IUInt:
    return "unsigned int";
  case IKind::IShort:
    return "short";
  case IKind::IUShort:
    return "unsigned short";
  case IKind::ILong:
    return "long";
  case IKind::IULong:
    return "unsigned long";
  case IKind::ILongLong:
    return msvc ? "__int64" : "long long";
  case IKind::IULongLong:
    return msvc ? "unsigned __int64" : "unsigned long long";
  case IKind::IInt128:
    return "__int128";
  case IKind::IUInt128:
    return "unsigned __int128";
  }
  return "int";
}

namespace {

// C has no literal suffix for char or short, so those kinds print bare, as int does.
const char *suffix(IKind k) {
  bool msvc = printerSettings.msvcMode;
  switch (k) {
  case IKind::IUInt:
    return "U";
  case IKind::ILong:
    return "L";
  case IKind::IULong:
    return "UL";
  case IKind::ILongLong:
    return msvc ? "L" : "LL";
  case IKind::IULongLong:
    return msvc ? "UL" : "ULL";
  default:
    return "";
  }
}

bool isUnsignedKind(IKind k) {
  switch (k) {
  case IKind::IUChar:
  case IKind::IUShort:
  case IKind::IUInt:
  case IKind::IULong:
  case IKind::IULongLong:
  case IKind::IUInt128:
    return true;
  default:
    return false;
  }
}

// The value is held as a signed 64-bit number, so an unsigned constant with its top bit set
// arrives here negative. It is then printed in hex from its bits, since a minus sign would
// misstate it.
std::string intText(long long v, IKind k) {
  char buf[64];
  auto bits = static_cast<unsigned long long>(v);
  if (v < 0 && isUnsignedKind(k)) {
    // A sign-extended 32-bit value has all ones in its upper half. They are masked off, so -1 as
    // unsigned int prints `0xffffffffU` and not a 64-bit literal.
    bool wide = bytesSizeOfInt(k) == 8;
    if (!wide && (bits >> 32) == 0xffffffffULL)
      std::snprintf(buf, sizeof buf, "0x%llx%s", bits & 0xffffffffULL, suffix(k));
    else
      std::snprintf(buf, sizeof buf, "0x%llx%s", bits, suffix(k));
    return buf;
  }
  // In C `-2147483648` is a minus applied to 2147483648, which does not fit a 32-bit int. The
  // parentheses must be part of the text, because expLevel ranks a constant 0 and pExpPrec adds
  // none.
  if (v == -2147483648LL) return "(-0x7FFFFFFF-1)";
  if (bits == 0x8000000000000000ULL) return "(-0x7FFFFFFFFFFFFFFF-1)";
  std::snprintf(buf, sizeof buf, "%lld%s", v, suffix(k));
  return buf;
}

std::string realText(double v, FKind k) {
  // %.12g would print "inf"/"nan", which is not C.
  const char *f = k == FKind::FFloat ? "f" : k == FKind::FLongDouble ? "l" : "";
  if (std::isnan(v)) return std::string("__builtin_nan") + f + "(\"\")";
  if (std::isinf(v))
    return std::string(v < 0 ? "(- __builtin_inf" : "__builtin_inf") + f + "()" +
           (v < 0 ? ")" : "");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.12g", v);
  std::string s = buf;
  // `%.12g` prints 3.0 as `3`, which C would read as an int, so it becomes `3.`. A result such as
  // `1e+20` is already floating and stays.
  if (s.find_first_not_of("-0123456789") == std::string::npos) s += '.';
  return s;
}

// An imaginary constant: GCC's `i` suffix, or __builtin_complex where the
// part is not a literal.
std::string imaginaryText(double v, FKind k) {
  FKind real = realKindOf(k);
  if (std::isnan(v) || std::isinf(v)) {
    std::string zero = real == FKind::FFloat ? "0.0f" : real == FKind::FLongDouble ? "0.0l" : "0.0";
    return "__builtin_complex(" + zero + ", " + realText(v, real) + ")";
  }
  const char *f = real == FKind::FFloat ? "f" : real == FKind::FLongDouble ? "l" : "";
  // A float part of 2.0 gives `2.`, then `f` and `i`: `2.fi`.
  return realText(v, real) + f + "i";
}

} // namespace

Doc pConst(const Constant &c) {
  switch (c.kind) {
  case Constant::CInt64:
    // Stored text wins over the number and is printed verbatim, so changing intValue alone does
    // not change the output. CReal follows the same rule.
    if (c.text) return text(*c.text);
    return text(intText(c.intValue, c.ikind));
  case Constant::CStr:
    return text("\"" + escapeString(c.text ? *c.text : std::string()) + "\"");
  // The mask keeps the low byte, so a sign-extended -1 prints as `'\377'`.
  case Constant::CChr:
    return text("'" + escapeChar(static_cast<unsigned char>(c.intValue & 0xff)) + "'");
  case Constant::CReal:
    if (c.text) return text(*c.text);
    if (isComplexKind(c.fkind)) return text(imaginaryText(c.realValue, c.fkind));
    return text(realText(c.realValue, c.fkind));
  }
  return text("0");
}

} // namespace cil::cprint
