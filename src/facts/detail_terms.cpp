/*
 * Spells types, names and numbers as Prolog terms. Types are built recursively from the outside
 * in, with qualifiers as wrappers around the term, and the finished text is remembered per type
 * node. Structs, enums and typedefs are given by name alone, which also ends the recursion for a
 * struct that points to itself. The number functions aim at text that reads back as the same
 * value.
 */
#include "facts/detail_terms.h"

#include "cil/cil.h"
#include "cil/vectors.h"
#include "facts/escape.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Detail {

namespace {

// Tells whether Prolog reads the name as an atom without quotes. `Foo` or `_x` would read as a
// variable, so these fail the test, as does the empty name.
bool isBareName(std::string_view name) {
  return !name.empty() && name.front() >= 'a' && name.front() <= 'z' &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_';
         });
}

std::string_view ikindWord(cil::IKind k) {
  switch (k) {
  case cil::IKind::IChar:
    return "char";
  case cil::IKind::ISChar:
    return "schar";
  case cil::IKind::IUChar:
    return "uchar";
  case cil::IKind::IBool:
    return "bool";
  case cil::IKind::IInt:
    return "int";
  case cil::IKind::IUInt:
    return "uint";
  case cil::IKind::IShort:
    return "short";
  case cil::IKind::IUShort:
    return "ushort";
  case cil::IKind::ILong:
    return "long";
  case cil::IKind::IULong:
    return "ulong";
  case cil::IKind::ILongLong:
    return "longlong";
  case cil::IKind::IULongLong:
    return "ulonglong";
  case cil::IKind::IInt128:
    return "int128";
  case cil::IKind::IUInt128:
    return "uint128";
  }
  return "int";
}

std::string_view fkindWord(cil::FKind k) {
  switch (k) {
  case cil::FKind::FFloat:
    return "float";
  case cil::FKind::FDouble:
    return "double";
  case cil::FKind::FLongDouble:
    return "longdouble";
  case cil::FKind::FComplexFloat:
    return "complexfloat";
  case cil::FKind::FComplexDouble:
    return "complexdouble";
  case cil::FKind::FComplexLongDouble:
    return "complexlongdouble";
  }
  return "double";
}

// A qualifier carries no parameters; other attributes leave no trace in the term.
bool isQualifier(const cil::Attribute &a) {
  return a.params.empty() && (a.name == "const" || a.name == "volatile" || a.name == "restrict");
}

} // namespace

void appendAtom(std::string &out, std::string_view name) {
  if (isBareName(name)) {
    out += name;
    return;
  }
  out += '\'';
  Ast::appendEscaped(out, name);
  out += '\'';
}

void appendComp(std::string &out, const cil::Compinfo *ci) {
  out += ci->cstruct ? "struct(" : "union(";
  appendAtom(out, ci->cname);
  out += ')';
}

// Reads the low bits of `pattern` as a value of the kind. Pattern 255 gives -1 for a signed 8-bit
// kind and 255 for an unsigned one; pattern -1 gives 4294967295 for an unsigned 32-bit kind.
void appendInteger(std::string &out, long long pattern, cil::IKind kind) {
  const int bits = 8 * cil::bytesSizeOfInt(kind);
  char digits[24];
  char *end;
  if (!cil::isSignedKind(kind)) {
    unsigned long long value = static_cast<unsigned long long>(pattern);
    // Shifting a 64-bit value by 64 or more is undefined, so kinds that wide skip the mask and use
    // the pattern whole.
    if (bits < 64) value &= (1ULL << bits) - 1;
    end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  } else {
    long long value = pattern;
    if (bits < 64) {
      const unsigned long long mask = (1ULL << bits) - 1;
      unsigned long long low = static_cast<unsigned long long>(pattern) & mask;
      // The top bit of the kind is set, so the bits above it are filled with ones to make the
      // 64-bit value negative.
      if (low >> (bits - 1)) low |= ~mask;
      value = static_cast<long long>(low);
    }
    end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  }
  out.append(digits, end);
}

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
  // Without a precision, to_chars gives the shortest digits that read back as the same double, at
  // most 24 characters or so.
  char *end = std::to_chars(text, text + sizeof text, value).ptr;
  std::string_view shortest(text, static_cast<std::size_t>(end - text));
  // Prolog wants digits on both sides of the point, and a point before an
  // exponent.
  const std::size_t e = shortest.find('e');
  std::string_view mantissa = shortest.substr(0, e);
  out += mantissa;
  // 1e+300 has the mantissa "1", which becomes "1.0"; the plus sign is dropped below, giving
  // 1.0e300. A value such as 0.5 has no exponent and passes unchanged.
  if (mantissa.find('.') == std::string_view::npos) out += ".0";
  if (e != std::string_view::npos) {
    out += 'e';
    std::string_view exponent = shortest.substr(e + 1);
    if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
    out += exponent;
  }
}

