// Instructions, statements and blocks: transBlock, transStmt, transInstr,
// skipEmpty, the recognition of loop conditions and gotos.

#include "translate/state.h"

#include "cil/cil.h"
#include "printer/printer.h"
#include "translate/detail_recorder.h"

namespace CilToAst {

namespace {

const Ast::Stmt *transStmt(cil::Stmt *s, std::size_t hash);

const char *const kUnpreparedMessage =
    "transStmt: cannot be called on functions with break, continue or switch statements, Use "
    "prepareCFG first to remove them.";

[[gnu::noinline]] void traceStmt(const cil::Stmt *s) {
  trace("transStmt (" + cil::d_stmt(s) + ") \n");
}

[[gnu::noinline]] void traceFoundStmt(const cil::Stmt *s) {
  trace("Found translated stmt (" + cil::d_stmt(s) + ")\n");
}

[[gnu::noinline, noreturn]] void reportStmtFailure() {
  Errormsg::bug("transStmt (" + currentFailureName() + ") in " + currentFunctionName() + "\n");
}

[[gnu::noinline, noreturn]] void reportInstrFailure(const cil::Instr *i) {
  Errormsg::bug("transInstr (" + currentFailureName() + "):" + cil::d_instr(i) + " (in " +
                currentFunctionName() + ")\n");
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

// Marks a statement as under way for the extent of its translation.
class UnderWay {
public:
  explicit UnderWay(const cil::Stmt *s) : s_(s) { state().stmtsUnderWay.insert(s); }
  ~UnderWay() { state().stmtsUnderWay.erase(s_); }
  UnderWay(const UnderWay &) = delete;
  UnderWay &operator=(const UnderWay &) = delete;

private:
  const cil::Stmt *s_;
};

// Pre-order spans of the current function's statements: s encloses u when
// first(s) < first(u) <= last(s).
void numberStatements(TranslationState &st) {
  st.stmtSpans.clear();
  st.spansOf = st.currentFunction;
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
  pushBlock(st.currentFunction->sbody);
  while (!todo.empty()) {
    Item item = todo.back();
    todo.pop_back();
    if (item.closing) {
      st.stmtSpans[item.s].second = next - 1;
      continue;
    }
    st.stmtSpans[item.s] = {next++, 0};
    todo.push_back({item.s, true});
    pushBlock(item.s->elseBlock);
    pushBlock(item.s->body);
  }
}

// Whether t encloses a target whose translation a goto started and that is
// still under way.
bool enclosesAGotoTargetUnderWay(TranslationState &st, const cil::Stmt *t) {
  if (st.gotoTargetsUnderWay.empty()) return false;
  if (st.spansOf != st.currentFunction) numberStatements(st);
  auto outer = st.stmtSpans.find(t);
  if (outer == st.stmtSpans.end()) return false;
  for (const cil::Stmt *u : st.gotoTargetsUnderWay) {
    auto inner = st.stmtSpans.find(u);
    if (inner != st.stmtSpans.end() && outer->second.first < inner->second.first &&
        inner->second.first <= outer->second.second)
      return true;
  }
  return false;
}

// Marks a target whose translation a goto starts, for the extent of it.
class GotoTargetUnderWay {
public:
  explicit GotoTargetUnderWay(const cil::Stmt *s) { state().gotoTargetsUnderWay.push_back(s); }
  ~GotoTargetUnderWay() { state().gotoTargetsUnderWay.pop_back(); }
  GotoTargetUnderWay(const GotoTargetUnderWay &) = delete;
  GotoTargetUnderWay &operator=(const GotoTargetUnderWay &) = delete;
};

// The Stmt that a goto to t refers to. A target whose translation is under
// way encloses the goto (or gotos form a cycle through it): the goto gets the
// target's landing, made here the first time. So does a target that encloses
// a statement under way, which its blocks would ask for again (a goto from
// outside into it, and from there back to it): it is translated later, by its
// block. A target that has a landing is reached through it by every goto, from
// inside it or from elsewhere.
const Ast::Stmt *gotoTarget(cil::Stmt *t) {
  TranslationState &st = state();
  const std::size_t hash = stmtValueHash(t);
  if (!st.stmtMemo.find(t, hash)) {
    auto pending = st.landingsUnderWay.find(t);
    if (pending != st.landingsUnderWay.end()) return pending->second;
    if (st.stmtsUnderWay.contains(t) || enclosesAGotoTargetUnderWay(st, t)) {
      const Ast::Stmt *landing = placeStmt(Ast::SkipStmt{});
      st.landingsUnderWay.emplace(t, landing);
      return landing;
    }
  }
  GotoTargetUnderWay underWay(t);
  const Ast::Stmt *target = transStmt(t, hash);
  if (st.landings.empty()) return target;
  auto landing = st.landings.find(target);
  return landing == st.landings.end() ? target : landing->second;
}

bool startsWithGoto(std::span<cil::Stmt *const> stmts) {
  return !stmts.empty() && stmts.front()->kind == cil::Stmt::Goto;
}

const Ast::Stmt *transLoop(const cil::Stmt *s) {
  cil::Block &b = *s->body;
  std::span<cil::Stmt *const> l = skipEmpty(b.bstmts);
  const cil::Exp *cond = nullptr;
  if (!l.empty() && l.front()->labels.empty() && l.front()->kind == cil::Stmt::If) {
    const cil::Stmt *h = l.front();
    std::span<cil::Stmt *const> t = skipEmpty(h->body->bstmts);
    std::span<cil::Stmt *const> e = skipEmpty(h->elseBlock->bstmts);
    if (startsWithGoto(t) && e.empty())
      cond = cil::mkUnOp(*state().scratch, cil::UnOp::LNot, h->exp, cil::intType());
    else if (t.empty() && startsWithGoto(e))
      cond = h->exp;
  }
  if (cond) {
    // The body is what follows the head; the head's goto is the loop's exit.
    cil::Block *rest = cil::mkBlock(*state().scratch, {l.begin() + 1, l.end()});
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
const Ast::Stmt *buildStmt(cil::Stmt *s) {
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
const Ast::Stmt *transStmt(cil::Stmt *s, std::size_t hash) {
  TranslationState &st = state();
  if (tracing()) traceStmt(s);
  if (const Ast::Stmt *found = st.stmtMemo.find(s, hash)) {
    if (tracing()) traceFoundStmt(s);
    if (DetailRecorder *rec = detail()) rec->stmtPlace(found, s);
    return found;
  }
  try {
    if (st.stmtsUnderWay.contains(s)) reportStmtIntoTranslation(s);
    UnderWay underWay(s);
    const Ast::Stmt *result = buildStmt(s);
    // Gotos inside it asked for a landing: its block places it before it.
    if (!st.landingsUnderWay.empty())
      if (auto landing = st.landingsUnderWay.extract(s))
        st.landings.try_emplace(result, landing.mapped());
    st.stmtMemo.insert(s, result, st.statementsSettled ? hash : stmtValueHash(s));
    if (DetailRecorder *rec = detail()) rec->stmtPlace(result, s);
    return result;
  } catch (...) {
    reportStmtFailure();
  }
}

} // namespace

const Ast::Stmt *transBlock(cil::Block &b) {
  const TranslationState &st = state();
  // Written back, so that the program shows the compacted block and a second
  // translation of it does not join the same instructions twice. A settled
  // body is compacted already, and nothing writes its blocks.
  std::vector<cil::Stmt *> copy;
  if (!st.statementsSettled) {
    b.bstmts = cil::compactStmts(b.bstmts);
    copy = b.bstmts;
  }
  const std::vector<cil::Stmt *> &ss = st.statementsSettled ? b.bstmts : copy;
  std::vector<const Ast::Stmt *> l;
  l.reserve(ss.size());
  for (cil::Stmt *s : ss) {
    const Ast::Stmt *stmt = transStmt(s);
    if (!st.landings.empty())
      if (auto landing = st.landings.find(stmt); landing != st.landings.end())
        l.push_back(landing->second);
    l.push_back(stmt);
  }
  if (l.size() == 1) return l.front();
  if (l.empty()) return placeStmt(Ast::SkipStmt{});
  return placeStmt(Ast::BlockStmt{std::move(l)});
}

const Ast::Stmt *transStmt(cil::Stmt *s) {
  return transStmt(s, stmtValueHash(s));
}

const Ast::Stmt *transInstr(const cil::Instr *i) {
  try {
    cil::currentLoc = i->loc;
    switch (i->kind) {
    case cil::Instr::Set: {
      const Ast::Expr *rhs = transExp(i->exp);
      const Ast::Expr *lhs = transLval(i->lval);
      const Ast::Stmt *assign = placeStmt(Ast::AssignStmt{lhs, rhs});
      if (DetailRecorder *rec = detail()) rec->instrPlace(assign, i);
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
      if (DetailRecorder *rec = detail()) rec->instrPlace(call, i);
      return call;
    }
    case cil::Instr::Asm:
      break;
    }
    cil::unimp("transformation of Asm is unimplemented\n");
  } catch (...) {
    reportInstrFailure(i);
  }
}

std::span<cil::Stmt *const> skipEmpty(std::span<cil::Stmt *const> stmts) {
  std::size_t n = 0;
  while (n < stmts.size() && stmts[n]->kind == cil::Stmt::Instr && stmts[n]->instrs.empty())
    ++n;
  return stmts.subspan(n);
}

} // namespace CilToAst
