#pragma once

// The relations of the detail file, in the order of its header: the one list
// that the writer, tools/check_facts.pl, prolog/varnel/load.pl and the table
// in docs/facts.md follow (tests/facts/contracts_test.cpp compares them). A
// new relation is added here, to the detail model and where the translator
// gathers and the writer prints it.

#include <array>
#include <string>
#include <string_view>

namespace Detail {

struct Relation {
  std::string_view name;
  int arity;
  std::string_view arguments; // the names of the arguments, as in the docs
  std::string_view meaning;
};

inline constexpr std::array<Relation, 21> relations{{
    {"machine", 3, "Name, PointerBytes, LongBytes",
     "the machine whose sizes, alignments and layouts the file gives"},
    {"loc", 4, "Id, File, Line, Col", "where a function, variable or statement is"},
    {"storage", 2, "Id, S", "static, extern or none, of a function or global"},
    {"defined_in", 2, "Id, File", "the input file that defined a function or global"},
    {"link_name", 2, "Id, Symbol",
     "the symbol the linker knows a function or global by, where it is not its name in the facts"},
    {"func_type", 2, "F, T", "the type of a function"},
    {"var_type", 2, "V, T", "the type of a variable"},
    {"stmt_func", 2, "S, F", "the function a statement belongs to"},
    {"stmt_parent", 2, "S, P", "the statement that directly holds a statement"},
    {"expr_type", 2, "E, T", "the type of an expression record, before its casts"},
    {"field_owner", 4, "E, Pos, Field, Comp", "the struct or union of a field in an offset list"},
    {"int_exact", 3, "E, Value, int(K)", "an integer constant that 31 bits do not hold"},
    {"char_const", 2, "E, Code", "a character constant"},
    {"float_exact", 2, "E, F", "a floating constant that 12 digits do not hold"},
    {"typedef", 2, "Name, T", "what a typedef name means"},
    {"comp", 3, "Comp, SizeBytes, AlignBytes", "the layout of a complete struct or union"},
    {"comp_field", 6, "Comp, Index, Name, Type, OffsetBits, BitWidth",
     "a field of a struct or union"},
    {"enum_item", 3, "enum(Tag), Name, Value", "a constant of an enum"},
    {"init", 3, "V, Path, Value", "one scalar of a global's static initialiser"},
    {"gave_up", 2, "Id, Text", "a function or global that translation gave up, and why"},
    {"gave_up_for_asm", 1, "F", "a function given up because of inline assembly"},
}};

// The file's first lines: a comment, and the relations declared
// discontiguous (facts are written record by record).
std::string header();

// The table of relations in docs/facts.md.
std::string docsTable();

} // namespace Detail
