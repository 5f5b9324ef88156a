/*
 * Writes program-model types as nested text terms, such as `ptr(const(int(char)))`, and adds each
 * text to the fact model, which answers with a term id. A lookup tries the memo first; on a miss
 * the text is built from the outermost constructor inwards and its id is remembered. Typedefs,
 * structs, unions and enums are written by name alone, so a struct that points to itself still has
 * a finite term.
 */
#include "translate/type_terms.h"

#include "cil/cil.h"
#include "cil/vectors.h"
#include "facts/escape.h"

#include <charconv>

namespace CilToAst {

namespace {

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
  // Reached only by a value outside the enumerators above.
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

// Other attributes, and a qualifier name that carries parameters, leave no mark in the term.
bool isQualifier(const cil::Attribute &a) {
  return a.params.empty() && (a.name == "const" || a.name == "volatile" || a.name == "restrict");
}

} // namespace

void appendComp(std::string &out, const cil::Compinfo *ci) {
  out += ci->cstruct ? "struct(" : "union(";
  Ast::appendAtom(out, ci->cname);
  out += ')';
}

// Reads the low bits of `pattern` at the width and signedness of `kind`: with one-byte kinds, -1
// as IUChar prints 255 and 200 as ISChar prints -56.
void appendInteger(std::string &out, long long pattern, cil::IKind kind) {
  const int bits = 8 * cil::bytesSizeOfInt(kind);
  // The longest 64-bit value takes 20 characters, sign included, so the conversion always fits.
  char digits[24];
  char *end;
  if (!cil::isSignedKind(kind)) {
    unsigned long long value = static_cast<unsigned long long>(pattern);
    // Shifting by 64 or more is undefined, so wide kinds skip the mask; a 128-bit kind prints just
    // the 64 bits passed in.
    if (bits < 64) value &= (1ULL << bits) - 1;
    end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  } else {
    long long value = pattern;
    if (bits < 64) {
      const unsigned long long mask = (1ULL << bits) - 1;
      unsigned long long low = static_cast<unsigned long long>(pattern) & mask;
      // Sign extension: 200 in 8 bits has bit 7 set, so all higher bits are filled and the result
      // is -56.
      if (low >> (bits - 1)) low |= ~mask;
      value = static_cast<long long>(low);
    }
    end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  }
  out.append(digits, end);
}

Detail::TermId TypeTerms::term(const cil::Type *t) {
  if (!t) {
    // The term for a missing type is added on first demand, then shared.
    if (!none_) none_ = model_.addTerm("none");
    return *none_;
  }
  auto found = memo_.find(t);
  if (found != memo_.end()) return found->second;
  std::string text;
  build(text, t);
  const Detail::TermId id = model_.addTerm(std::move(text));
  memo_.emplace(t, id);
  return id;
}

Detail::TermId TypeTerms::comp(const cil::Compinfo *ci) {
  // The 0 only holds the place until the real id is stored below.
  auto [found, added] = comps_.try_emplace(ci, 0);
  if (added) {
    std::string text;
    appendComp(text, ci);
    found->second = model_.addTerm(std::move(text));
  }
  return found->second;
}

std::string_view TypeTerms::kindWord(cil::IKind k) {
  return ikindWord(k);
}

void TypeTerms::build(std::string &out, const cil::Type *t) {
  // Attributes are sorted by name: const, restrict, volatile from outside in.
  int wrappers = 0;
  for (const cil::Attribute &a : t->attrs)
    if (isQualifier(a)) {
      out += a.name;
      out += '(';
      // Counts the parentheses left open, which must be closed on both ways out: `const volatile
      // int` gives `const(volatile(int(int)))`.
      ++wrappers;
    }
  // Tested before the switch, where a vector's kind, TInt or TFloat, would make it read as a
  // scalar.
  if (cil::ownVectorBytes(t)) {
    // A GCC vector reads as the array of its elements.
    out += "array(";
    out += text(t->kind == cil::Type::TInt ? cil::intTypeOfKind(t->ikind)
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
    out += text(t->base);
    out += ')';
    break;
  case cil::Type::TArray: {
    out += "array(";
    out += text(t->base);
    out += ", ";
    std::optional<long long> length;
    // An absent length and one that does not reduce to an integer both read as `none`.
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
    out += text(t->base);
    out += ", ";
    // A null list means no prototype and differs from an empty one: `unknown` against `[]`.
    if (!t->params) {
      out += "unknown";
    } else {
      out += '[';
      bool first = true;
      for (const cil::Param &p : *t->params) {
        if (!first) out += ", ";
        first = false;
        out += text(p.type);
      }
      out += ']';
    }
    out += t->isVarArg ? ", true)" : ", false)";
    break;
  case cil::Type::TNamed:
    out += "named(";
    Ast::appendAtom(out, t->typeinfo->tname);
    out += ')';
    break;
  case cil::Type::TComp:
    appendComp(out, t->compinfo);
    break;
  case cil::Type::TEnum:
    out += "enum(";
    Ast::appendAtom(out, t->enuminfo->ename);
    out += ')';
    break;
  case cil::Type::TBuiltin_va_list:
    out += "va_list";
    break;
  }
  out.append(static_cast<std::size_t>(wrappers), ')');
}

} // namespace CilToAst
