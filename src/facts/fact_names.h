#pragma once

// The names of variables in the fact file: the C name behind a prefix that
// tells what it names. The Prolog library reads the prefixes back
// (prolog/varnel/load.pl's vn_c_name/2, the analyses' atom_concat(fn_, ...));
// tests/facts/fact_names_test.cpp checks that it knows no others.

#include <array>
#include <string>
#include <string_view>

namespace Ast {

// fn_<name>: a function, as a variable (its address).
inline constexpr std::string_view functionPrefix = "fn_";
// global_<name>: a global variable.
inline constexpr std::string_view globalPrefix = "global_";
// local_<function>_<name>: a formal or local of a function; made unique
// within the module with a ___N suffix when two such names meet.
inline constexpr std::string_view localPrefix = "local_";

inline constexpr std::array<std::string_view, 3> factNamePrefixes{functionPrefix, globalPrefix,
                                                                  localPrefix};

inline std::string functionVarName(std::string_view cName) {
  return std::string(functionPrefix).append(cName);
}
inline std::string globalVarName(std::string_view cName) {
  return std::string(globalPrefix).append(cName);
}
inline std::string localVarName(std::string_view function, std::string_view cName) {
  return std::string(localPrefix).append(function).append("_").append(cName);
}

} // namespace Ast
