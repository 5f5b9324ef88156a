#pragma once

// The detail model: what the detail file tells about the records of one fact
// file (places, types, layouts, values, what translation gave up). The
// translator gathers it from the program model (translate/detail_recorder.h);
// the writer (detail_writer.h) prints it beside the statement tree of the
// Module, which it walks itself. The program's types and values are kept as
// the text of their Prolog terms, each type once. Names and file names are
// views into the program model and the interned file names, which outlive
// the write.

#include "facts/ast.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Detail {

// A place in the source: a line and the byte offset of the place in its
// file; the writer finds the column. No place: line -1 or no file.
struct Place {
  std::string_view file;
  int line = -1;
  int byte = -1;
  bool known() const { return line >= 0 && !file.empty(); }
};

enum class Storage : std::uint8_t { None, Static, Extern };

// The text of a term kept in the model's store.
using TermId = std::uint32_t;

struct FunFacts {
  const Ast::Fun *fun;
  Place definition;      // where the definition starts
  std::string_view name; // as the source wrote it: its place is sought after `definition`
  TermId type;
  Storage storage;
  std::string_view definedIn; // the input file; empty when none is known
  std::string_view linkName;  // the symbol, where it is not the name the facts give
};

struct VarFacts {
  const Ast::Var *var;
  Place declaration;
  TermId type;
  bool global;
  Storage storage;            // globals only
  std::string_view definedIn; // globals only; empty when none is known
  std::string_view linkName;  // globals only, as for functions
};

struct StmtPlace {
  const Ast::Stmt *stmt;
  Place place;
};

// The struct or union field an offset of an lvalue record names, the first
// offset at position 1.
struct FieldOwner {
  int position;
  std::string_view field;
  TermId comp;
};

// What the fact file's number(...) and string(...) lose of a constant.
struct IntExact {
  TermId value;          // the digits, as C reads the pattern in its kind
  std::string_view kind; // the word of int(K)
};
struct CharConst {
  unsigned char code;
};
struct FloatExact {
  double value;
};
using ConstantFacts = std::variant<IntExact, CharConst, FloatExact>;

// An expression record with its type; its field owners are those from the
// previous record's `ownersEnd` to its own, and `constant` is one past the
// index of its constant's facts, or 0.
struct ExprFacts {
  int expr;
  TermId type;
  std::uint32_t ownersEnd;
  std::uint32_t constant;
};

struct TypedefFacts {
  std::string_view name;
  TermId type;
};
struct CompField {
  std::string_view name;
  TermId type;
  std::optional<long long> offsetBits;
  std::optional<int> bitWidth;
};
// A struct or union; its fields run from the previous CompFacts' `fieldsEnd`.
struct CompFacts {
  TermId comp;
  std::optional<int> bytes; // with `align`: none when the type is incomplete
  int align;
  std::uint32_t fieldsEnd;
};
struct EnumItem {
  std::string_view name;
  std::optional<long long> value;
};
// An enum; its items run from the previous EnumFacts' `itemsEnd`.
struct EnumFacts {
  std::string_view name;
  std::uint32_t itemsEnd;
};
using DeclFacts = std::variant<TypedefFacts, CompFacts, EnumFacts>;

// One scalar of a global's initialiser: the path to it and its value, both
// as terms.
struct InitFacts {
  int var;
  TermId path;
  TermId value;
};

// A global the translator gave up: its id or name as a term, and the first
// report made while it was translated.
struct GaveUpFacts {
  TermId global;
  std::string report;
  bool forAsm; // the report is about an asm statement
};

// The machine whose sizes, alignments and layouts the file gives.
struct MachineFacts {
  std::string name = "i386";
  int pointerBytes = 4;
  int longBytes = 4;
};

struct Model {
  MachineFacts machine;
  std::vector<FunFacts> funs;
  std::vector<VarFacts> vars;
  std::vector<StmtPlace> stmtPlaces;
  std::vector<ExprFacts> exprs;
  std::vector<FieldOwner> fieldOwners;
  std::vector<ConstantFacts> constants;
  std::vector<DeclFacts> decls;
  std::vector<CompField> fields;
  std::vector<EnumItem> enumItems;
  std::vector<InitFacts> inits;
  std::vector<GaveUpFacts> gaveUp;

  TermId addTerm(std::string text) {
    terms_.push_back(std::move(text));
    return static_cast<TermId>(terms_.size() - 1);
  }
  std::string_view term(TermId id) const { return terms_[id]; }

private:
  std::deque<std::string> terms_;
};

} // namespace Detail
