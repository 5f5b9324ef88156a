#pragma once

// The fact model: the small abstract syntax that one translated C program
// becomes, and that the writer (print_ast.h) prints as the fact file.
//
// Ownership: every record belongs to the Module on whose list it sits. The
// constructors (make_var, make_fun, make_expr, make_stmt) return a record by
// value with its id already taken; the caller places it at once with
// `module.exprs.append(make_expr(...))`, which moves the record into the
// module's storage and returns a pointer that stays valid as long as the
// Module. All references between records are such non-owning pointers.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <ranges>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Ast {

struct Var;
struct Fun;
struct Stmt;
struct Expr;

enum class BinaryOp : std::uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  Greater,
  Less,
  Equal,
  Geq,
  Leq,
  Neq,
  And,
  Or,
  BitAnd,
  BitOr,
  BitXor,
  LShift,
  RShift,
};

enum class UnaryOp : std::uint8_t { Neg, Not, BitNot };

// --- Constant ---------------------------------------------------------------

// `text` is held escaped already (see escapeString in escape.h).
struct StringConst {
  std::string text;
};
// 31-bit range: -1073741824 to 1073741823; the translator keeps it there.
struct IntConst {
  int value;
};
struct FloatConst {
  double value;
};
using Constant = std::variant<StringConst, IntConst, FloatConst>;

// --- Offset -----------------------------------------------------------------

struct FieldOffset {
  std::string fieldName;
};
struct IndexOffset {
  const Expr *index;
};
using Offset = std::variant<FieldOffset, IndexOffset>;

// --- ExprKind (the alternatives' order is the case order) -------------------

struct ConstExpr {
  Constant value;
};
struct BinaryExpr {
  BinaryOp op;
  const Expr *left;
  const Expr *right;
};
struct UnaryExpr {
  UnaryOp op;
  const Expr *operand;
};
struct VariableExpr {
  const Var *var;
  std::vector<Offset> offsets;
};
struct DerefExpr {
  const Expr *pointer;
  std::vector<Offset> offsets;
};
struct AddrOfExpr {
  const Expr *operand;
};
struct AllocExpr {
  const Expr *operand;
};
struct DeallocExpr {
  const Expr *operand;
};
struct VoidExpr {};
using ExprKind = std::variant<ConstExpr, BinaryExpr, UnaryExpr, VariableExpr, DerefExpr, AddrOfExpr,
                              AllocExpr, DeallocExpr, VoidExpr>;

// --- StmtKind (the alternatives' order is the case order) -------------------

struct AssignStmt {
  const Expr *lhs;
  const Expr *rhs;
};
// A null `result` means the returned value is dropped.
struct CallStmt {
  const Expr *result;
  const Expr *callee;
  std::vector<const Expr *> args;
};
struct IfStmt {
  const Expr *cond;
  const Stmt *thenStmt;
  const Stmt *elseStmt;
};
struct WhileStmt {
  const Expr *cond;
  const Stmt *body;
};
struct ReturnStmt {
  const Expr *value;
};
struct BlockStmt {
  std::vector<const Stmt *> stmts;
};
struct GotoStmt {
  const Stmt *target;
};
struct SkipStmt {};
using StmtKind = std::variant<AssignStmt, CallStmt, IfStmt, WhileStmt, ReturnStmt, BlockStmt,
                              GotoStmt, SkipStmt>;

// --- Records ----------------------------------------------------------------

struct Var {
  int id;
  std::string name;
  bool isGlobal;
  bool isFunction;
};

// `formals`, `locals` and `entry` are filled after construction; a null
// `entry` means the body is not set.
struct Fun {
  int id;
  std::string name;
  std::vector<const Var *> formals;
  std::vector<const Var *> locals;
  const Stmt *entry = nullptr;
};

struct Stmt {
  int id;
  StmtKind kind;
};

struct Expr {
  int id;
  ExprKind kind;
};

// Owning storage for one kind of record. Records are appended to a deque
// (constant time, stable addresses) and iteration runs backwards, so the list
// reads newest first as if each record had been pushed at the front.
template <class T> class RecordList {
public:
  RecordList() = default;
  RecordList(const RecordList &) = delete;
  RecordList &operator=(const RecordList &) = delete;
  RecordList(RecordList &&) = default;
  RecordList &operator=(RecordList &&) = default;

  // Takes the record over at the end and returns where it now lives.
  T *append(T &&record) { return &items_.emplace_back(std::move(record)); }

  // Newest first.
  auto begin() const { return items_.rbegin(); }
  auto end() const { return items_.rend(); }
  // Oldest first, i.e. by ascending id.
  auto oldestFirst() const { return std::ranges::subrange(items_.begin(), items_.end()); }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

private:
  std::deque<T> items_;
};

// One translated program. Movable (records keep their addresses) but not
// copyable; a null `entry` means the program has no entry-point function.
struct Module {
  int id;
  RecordList<Fun> funs;
  RecordList<Var> vars;
  RecordList<Stmt> stmts;
  RecordList<Expr> exprs;
  const Stmt *entry = nullptr;
};

// Process-wide id counters: each starts at 0 and is never reset; a
// constructor increments its counter and uses the new value as the id.
extern int module_counter;
extern int fun_counter;
extern int var_counter;
extern int stmt_counter;
extern int expr_counter;

Module make_module();
Var make_var(std::string name, bool isGlobal, bool isFunction);
Fun make_fun(std::string name);
Expr make_expr(ExprKind kind);
Stmt make_stmt(StmtKind kind);

// The shared empty module (id -1) used when no program was translated. It
// takes no number from module_counter.
Module &dummy_module();

} // namespace Ast
