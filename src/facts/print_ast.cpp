/*
 * Renders syntax-tree records as Prolog clauses that refer to one another by id, a letter and a
 * number such as s12, instead of nesting. Small append helpers build the terms, and the clause
 * functions wrap them with the record's own id and the closing full stop. A whole module then goes
 * out through printGroup, which gathers many clauses per write, while a single record goes through
 * printOne and a shared static buffer. Ids are copied from the records as they stand, so they must
 * be assigned, and distinct within each kind, before anything is printed.
 */
#include "facts/print_ast.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "facts/escape.h"

namespace PrintAst {

namespace {

// Indexed by the numeric value of a binary operator, so the words must stay in the order of that
// enumeration. An operator added there without a word here would read past the end or pick the
// wrong word.
constexpr std::array<std::string_view, 18> binaryWords = {
    "add", "sub", "mul", "div", "mod",    "greater", "less",   "equal",  "geq",
    "leq", "neq", "and", "or",  "bitand", "bitor",   "bitxor", "lshift", "rshift"};

// Indexed by the unary operator's value, under the same ordering rule as binaryWords.
constexpr std::array<std::string_view, 3> unaryWords = {"neg", "not", "bitnot"};

// Merges several lambdas into one callable for std::visit, which picks the overload by the
// alternative held. With no generic lambda among them, a new alternative without a matching case
// fails to compile unless it converts to one that is handled.
template <class... Cases> struct Overloaded : Cases... { using Cases::operator()...; };
template <class... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

// One buffer reused by every clause, so printing allocates only while the
// longest clause so far grows it.
std::string &clauseBuffer() {
  // Clearing keeps the capacity, which is what saves the allocations. All callers share this one
  // string, so a clause must be written out before the next call, and two threads must not print
  // this way at once.
  static std::string buffer;
  buffer.clear();
  return buffer;
}

void writeText(std::FILE *out, const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), out);
}

// to_chars adds no terminating zero, so the returned end pointer marks the length. Sixteen
// characters are enough for a 32-bit int, whose longest form, -2147483648, takes eleven.
void appendInt(std::string &out, int value) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void appendId(std::string &out, char prefix, int id) {
  out += prefix;
  appendInt(out, id);
}

// Reads the id through the pointer without a test, as the three helpers after it do, so callers
// handle null themselves where a reference is optional.
void appendVarId(std::string &out, const Ast::Var *var) {
  appendId(out, 'v', var->id);
}
void appendFunId(std::string &out, const Ast::Fun *fun) {
  appendId(out, 'f', fun->id);
}
void appendStmtId(std::string &out, const Ast::Stmt *stmt) {
  appendId(out, 's', stmt->id);
}
void appendExprId(std::string &out, const Ast::Expr *expr) {
  appendId(out, 'e', expr->id);
}

