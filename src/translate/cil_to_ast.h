#pragma once

// The translator: one program-model File becomes one fact-model Module.
//
// Every record made is placed at once on the current Module. Failures are
// C++ exceptions: transExp, transInstr and transStmt report the failure that
// passes through them and raise Errormsg::Error in turn; doGlobal gives up the
// global and goes on. The translation runs deep recursions over deep
// expressions and nested statements; the driver runs it on a big stack.
//
// The driver makes one Translator for the run; its tables (names, memos,
// goto landings) belong to the Module under way and are emptied when the next
// begins.

#include "cil/equality.h"
#include "cil/model.h"
#include "facts/ast.h"
#include "translate/memo_table.h"
#include "translate/state.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace CilToAst {

class DetailRecorder;

struct Translated {
  cil::File &file;
  Ast::Module &module;
};

class Translator {
public:
  Translator();
  Translator(const Translator &) = delete;
  Translator &operator=(const Translator &) = delete;

  // ---------------------------------------------------------- the file

  // Translates every global of `file`, then its init function. The Module
  // lives until the process ends; `file` is changed in place by prepareCFG
  // and the compaction of the translated bodies. `afterEachGlobal`, when
  // given, sees the Module after each global (the fact file's writer starts
  // on what is there). `recorder`, when given, is told where each record
  // comes from (for the detail file) and hears the reports made meanwhile.
  Translated doFile(cil::File &file,
                    const std::function<void(const Ast::Module &)> &afterEachGlobal = {},
                    DetailRecorder *recorder = nullptr);

  // Translates one global; a failure gives the global up (hadErrors is set)
  // and is not passed on.
  void doGlobal(cil::Global *g);

  const Ast::Var *transGlobal(cil::Varinfo *v, bool isDecl, const cil::Location &loc);
  Ast::Fun *transFun(cil::Fundec *d, const cil::Location &loc);

  // ---------------------------------------------------------- state

  // Starts a new Module, makes it current and empties the name and memo
  // tables (the first steps of doFile, for callers that translate parts of a
  // file).
  Ast::Module &beginModule();
  Ast::Module &currentModule() { return *currentModule_; }
  // The function whose body is being translated.
  void setCurrentFunction(cil::Fundec *d) { currentFunction_ = d; }

  // The only maker of Var records; binds the CIL name in the global or local
  // name table.
  const Ast::Var *transVarinfo(bool isGlobal, bool isFunction, const cil::Varinfo *v);

  // ---------------------------------------------------------- statements

  const Ast::Stmt *transBlock(cil::Block &b);
  const Ast::Stmt *transStmt(cil::Stmt *s);
  const Ast::Stmt *transInstr(const cil::Instr *i);

  // ---------------------------------------------------------- expressions

  const Ast::Expr *transExp(const cil::Exp *e);
  const Ast::Expr *transLval(const cil::Lval *lv);
  std::vector<Ast::Offset> transOffset(const cil::Offset *o);

private:
  class UnderWay;
  class GotoTargetUnderWay;
  class StatementsSettled;
  class LocalScope;
  class RecorderInPlace;

  // Placing of records: each is put on its list of the current Module at once.
  const Ast::Expr *placeExpr(Ast::ExprKind kind) {
    return currentModule_->exprs.append(Ast::make_expr(std::move(kind)));
  }
  const Ast::Stmt *placeStmt(Ast::StmtKind kind) {
    return currentModule_->stmts.append(Ast::make_stmt(std::move(kind)));
  }
  // The CIL name of the current function, for reports.
  const std::string &currentFunctionName() const { return currentFunction_->svar->vname; }
  std::string varName(bool isGlobal, const cil::Varinfo *v) const;
  std::string uniqueLocalName(std::string name, const cil::Varinfo *v);

  const Ast::Expr *intConstExpr(long long value);
  const Ast::Expr *buildExpr(const cil::Exp *e, const cil::Exp *x);

