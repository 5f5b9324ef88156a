#pragma once

// Prolog terms of the detail file: atoms, types, structs and unions, and
// numbers that read back to the same value.

#include "cil/model.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace Detail {

// A name as an atom: bare when it reads back as the same atom, else quoted.
// The fact file writes names the same way.
void appendAtom(std::string &out, std::string_view name);

// struct(Tag) or union(Tag).
void appendComp(std::string &out, const cil::Compinfo *ci);

// An integer of the given kind from its 64-bit pattern, as C reads it.
void appendInteger(std::string &out, long long pattern, cil::IKind kind);

// A float that reads back as the same double: 0.30000000000000004,
// 1.0e300, 1.0Inf, -1.0Inf, 1.5NaN.
void appendExactFloat(std::string &out, double value);
// Whether the fact file's "%.12g" form of the value reads back as it.
bool printedExactly(double value);

// Types as ground terms, each made once per type node:
//   void, int(K), float(K), ptr(T), array(T, N | none),
//   func(Ret, [T...] | unknown, Variadic), named(Typedef), struct(Tag),
//   union(Tag), enum(Tag), va_list, and the qualifiers const(T),
//   volatile(T), restrict(T) around them.
class TypeTerms {
public:
  const std::string &term(const cil::Type *t);
  void append(std::string &out, const cil::Type *t) { out += term(t); }

private:
  void build(std::string &out, const cil::Type *t);
  std::unordered_map<const cil::Type *, std::string> memo_;
};

} // namespace Detail
