#pragma once

#include <string>
#include <string_view>

namespace Ast {

// Escapes the bytes of a C string literal (without its terminating zero) or of
// a character literal into the text a StringConst holds: \a \b \t \n \v \f \r
// \" \' \\ for those bytes, other printable ASCII as is, and every other byte
// as a backslash and three octal digits.
std::string escapeString(std::string_view bytes);

// Appends the escaped form of `bytes` to `out`.
void appendEscaped(std::string &out, std::string_view bytes);

// Appends a name as a Prolog atom: bare when it reads back as the same atom
// (a lower-case letter, then letters, digits and underscores), else quoted.
void appendAtom(std::string &out, std::string_view name);

} // namespace Ast
