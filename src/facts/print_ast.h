#pragma once

// The fact-file writer: prints a finished Module as Prolog facts, one clause
// per line. Every print_ function assembles its whole clause, ".\n" included,
// and hands it to the channel in one write. Nothing here flushes or closes the
// channel, and write errors are left on it (ferror) for its owner.

#include <cstdio>
#include <string>
#include <string_view>

#include "facts/ast.h"

namespace PrintAst {

// Writes the prog clause, then the func, stmt, expr and var clauses, each
// group after an empty line.
void dumpModule(std::FILE *out, const Ast::Module &module);

// Each clause, ".\n" included, appended to `clause`: the prog clause of a
// whole Module, and the clause of one record.
void appendProgClause(std::string &clause, const Ast::Module &module);
void appendFunClause(std::string &clause, const Ast::Fun &fun);
void appendStmtClause(std::string &clause, const Ast::Stmt &stmt);
void appendExprClause(std::string &clause, const Ast::Expr &expr);
void appendVarClause(std::string &clause, const Ast::Var &var);

// The func clauses of `module`, written in large pieces.
void writeFunClauses(std::FILE *out, const Ast::Module &module);

void print_fun(std::FILE *out, const Ast::Fun &fun);
void print_stmt(std::FILE *out, const Ast::Stmt &stmt);
void print_expr(std::FILE *out, const Ast::Expr &expr);
void print_var(std::FILE *out, const Ast::Var &var);

std::string string_of_fun_id(int id);
std::string string_of_var_id(int id);
std::string string_of_stmt_id(int id);
std::string string_of_expr_id(int id);

// The term of one item of an offsets list: field(name) or idx(eN).
std::string offsetToString(const Ast::Offset &offset);

// Appends the items of `list` to `out`, separated by `separator`, each written
// by `appendItem(out, item)`.
template <class List, class AppendItem>
void appendList(std::string &out, std::string_view separator, const List &list,
                AppendItem &&appendItem) {
  bool first = true;
  for (const auto &item : list) {
    if (!first) out += separator;
    first = false;
    appendItem(out, item);
  }
}

// The texts of the items joined by `separator`; empty for an empty list.
template <class List, class ToText>
std::string listToString(ToText &&toText, std::string_view separator, const List &list) {
  std::string text;
  appendList(text, separator, list,
             [&](std::string &out, const auto &item) { out += toText(item); });
  return text;
}

} // namespace PrintAst