// Prints the value and parses it again: 0.1 survives, while 0.30000000000000004 prints as 0.3 and
// does not. Infinities and NaN count as not exact.
bool printedExactly(double value) {
  if (!std::isfinite(value)) return false;
  char text[32];
  std::snprintf(text, sizeof text, "%.12g", value);
  return std::strtod(text, nullptr) == value;
}

// The memo goes by the address of the node, so the nodes must stay alive as long as the memo is
// used; equal types at two addresses are built twice. A null type reads as `none`.
const std::string &TypeTerms::term(const cil::Type *t) {
  static const std::string none = "none";
  if (!t) return none;
  auto found = memo_.find(t);
  if (found != memo_.end()) return found->second;
  std::string text;
  build(text, t);
  return memo_.emplace(t, std::move(text)).first->second;
}

// Each qualifier opens a bracket that must be closed on every way out: `const volatile int` opens
// two and ends as const(volatile(int(int))).
void TypeTerms::build(std::string &out, const cil::Type *t) {
  // Attributes are sorted by name: const, restrict, volatile from outside in.
  int wrappers = 0;
  for (const cil::Attribute &a : t->attrs)
    if (isQualifier(a)) {
      out += a.name;
      out += '(';
      ++wrappers;
    }
  // This test comes before the switch because a vector carries the kind of its elements and would
  // otherwise be written as a plain int or float.
  if (cil::ownVectorBytes(t)) {
    // A GCC vector reads as the array of its elements.
    out += "array(";
    append(out, t->kind == cil::Type::TInt ? cil::intTypeOfKind(t->ikind)
                                           : cil::floatTypeOfKind(t->fkind));
    out += ", ";
    out += std::to_string(cil::vectorLength(t));
    out += ')';
    out.append(static_cast<std::size_t>(wrappers), ')');
    return;
  }
  switch (t->kind) {
  case cil::Type::TVoid:
    out += "void";
    break;
  case cil::Type::TInt:
    out += "int(";
    out += ikindWord(t->ikind);
    out += ')';
    break;
  case cil::Type::TFloat:
    out += "float(";
    out += fkindWord(t->fkind);
    out += ')';
    break;
  case cil::Type::TPtr:
    out += "ptr(";
    append(out, t->base);
    out += ')';
    break;
  case cil::Type::TArray: {
    out += "array(";
    append(out, t->base);
    out += ", ";
    std::optional<long long> length;
    // An array without a length, or with one that does not evaluate to an integer, gets `none`.
    if (t->length) length = cil::isInteger(t->length);
    if (length)
      out += std::to_string(*length);
    else
      out += "none";
    out += ')';
    break;
  }
  case cil::Type::TFun:
    out += "func(";
    append(out, t->base);
    out += ", ";
    // Missing parameters mean a declaration without a prototype, as in `f()`. An empty list is a
    // different thing, `f(void)`, and is written as [].
    if (!t->params) {
      out += "unknown";
    } else {
      out += '[';
      bool first = true;
      for (const cil::Param &p : *t->params) {
        if (!first) out += ", ";
        first = false;
        append(out, p.type);
      }
      out += ']';
    }
    out += t->isVarArg ? ", true)" : ", false)";
    break;
  case cil::Type::TNamed:
    out += "named(";
    appendAtom(out, t->typeinfo->tname);
    out += ')';
    break;
  case cil::Type::TComp:
    appendComp(out, t->compinfo);
    break;
  case cil::Type::TEnum:
    out += "enum(";
    appendAtom(out, t->enuminfo->ename);
    out += ')';
    break;
  case cil::Type::TBuiltin_va_list:
    out += "va_list";
    break;
  }
  out.append(static_cast<std::size_t>(wrappers), ')');
}

} // namespace Detail
