#pragma once

// The translator's shared state and helpers: the current Module and function,
// the name tables, the memo tables, the statements under way, placing of
// records, the verbose trace and the reports of the giving-up protocol.

#include "cil/equality.h"
#include "cil/errormsg.h"
#include "translate/cil_to_ast.h"
#include "translate/memo_table.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace CilToAst {

// A failure that carries a message; printed as Failure("<message>").
struct Failure : std::exception {
  explicit Failure(const std::string &message) : printed_("Failure(\"" + message + "\")") {}
  const char *what() const noexcept override { return printed_.c_str(); }

private:
  std::string printed_;
};

// Hashes that agree for nodes equal by value. Expressions and lvalues never
// change, so their hash covers the whole node and is cached per node (each
// node is hashed once: deep nesting does not pile up collisions).
// Statements change in place, so theirs looks at a bounded part only.
std::size_t expValueHash(const cil::Exp *e);
std::size_t lvalValueHash(const cil::Lval *lv);
std::size_t stmtValueHash(const cil::Stmt *s);

struct ExpValueHash {
  std::size_t operator()(const cil::Exp *e) const { return expValueHash(e); }
};
struct LvalValueHash {
  std::size_t operator()(const cil::Lval *lv) const { return lvalValueHash(lv); }
};
struct StmtValueHash {
  std::size_t operator()(const cil::Stmt *s) const { return stmtValueHash(s); }
};

struct TranslationState {
  Ast::Module *currentModule;
  cil::Fundec *currentFunction;
  std::unordered_map<std::string, const Ast::Var *> globalVars;
  std::unordered_map<std::string, const Ast::Var *> localVars;
  // The fact names given to locals in this module and their owners: two
  // variables never share one. The next suffix to try for each name.
  std::unordered_map<std::string, const cil::Varinfo *> localFactNames;
  std::unordered_map<std::string, long long> localNameSuffixes;
  MemoTable<const cil::Stmt *, const Ast::Stmt *, StmtValueHash, cil::StmtEq> stmtMemo{8179};
  MemoTable<const cil::Exp *, const Ast::Expr *, ExpValueHash, cil::ExpEq> exprMemo{8179};
  MemoTable<const cil::Lval *, const Ast::Expr *, LvalValueHash, cil::LvalEq> lvalMemo{8179};
  // Statements whose translation has begun and not ended: asking for one
  // again means a goto to an enclosing statement or a cycle of gotos.
  std::unordered_set<const cil::Stmt *> stmtsUnderWay;
  // Landings: a statement that encloses a goto to itself cannot be that
  // goto's target (records never change once made), so the goto jumps to a
  // SkipStmt that the statement's block places directly before it. Made by
  // the first such goto, under the CIL statement while it is under way, and
  // then kept under the statement's Stmt.
  std::unordered_map<const cil::Stmt *, const Ast::Stmt *> landingsUnderWay;
  std::unordered_map<const Ast::Stmt *, const Ast::Stmt *> landings;
  // Targets whose translation a goto started and that are under way. A
  // statement that encloses one of them would ask for it again through its
  // blocks, so a goto to that statement lands before it too; to tell, the
  // statements of the function get pre-order spans (first, last), made when
  // first needed.
  std::vector<const cil::Stmt *> gotoTargetsUnderWay;
  std::unordered_map<const cil::Stmt *, std::pair<int, int>> stmtSpans;
  const cil::Fundec *spansOf = nullptr;
  // Set while a body that compactBody has compacted is translated: its
  // statements then do not change (compacting a block again changes
  // nothing, so it is not done), and a statement's hash at its lookup serves
  // for its binding.
  bool statementsSettled = false;
  // Cached whole-node hashes of expressions and lvalues (see expValueHash).
  NodeHashCache nodeHashes;
  // Nodes the translator builds itself (loop conditions, loop bodies); they
  // are memo keys, so they live as long as the tables.
  std::unique_ptr<cil::Arena> scratch = std::make_unique<cil::Arena>();
  // Where prepareCFG makes its nodes: the arena of the file being translated.
  cil::Arena *fileArena = nullptr;
  // Told where each record comes from, while doFile translates for the
  // detail file.
  DetailRecorder *detail = nullptr;

  TranslationState();
};

// The one translation state; asked for at nearly every node, so reached
// without the guard of a function's static.
extern TranslationState theTranslationState;
inline TranslationState &state() {
  return theTranslationState;
}

inline DetailRecorder *detail() {
  return state().detail;
}

// Placing of records: each is put on its list of the current Module at once.
const Ast::Expr *placeExpr(Ast::ExprKind kind);
const Ast::Stmt *placeStmt(Ast::StmtKind kind);

// The CIL name of the current function, for reports.
const std::string &currentFunctionName();

// The printed form of the failure being handled (call inside a catch block).
std::string currentFailureName();

// Verbose trace: messages go to the log only when the verbose flag is on, so
// callers test `tracing()` before formatting.
inline bool tracing() {
  return Errormsg::verboseFlag;
}
void trace(const std::string &message);

} // namespace CilToAst