  const Ast::Stmt *transStmt(cil::Stmt *s, std::size_t hash);
  const Ast::Stmt *buildStmt(cil::Stmt *s);
  const Ast::Stmt *transLoop(const cil::Stmt *s);
  const Ast::Stmt *gotoTarget(cil::Stmt *t);
  void numberStatements();
  bool enclosesAGotoTargetUnderWay(const cil::Stmt *t);

  Ast::Module *currentModule_;
  cil::Fundec *currentFunction_;
  std::unordered_map<std::string, const Ast::Var *> globalVars_;
  std::unordered_map<std::string, const Ast::Var *> localVars_;
  // The fact names given to locals in this module and their owners: two
  // variables never share one. The next suffix to try for each name.
  std::unordered_map<std::string, const cil::Varinfo *> localFactNames_;
  std::unordered_map<std::string, long long> localNameSuffixes_;
  MemoTable<const cil::Stmt *, const Ast::Stmt *, cil::StmtEq> stmtMemo_{8179};
  MemoTable<const cil::Exp *, const Ast::Expr *, cil::ExpEq> exprMemo_{8179};
  MemoTable<const cil::Lval *, const Ast::Expr *, cil::LvalEq> lvalMemo_{8179};
  // Statements whose translation has begun and not ended: asking for one
  // again means a goto to an enclosing statement or a cycle of gotos.
  std::unordered_set<const cil::Stmt *> stmtsUnderWay_;
  // Landings: a statement that encloses a goto to itself cannot be that
  // goto's target (records never change once made), so the goto jumps to a
  // SkipStmt that the statement's block places directly before it. Made by
  // the first such goto, under the CIL statement while it is under way, and
  // then kept under the statement's Stmt.
  std::unordered_map<const cil::Stmt *, const Ast::Stmt *> landingsUnderWay_;
  std::unordered_map<const Ast::Stmt *, const Ast::Stmt *> landings_;
  // Targets whose translation a goto started and that are under way. A
  // statement that encloses one of them would ask for it again through its
  // blocks, so a goto to that statement lands before it too; to tell, the
  // statements of the function get pre-order spans (first, last), made when
  // first needed.
  std::vector<const cil::Stmt *> gotoTargetsUnderWay_;
  std::unordered_map<const cil::Stmt *, std::pair<int, int>> stmtSpans_;
  const cil::Fundec *spansOf_ = nullptr;
  // Set while a body that compactBody has compacted is translated: its
  // statements then do not change (compacting a block again changes
  // nothing, so it is not done), and a statement's hash at its lookup serves
  // for its binding.
  bool statementsSettled_ = false;
  // Cached whole-node hashes of expressions and lvalues.
  ValueHashes hashes_;
  // Nodes the translator builds itself (loop conditions, loop bodies); they
  // are memo keys, so they live as long as the tables.
  std::unique_ptr<cil::Arena> scratch_ = std::make_unique<cil::Arena>();
  // Where prepareCFG makes its nodes: the arena of the file being translated.
  cil::Arena *fileArena_ = nullptr;
  // Told where each record comes from, while doFile translates for the
  // detail file.
  DetailRecorder *detail_ = nullptr;
};

// ------------------------------------------------------------ pure parts

// The list without its leading statements that are empty instruction lists.
std::span<cil::Stmt *const> skipEmpty(std::span<cil::Stmt *const> stmts);

Ast::Constant transConstant(const cil::Constant &c);
const cil::Exp *dropCasts(const cil::Exp *e);
Ast::UnaryOp tr_un_op(cil::UnOp op);
Ast::BinaryOp tr_bin_op(cil::BinOp op);

// Sizes and alignments in bytes, by the front end's machine model; a type
// without size or alignment raises cil::SizeOfError.
int cal_type_size(const cil::Type *t);
int cal_expr_size(const cil::Exp *e);
int cal_type_align(const cil::Type *t);
int cal_expr_align(const cil::Exp *e);

// A 64-bit integer brought into the fact model's 31 bits: the low 31 bits,
// read as a signed number.
int narrowTo31Bits(long long v);

} // namespace CilToAst
