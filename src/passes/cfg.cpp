/*
 * Rewrites a function body in place until jumps are left as gotos to labelled statements. One
 * recursive walk does it: block hands each statement to stmt, and the Targets passed down say
 * where a break or continue inside must go. A switch or loop first makes new empty statements to
 * jump to, then visits its own body with those as targets. Statements keep their address
 * throughout, because gotos elsewhere in the body point at them.
 */
#include "passes/cfg.h"

#include "cil/cil.h"
#include "printer/printer.h"

#include <algorithm>
#include <string>

namespace cil {

int cfgSwitchCount = -1;
int cfgCaseLabelCount = -1;

namespace {

class CfgPreparer {
public:
  explicit CfgPreparer(Arena &arena) : arena_(arena) {}

  // Jump targets of the innermost enclosing loop or switch; null outside.
  struct Targets {
    Stmt *breakTo = nullptr;
    Stmt *continueTo = nullptr;
    int switchNumber = -1; // names case labels after the innermost switch
  };

  void block(Block *b, const Targets &t) {
    try {
      for (Stmt *s : b->bstmts)
        stmt(s, t);
    } catch (...) {
      // Show where the stray break or continue sits, block by block.
      for (Stmt *s : b->bstmts)
        warn("prepareCFG: " + d_stmt(s) + "\n");
      // Rethrown so that each enclosing block prints its statements too, innermost first.
      // Statements already visited are shown in their rewritten form.
      throw;
    }
  }

private:
  Arena &arena_;

  Label cilLabel(std::string name, Location loc) {
    Label l;
    l.kind = Label::Named;
    l.name = std::move(name);
    l.fromSource = false;
    l.loc = loc;
    return l;
  }

  Stmt *labelledEmpty(std::string name, Location loc) {
    Stmt *s = mkEmptyStmt(arena_);
    s->labels.push_back(cilLabel(std::move(name), loc));
    return s;
  }

  Stmt *gotoStmt(Stmt *target, Location loc) {
    Stmt *g = mkStmt(arena_, Stmt::Goto);
    g->target = target;
    g->loc = loc;
    return g;
  }

  // Touches neither labels nor location, so a goto aimed at the old break or continue still finds
  // its label.
  static void becomeGoto(Stmt *s, Stmt *target) {
    s->kind = Stmt::Goto;
    s->target = target;
  }

  // Replaces the statement's kind by the kind of `from`, keeping its labels.
  static void takeKind(Stmt *s, const Stmt *from) {
    s->kind = from->kind;
    s->instrs = from->instrs;
    s->exp = from->exp;
    s->target = from->target;
    s->body = from->body;
    s->elseBlock = from->elseBlock;
    s->cases = from->cases;
    s->loc = from->loc;
  }

  // The value 5 gives "5" and -3 gives "neg_3". The negation is done in unsigned arithmetic
  // because the smallest long long has no positive counterpart. A value that is not constant takes
  // the next number instead, as in "exp_0".
  static std::string caseSuffix(const Exp *e) {
    if (auto value = isInteger(e)) {
      if (*value < 0)
        return "neg_" + std::to_string(0ULL - static_cast<unsigned long long>(*value));
      return std::to_string(*value);
    }
    return "exp_" + std::to_string(++cfgCaseLabelCount);
  }

  void renameLabels(Stmt *s, int switchNumber) {
    for (Label &l : s->labels) {
      std::string prefix = "switch_" + std::to_string(switchNumber) + "_";
      if (l.kind == Label::Case)
        l = cilLabel(prefix + caseSuffix(l.exp), l.loc);
      else if (l.kind == Label::Default)
        l = cilLabel(prefix + "default", l.loc);
    }
  }

  void stmt(Stmt *s, const Targets &t) {
    // Done before the kind is looked at, with the number of the enclosing switch: a nested switch
    // that itself carries a case label is named after the outer one.
    if (!s->labels.empty()) renameLabels(s, t.switchNumber);
    switch (s->kind) {
    case Stmt::Instr:
    case Stmt::Return:
    case Stmt::Goto:
      return;
    case Stmt::Break:
      // error raises, so becomeGoto is not reached with a null target.
      if (!t.breakTo) error("prepareCFG: break: " + d_stmt(s) + "\n");
      becomeGoto(s, t.breakTo);
      return;
    case Stmt::Continue:
      if (!t.continueTo) error("prepareCFG: continue: " + d_stmt(s) + "\n");
      becomeGoto(s, t.continueTo);
      return;
    case Stmt::If:
      block(s->body, t);
      block(s->elseBlock, t);
      return;
    case Stmt::Block:
      block(s->body, t);
      return;
    case Stmt::Switch:
      switchStmt(s, t);
      return;
    case Stmt::Loop:
      loopStmt(s, t);
      return;
    }
  }