// "%.12g", made to read back as a Prolog float: a plain integer form gets
// ".0"; inf and nan are left as they are.
void appendFloat(std::string &out, double value) {
  // The longest finite result has a sign, twelve digits, a point and an exponent such as e+308, 19
  // characters in all, so the text is never cut.
  char text[32];
  int length = std::snprintf(text, sizeof text, "%.12g", value);
  std::string_view formatted(text, static_cast<std::size_t>(length));
  out += formatted;
  // 3.0 is formatted as "3" and becomes "3.0", and -0.0 becomes "-0.0". 0.5 has a point and 1e+20
  // an "e" and a "+", so both stay as formatted.
  bool integral = std::all_of(formatted.begin(), formatted.end(),
                              [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
  if (integral) out += ".0";
}

void appendOffset(std::string &out, const Ast::Offset &offset) {
  std::visit(Overloaded{[&](const Ast::FieldOffset &field) {
                          out += "field(";
                          Ast::appendAtom(out, field.fieldName);
                          out += ')';
                        },
                        [&](const Ast::IndexOffset &index) {
                          out += "idx(";
                          appendExprId(out, index.index);
                          out += ')';
                        }},
             offset);
}

void appendOffsets(std::string &out, const std::vector<Ast::Offset> &offsets) {
  out += '[';
  appendList(out, ", ", offsets, appendOffset);
  out += ']';
}

void appendConstant(std::string &out, const Ast::Constant &constant) {
  std::visit(Overloaded{[&](const Ast::StringConst &string) {
                          // The text was escaped when the constant was made, so it goes between
                          // the quotes unchanged; escaping it again would double its backslashes.
                          out += "string('";
                          out += string.text;
                          out += "')";
                        },
                        [&](const Ast::IntConst &integer) {
                          out += "number(";
                          appendInt(out, integer.value);
                          out += ')';
                        },
                        [&](const Ast::FloatConst &floating) {
                          out += "number(";
                          appendFloat(out, floating.value);
                          out += ')';
                        }},
             constant);
}

// word(eN) or word(eN, eM): the shape of most expression terms.
void appendApplication(std::string &out, std::string_view word, const Ast::Expr *first,
                       const Ast::Expr *second = nullptr) {
  out += word;
  out += '(';
  appendExprId(out, first);
  if (second) {
    out += ", ";
    appendExprId(out, second);
  }
  out += ')';
}

void appendExprKind(std::string &out, const Ast::ExprKind &kind) {
  std::visit(
      Overloaded{[&](const Ast::ConstExpr &e) { appendConstant(out, e.value); },
                 [&](const Ast::BinaryExpr &e) {
                   appendApplication(out, binaryWords[static_cast<std::size_t>(e.op)], e.left,
                                     e.right);
                 },
                 [&](const Ast::UnaryExpr &e) {
                   appendApplication(out, unaryWords[static_cast<std::size_t>(e.op)], e.operand);
                 },
                 [&](const Ast::VariableExpr &e) {
                   // The variable is given by its name, not by its vN id. A reader finds its var
                   // clause through that name, so both places must write it with appendAtom.
                   out += "variable(";
                   Ast::appendAtom(out, e.var->name);
                   out += ", ";
                   appendOffsets(out, e.offsets);
                   out += ')';
                 },
                 [&](const Ast::DerefExpr &e) {
                   out += "deref(";
                   appendExprId(out, e.pointer);
                   out += ", ";
                   appendOffsets(out, e.offsets);
                   out += ')';
                 },
                 [&](const Ast::AddrOfExpr &e) { appendApplication(out, "addrof", e.operand); },
                 [&](const Ast::AllocExpr &e) { appendApplication(out, "alloc", e.operand); },
                 [&](const Ast::DeallocExpr &e) { appendApplication(out, "dealloc", e.operand); },
                 [&](const Ast::VoidExpr &) { out += "void"; }},
      kind);
}

void appendCall(std::string &out, const Ast::CallStmt &call) {
  out += "call(";
  // A call whose result is dropped has a null result and prints none in that place, so the term
  // keeps three arguments: call(none, e5, [e6,e7]).
  if (call.result)
    appendExprId(out, call.result);
  else
    out += "none";
  out += ", ";
  appendExprId(out, call.callee);
  out += ", [";
  appendList(out, ",", call.args, appendExprId);
  out += "])";
}

void appendStmtKind(std::string &out, const Ast::StmtKind &kind) {
  std::visit(
      Overloaded{[&](const Ast::AssignStmt &s) {
                   out += "assign(";
                   appendExprId(out, s.lhs);
                   out += ", ";
                   appendExprId(out, s.rhs);
                   out += ')';
                 },
                 [&](const Ast::CallStmt &s) { appendCall(out, s); },
                 [&](const Ast::IfStmt &s) {
                   // Both branches are printed by id without a null test, so an if without an else
                   // still needs a statement to point to.
                   out += "if(";
                   appendExprId(out, s.cond);
                   out += ", ";
                   appendStmtId(out, s.thenStmt);
                   out += ", ";
                   appendStmtId(out, s.elseStmt);
                   out += ')';
                 },
                 [&](const Ast::WhileStmt &s) {
                   out += "while(";
                   appendExprId(out, s.cond);
                   out += ", ";
                   appendStmtId(out, s.body);
                   out += ')';
                 },
                 [&](const Ast::ReturnStmt &s) { appendApplication(out, "return", s.value); },
                 [&](const Ast::BlockStmt &s) {
                   out += "block([";
                   appendList(out, ", ", s.stmts, appendStmtId);
                   out += "])";
                 },
                 [&](const Ast::GotoStmt &s) {
                   out += "goto(";
                   appendStmtId(out, s.target);
                   out += ')';
                 },
                 [&](const Ast::SkipStmt &) { out += "skip"; }},
      kind);
}

// entry(sN), or entry() when there is none.
void appendEntry(std::string &out, const Ast::Stmt *entry) {
  out += "entry(";
  if (entry) appendStmtId(out, entry);
  out += ')';
}

} // namespace

// Functions are also held as variables, and those are left out of the globals list; they appear in
// the functions list by their fN ids.
void appendProgClause(std::string &clause, const Ast::Module &module) {
  clause += "prog(globals([";
  bool first = true;
  for (const Ast::Var &var : module.vars.oldestFirst()) {
    if (!var.isGlobal || var.isFunction) continue;
    // The separator depends on what has been printed, not on the position in the list, because
    // skipped variables must leave no stray comma: global v3, function v4 and global v7 give [v3,
    // v7].
    if (!first) clause += ", ";
    first = false;
    appendVarId(clause, &var);
  }
  clause += "]), functions([";
  appendList(clause, ", ", module.funs.oldestFirst(),
             [](std::string &text, const Ast::Fun &fun) { appendFunId(text, &fun); });
  clause += "]), ";
  appendEntry(clause, module.entry);
  clause += ").\n";
}

namespace {

// Text is gathered into pieces this large before it is written: one write
// per clause costs more than making the clause.
constexpr std::size_t writeSize = std::size_t{1} << 16;

// Writes the clauses of one record list in the list's own iteration order, not through
// oldestFirst() as the prog clause does.
template <class Record, class Append>
void printGroup(std::FILE *out, const Ast::RecordList<Record> &records, Append append) {
  std::string text;
  // The margin beyond writeSize leaves room for the clause that crosses the limit, so the string
  // seldom has to grow; a longer clause still fits by reallocating.
  text.reserve(writeSize + 4096);
  for (const Record &record : records) {
    append(text, record);
    // Tested only after a whole clause is appended, so no clause is split between two pieces.
    // Clearing keeps the reserved storage for the next piece.
    if (text.size() >= writeSize) {
      writeText(out, text);
      text.clear();
    }
  }
  // Writes the rest below the limit; for an empty list this is a write of zero bytes.
  writeText(out, text);
}

} // namespace

// Gives the id exactly as the clauses spell it, so 7 becomes f7 and text built elsewhere matches
// the facts. The three functions below do the same for the other kinds.
std::string string_of_fun_id(int id) {
  std::string text;
  appendId(text, 'f', id);
  return text;
}

std::string string_of_var_id(int id) {
  std::string text;
  appendId(text, 'v', id);
  return text;
}

std::string string_of_stmt_id(int id) {
  std::string text;
  appendId(text, 's', id);
  return text;
}

std::string string_of_expr_id(int id) {
  std::string text;
  appendId(text, 'e', id);
  return text;
}

std::string offsetToString(const Ast::Offset &offset) {
  std::string text;
  appendOffset(text, offset);
  return text;
}

// Variables appear by id only, and their names come from the var clauses. A function with two
// formals and no locals gives func(f1, main, formals([v2,v3]), locals([]), entry(s9)).
void appendFunClause(std::string &clause, const Ast::Fun &fun) {
  clause += "func(";
  appendFunId(clause, &fun);
  clause += ", ";
  Ast::appendAtom(clause, fun.name);
  clause += ", formals([";
  appendList(clause, ",", fun.formals, appendVarId);
  clause += "]), locals([";
  appendList(clause, ",", fun.locals, appendVarId);
  clause += "]), ";
  appendEntry(clause, fun.entry);
  clause += ").\n";
}

// Only the statement's own level is printed, with its parts as ids, as in stmt(s4, assign(e7,
// e9)). Nested statements need their own clauses, so depth causes no recursion here.
void appendStmtClause(std::string &clause, const Ast::Stmt &stmt) {
  clause += "stmt(";
  appendStmtId(clause, &stmt);
  clause += ", ";
  appendStmtKind(clause, stmt.kind);
  clause += ").\n";
}

void appendExprClause(std::string &clause, const Ast::Expr &expr) {
  clause += "expr(";
  appendExprId(clause, &expr);
  clause += ", ";
  appendExprKind(clause, expr.kind);
  clause += ").\n";
}

void appendVarClause(std::string &clause, const Ast::Var &var) {
  clause += "var(";
  appendVarId(clause, &var);
  clause += ", ";
  Ast::appendAtom(clause, var.name);
  clause += ").\n";
}

namespace {

// Takes the append function as a plain pointer, so one body serves the four record kinds. The
// shared buffer is filled and written before returning, which leaves it free for the next call.
template <class Record>
void printOne(std::FILE *out, const Record &record, void (*append)(std::string &, const Record &)) {
  std::string &clause = clauseBuffer();
  append(clause, record);
  writeText(out, clause);
}

} // namespace

void print_fun(std::FILE *out, const Ast::Fun &fun) {
  printOne(out, fun, appendFunClause);
}
void print_stmt(std::FILE *out, const Ast::Stmt &stmt) {
  printOne(out, stmt, appendStmtClause);
}
void print_expr(std::FILE *out, const Ast::Expr &expr) {
  printOne(out, expr, appendExprClause);
}
void print_var(std::FILE *out, const Ast::Var &var) {
  printOne(out, var, appendVarClause);
}

void writeFunClauses(std::FILE *out, const Ast::Module &module) {
  printGroup(out, module.funs, appendFunClause);
}

void dumpModule(std::FILE *out, const Ast::Module &module) {
  // This reference is to the shared buffer and is written out at once; the groups below use their
  // own string and do not disturb it.
  std::string &prog = clauseBuffer();
  appendProgClause(prog, module);
  writeText(out, prog);
  std::fputc('\n', out);
  writeFunClauses(out, module);
  std::fputc('\n', out);
  printGroup(out, module.stmts, appendStmtClause);
  std::fputc('\n', out);
  printGroup(out, module.exprs, appendExprClause);
  std::fputc('\n', out);
  printGroup(out, module.vars, appendVarClause);
}

} // namespace PrintAst
