#pragma once

// The program's types and constants as Prolog terms of the detail file.

#include "cil/model.h"
#include "facts/detail_model.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace CilToAst {

// struct(Tag) or union(Tag).
void appendComp(std::string &out, const cil::Compinfo *ci);

// An integer of the given kind from its 64-bit pattern, as C reads it.
void appendInteger(std::string &out, long long pattern, cil::IKind kind);

// Types as ground terms, each made once per type node and kept in the
// model's store:
//   void, int(K), float(K), ptr(T), array(T, N | none),
//   func(Ret, [T...] | unknown, Variadic), named(Typedef), struct(Tag),
//   union(Tag), enum(Tag), va_list, and the qualifiers const(T),
//   volatile(T), restrict(T) around them. A null type is `none`.
class TypeTerms {
public:
  explicit TypeTerms(Detail::Model &model) : model_(model) {}
  Detail::TermId term(const cil::Type *t);
  std::string_view text(const cil::Type *t) { return model_.term(term(t)); }
  // struct(Tag) or union(Tag), once per struct or union.
  Detail::TermId comp(const cil::Compinfo *ci);
  // The word K of the int(K) of an integer kind.
  std::string_view kindWord(cil::IKind k);

private:
  void build(std::string &out, const cil::Type *t);
  Detail::Model &model_;
  std::unordered_map<const cil::Type *, Detail::TermId> memo_;
  std::unordered_map<const cil::Compinfo *, Detail::TermId> comps_;
  std::optional<Detail::TermId> none_;
};

} // namespace CilToAst