  // switch (e) body  becomes a chain of tests that jump to the case
  // statements, ending in  if (0) body else { switch_<k>_break: ; }.
  void switchStmt(Stmt *s, const Targets &t) {
    int k = ++cfgSwitchCount;
    Stmt *breakStmt = labelledEmpty("switch_" + std::to_string(k) + "_break", s->loc);

    // default is tried only after every case failed.
    std::vector<Stmt *> order = s->cases;
    std::stable_partition(order.begin(), order.end(), [](const Stmt *c) {
      return c->labels.empty() || c->labels.front().kind != Label::Default;
    });

    Block *body = s->body;
    Stmt *rest = mkStmt(arena_, Stmt::If);
    // The condition is constantly false, so control that falls through the tests goes to the break
    // label, while the body is entered by the gotos alone.
    rest->exp = zero();
    rest->body = body;
    rest->elseBlock = mkBlock(arena_, {breakStmt});
    rest->loc = s->loc;
    // Built from the end so that each test can name the rest of the chain.
    for (auto c = order.rbegin(); c != order.rend(); ++c) {
      // For cases 1 and 2 the result is: if (e == 1) goto first; else if (e == 2) goto second;
      // else the if (0) statement.
      Stmt *target = *c;
      for (auto l = target->labels.rbegin(); l != target->labels.rend(); ++l) {
        if (l->kind == Label::Case) {
          Stmt *test = mkStmt(arena_, Stmt::If);
          test->exp = mkBinOp(arena_, BinOp::Eq, s->exp, l->exp, intType());
          test->body = mkBlock(arena_, {gotoStmt(target, l->loc)});
          test->elseBlock = mkBlock(arena_, {rest});
          test->loc = l->loc;
          rest = test;
        } else if (l->kind == Label::Default) {
          Stmt *dispatch = mkStmt(arena_, Stmt::Block);
          // Nothing falls from the goto into rest, but rest holds the body and with it the target,
          // so it has to stay in the tree.
          dispatch->body = mkBlock(arena_, {gotoStmt(target, l->loc), rest});
          rest = dispatch;
        }
      }
    }
    takeKind(s, rest);
    // The body is visited after the chain is built, since the visit turns case labels into named
    // ones and the chain reads their kind and value. A continue still belongs to the loop outside
    // the switch.
    block(body, {breakStmt, t.continueTo, k});
  }

  // loop body  becomes  { loop { while_<k>_continue: ; body }
  // while_<k>_break: ; }.
  void loopStmt(Stmt *s, const Targets &t) {
    int k = ++cfgSwitchCount;
    std::string prefix = "while_" + std::to_string(k) + "_";
    Stmt *breakStmt = labelledEmpty(prefix + "break", s->loc);
    Stmt *continueStmt = labelledEmpty(prefix + "continue", s->loc);
    Block *body = s->body;
    // Placed first in the body, so a jump to it begins the next iteration.
    body->bstmts.insert(body->bstmts.begin(), continueStmt);
    Stmt *loop = mkStmt(arena_, Stmt::Loop);
    loop->body = body;
    loop->loc = s->loc;
    // The switch number passes through unchanged: a case label inside a loop belongs to the switch
    // around that loop.
    block(body, {breakStmt, continueStmt, t.switchNumber});
    Stmt wrapper;
    wrapper.kind = Stmt::Block;
    wrapper.body = mkBlock(arena_, {loop, breakStmt});
    wrapper.loc = s->loc;
    // The labels of s now stand on the outer block, so a goto to s enters the loop from its start.
    takeKind(s, &wrapper);
  }
};

} // namespace

void prepareCFG(Arena &arena, Fundec *f) {
  CfgPreparer preparer(arena);
  preparer.block(f->sbody, {});
}

} // namespace cil
