// Instructions, statements and blocks: transBlock, transStmt, transInstr,
// skipEmpty, the recognition of loop conditions and gotos.

#include "translate/cil_to_ast.h"

#include "cil/cil.h"
#include "printer/printer.h"
#include "translate/detail_recorder.h"

namespace CilToAst {

namespace {

const char *const kUnpreparedMessage =
    "transStmt: cannot be called on functions with break, continue or switch statements, Use "
    "prepareCFG first to remove them.";

[[gnu::noinline]] void traceStmt(const cil::Stmt *s) {
  trace("transStmt (" + cil::d_stmt(s) + ") \n");
}

[[gnu::noinline]] void traceFoundStmt(const cil::Stmt *s) {
  trace("Found translated stmt (" + cil::d_stmt(s) + ")\n");
}

[[gnu::noinline, noreturn]] void reportStmtFailure(const std::string &function) {
  Errormsg::bug("transStmt (" + currentFailureName() + ") in " + function + "\n");
}

[[gnu::noinline, noreturn]] void reportInstrFailure(const cil::Instr *i,
                                                    const std::string &function) {
  Errormsg::bug("transInstr (" + currentFailureName() + "):" + cil::d_instr(i) + " (in " +
                function + ")\n");
}

// A statement asked for while its own translation is under way, other than
// as the target of a goto (which lands before it instead): translating it
// again would never end.
[[gnu::noinline, noreturn]] void reportStmtIntoTranslation(const cil::Stmt *s) {
  std::string target = "a statement";
  if (!s->labels.empty() && s->labels.front().kind == cil::Label::Named)
    target = "label " + s->labels.front().name;
  cil::unimp("transStmt: " + target + " asked for while its translation is under way\n");
}

bool startsWithGoto(std::span<cil::Stmt *const> stmts) {
  return !stmts.empty() && stmts.front()->kind == cil::Stmt::Goto;
}

} // namespace

// Marks a statement as under way for the extent of its translation.
class Translator::UnderWay {
public:
  UnderWay(Translator &t, const cil::Stmt *s) : t_(t), s_(s) { t_.stmtsUnderWay_.insert(s); }
  ~UnderWay() { t_.stmtsUnderWay_.erase(s_); }
  UnderWay(const UnderWay &) = delete;
  UnderWay &operator=(const UnderWay &) = delete;

private:
  Translator &t_;
  const cil::Stmt *s_;
};

// Pre-order spans of the current function's statements: s encloses u when
// first(s) < first(u) <= last(s).
void Translator::numberStatements() {
  stmtSpans_.clear();
  spansOf_ = currentFunction_;
  struct Item {
    const cil::Stmt *s;
    bool closing;
  };
  std::vector<Item> todo;
  auto pushBlock = [&](const cil::Block *b) {
    if (!b) return;
    for (auto it = b->bstmts.rbegin(); it != b->bstmts.rend(); ++it)
      todo.push_back({*it, false});
  };
  int next = 0;
  pushBlock(currentFunction_->sbody);
  while (!todo.empty()) {
    Item item = todo.back();
    todo.pop_back();
    if (item.closing) {
      stmtSpans_[item.s].second = next - 1;
      continue;
    }
    stmtSpans_[item.s] = {next++, 0};
    todo.push_back({item.s, true});
    pushBlock(item.s->elseBlock);
    pushBlock(item.s->body);
  }
}

// Whether t encloses a target whose translation a goto started and that is
// still under way.
bool Translator::enclosesAGotoTargetUnderWay(const cil::Stmt *t) {
  if (gotoTargetsUnderWay_.empty()) return false;
  if (spansOf_ != currentFunction_) numberStatements();
  auto outer = stmtSpans_.find(t);
  if (outer == stmtSpans_.end()) return false;
  for (const cil::Stmt *u : gotoTargetsUnderWay_) {
    auto inner = stmtSpans_.find(u);
    if (inner != stmtSpans_.end() && outer->second.first < inner->second.first &&
        inner->second.first <= outer->second.second)
      return true;
  }
  return false;
}

// Marks a target whose translation a goto starts, for the extent of it.
class Translator::GotoTargetUnderWay {
public:
  GotoTargetUnderWay(Translator &t, const cil::Stmt *s) : t_(t) {
    t_.gotoTargetsUnderWay_.push_back(s);
  }
  ~GotoTargetUnderWay() { t_.gotoTargetsUnderWay_.pop_back(); }
  GotoTargetUnderWay(const GotoTargetUnderWay &) = delete;
  GotoTargetUnderWay &operator=(const GotoTargetUnderWay &) = delete;

private:
  Translator &t_;
};

// The Stmt that a goto to t refers to. A target whose translation is under
// way encloses the goto (or gotos form a cycle through it): the goto gets the
// target's landing, made here the first time. So does a target that encloses
// a statement under way, which its blocks would ask for again (a goto from
// outside into it, and from there back to it): it is translated later, by its
// block. A target that has a landing is reached through it by every goto, from
// inside it or from elsewhere.
const Ast::Stmt *Translator::gotoTarget(cil::Stmt *t) {
  const std::size_t hash = hashes_.stmt(t);
  if (!stmtMemo_.find(t, hash)) {
    auto pending = landingsUnderWay_.find(t);
    if (pending != landingsUnderWay_.end()) return pending->second;
    if (stmtsUnderWay_.contains(t) || enclosesAGotoTargetUnderWay(t)) {
      const Ast::Stmt *landing = placeStmt(Ast::SkipStmt{});
      landingsUnderWay_.emplace(t, landing);
      return landing;
    }
  }
  GotoTargetUnderWay underWay(*this, t);
  const Ast::Stmt *target = transStmt(t, hash);
  if (landings_.empty()) return target;
  auto landing = landings_.find(target);
  return landing == landings_.end() ? target : landing->second;
}

const Ast::Stmt *Translator::transLoop(const cil::Stmt *s) {
  cil::Block &b = *s->body;
  std::span<cil::Stmt *const> l = skipEmpty(b.bstmts);
  const cil::Exp *cond = nullptr;
  if (!l.empty() && l.front()->labels.empty() && l.front()->kind == cil::Stmt::If) {
    const cil::Stmt *h = l.front();
    std::span<cil::Stmt *const> t = skipEmpty(h->body->bstmts);
    std::span<cil::Stmt *const> e = skipEmpty(h->elseBlock->bstmts);
    if (startsWithGoto(t) && e.empty())
      cond = cil::mkUnOp(*scratch_, cil::UnOp::LNot, h->exp, cil::intType());
    else if (t.empty() && startsWithGoto(e))
      cond = h->exp;
  }
  if (cond) {
    // The body is what follows the head; the head's goto is the loop's exit.
    cil::Block *rest = cil::mkBlock(*scratch_, {l.begin() + 1, l.end()});
    rest->battrs = b.battrs;
    const Ast::Stmt *body = transBlock(*rest);
    const Ast::Expr *condition = transExp(cond);
    return placeStmt(Ast::WhileStmt{condition, body});
  }
  const Ast::Stmt *body = transBlock(b);
  const Ast::Expr *condition = transExp(cil::one());
  return placeStmt(Ast::WhileStmt{condition, body});
}

// The record of a statement not translated yet, by kind (transStmt looks in
// the memo first and stores the result).
const Ast::Stmt *Translator::buildStmt(cil::Stmt *s) {
  switch (s->kind) {
  case cil::Stmt::Instr: {
    if (s->instrs.size() == 1) return transInstr(s->instrs.front());
    if (s->instrs.empty()) return placeStmt(Ast::SkipStmt{});
    std::vector<const Ast::Stmt *> stmts;
    stmts.reserve(s->instrs.size());
    for (const cil::Instr *i : s->instrs)
      stmts.push_back(transInstr(i));
    return placeStmt(Ast::BlockStmt{std::move(stmts)});
  }
  case cil::Stmt::Block:
    return transBlock(*s->body);
  case cil::Stmt::Return: {
    cil::currentLoc = s->loc;
    // A return without a value gets a VoidExpr of its own, remembered nowhere.
    const Ast::Expr *value = s->exp ? transExp(s->exp) : placeExpr(Ast::VoidExpr{});
    return placeStmt(Ast::ReturnStmt{value});
  }
  case cil::Stmt::Goto: {
    cil::currentLoc = s->loc;
    const Ast::Stmt *target = gotoTarget(s->target);
    return placeStmt(Ast::GotoStmt{target});
  }
  case cil::Stmt::If: {
    cil::currentLoc = s->loc;
    // The else branch before the then branch: its records take smaller ids.
    const Ast::Expr *cond = transExp(s->exp);
    const Ast::Stmt *elseStmt = transBlock(*s->elseBlock);
    const Ast::Stmt *thenStmt = transBlock(*s->body);
    return placeStmt(Ast::IfStmt{cond, thenStmt, elseStmt});
  }
  case cil::Stmt::Loop:
    cil::currentLoc = s->loc;
    return transLoop(s);
  case cil::Stmt::Break:
  case cil::Stmt::Continue:
  case cil::Stmt::Switch:
    break;
  }
  throw Failure(kUnpreparedMessage);
}

// `hash` is the statement's hash before its translation; a block of it
// that was not compacted yet changes it.
const Ast::Stmt *Translator::transStmt(cil::Stmt *s, std::size_t hash) {
  if (tracing()) traceStmt(s);
  if (const Ast::Stmt *found = stmtMemo_.find(s, hash)) {
    if (tracing()) traceFoundStmt(s);
    if (detail_) detail_->stmtPlace(found, s);
    return found;
  }
  try {
    if (stmtsUnderWay_.contains(s)) reportStmtIntoTranslation(s);
    UnderWay underWay(*this, s);
    const Ast::Stmt *result = buildStmt(s);
    // Gotos inside it asked for a landing: its block places it before it.
    if (!landingsUnderWay_.empty())
      if (auto landing = landingsUnderWay_.extract(s))
        landings_.try_emplace(result, landing.mapped());
    stmtMemo_.insert(s, result, statementsSettled_ ? hash : hashes_.stmt(s));
    if (detail_) detail_->stmtPlace(result, s);
    return result;
  } catch (...) {
    reportStmtFailure(currentFunctionName());
  }
}

const Ast::Stmt *Translator::transBlock(cil::Block &b) {
  // Written back, so that the program shows the compacted block and a second
  // translation of it does not join the same instructions twice. A settled
  // body is compacted already, and nothing writes its blocks.
  std::vector<cil::Stmt *> copy;
  if (!statementsSettled_) {
    b.bstmts = cil::compactStmts(b.bstmts);
    copy = b.bstmts;
  }
  const std::vector<cil::Stmt *> &ss = statementsSettled_ ? b.bstmts : copy;
  std::vector<const Ast::Stmt *> l;
  l.reserve(ss.size());
  for (cil::Stmt *s : ss) {
    const Ast::Stmt *stmt = transStmt(s);
    if (!landings_.empty())
      if (auto landing = landings_.find(stmt); landing != landings_.end())
        l.push_back(landing->second);
    l.push_back(stmt);
  }
  if (l.size() == 1) return l.front();
  if (l.empty()) return placeStmt(Ast::SkipStmt{});
  return placeStmt(Ast::BlockStmt{std::move(l)});
}

const Ast::Stmt *Translator::transStmt(cil::Stmt *s) {
  return transStmt(s, hashes_.stmt(s));
}

const Ast::Stmt *Translator::transInstr(const cil::Instr *i) {
  try {
    cil::currentLoc = i->loc;
    switch (i->kind) {
    case cil::Instr::Set: {
      const Ast::Expr *rhs = transExp(i->exp);
      const Ast::Expr *lhs = transLval(i->lval);
      const Ast::Stmt *assign = placeStmt(Ast::AssignStmt{lhs, rhs});
      if (detail_) detail_->instrPlace(assign, i);
      return assign;
    }
    case cil::Instr::Call: {
      const Ast::Expr *result = i->lval ? transLval(i->lval) : nullptr;
      const Ast::Expr *callee = transExp(i->exp);
      std::vector<const Ast::Expr *> args;
      args.reserve(i->args.size());
      for (const cil::Exp *arg : i->args)
        args.push_back(transExp(arg));
      const Ast::Stmt *call = placeStmt(Ast::CallStmt{result, callee, std::move(args)});
      if (detail_) detail_->instrPlace(call, i);
      return call;
    }
    case cil::Instr::Asm:
      break;
    }
    cil::unimp("transformation of Asm is unimplemented\n");
  } catch (...) {
    reportInstrFailure(i, currentFunctionName());
  }
}

std::span<cil::Stmt *const> skipEmpty(std::span<cil::Stmt *const> stmts) {
  std::size_t n = 0;
  while (n < stmts.size() && stmts[n]->kind == cil::Stmt::Instr && stmts[n]->instrs.empty())
    ++n;
  return stmts.subspan(n);
}

} // namespace CilToAst
