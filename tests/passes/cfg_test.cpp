/*
 * Checks how prepareCFG rewrites switch, break and continue into ifs, gotos and labelled
 * statements. Each test builds a body from the fixture's helpers, keeps pointers to the statements
 * of interest, runs prepareCFG and then inspects those same nodes. This works because statements
 * are changed in place: a switch node becomes the first If of a chain, a loop node becomes a Block
 * around the loop, and a break becomes a Goto. The helpers caseTest and prepared check these
 * shapes and return the parts for further checks.
 */
#include "cil/cil.h"
#include "passes/cfg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cil;

namespace {

// Builds function bodies by hand; the numbering restarts for every test.
class PrepareCFG : public testing::Test {
protected:
  File file;
  // The order of these members matters: a refers to file's arena, and x and y are allocated from
  // a.
  Arena &a = *file.arena;
  Varinfo *x = local("x"), *y = local("y");

  void SetUp() override {
    // The counters are global and keep their values between calls of prepareCFG. From -1 the first
    // number given out is 0, as in switch_0_break; without the reset, the expected labels would
    // depend on which tests ran before.
    cfgSwitchCount = -1;
    cfgCaseLabelCount = -1;
  }

  Varinfo *local(const char *name) {
    Varinfo *v = a.make<Varinfo>();
    v->vname = name;
    v->vtype = intType();
    return v;
  }
  const Exp *use(Varinfo *v) { return mkLvalExp(a, var(a, v)); }
  Stmt *assign(Varinfo *v, long long n) {
    return mkStmtOneInstr(a, mkSet(a, var(a, v), integer(a, n), locUnknown));
  }
  Stmt *kind(Stmt::Kind k) { return mkStmt(a, k); }
  Stmt *ifThen(const Exp *c, std::vector<Stmt *> then) {
    Stmt *s = mkStmt(a, Stmt::If);
    s->exp = c;
    s->body = mkBlock(a, std::move(then));
    // The else branch is an empty block, not null, so a test can append statements to it.
    s->elseBlock = mkBlock(a, {});
    return s;
  }
  Stmt *loop(std::vector<Stmt *> body) {
    Stmt *s = mkStmt(a, Stmt::Loop);
    s->body = mkBlock(a, std::move(body));
    return s;
  }
  // cases lists the labelled statements of body again, as the same pointers. A statement with two
  // case labels appears in it once.
  Stmt *switchOn(const Exp *e, std::vector<Stmt *> body, std::vector<Stmt *> cases) {
    Stmt *s = mkStmt(a, Stmt::Switch);
    s->exp = e;
    s->body = mkBlock(a, std::move(body));
    s->cases = std::move(cases);
    return s;
  }
  Stmt *withCase(Stmt *s, const Exp *value) {
    // Labels are appended, so nested calls stack them in order: the inner call's value comes
    // first.
    s->labels.push_back({Label::Case, "", true, value, locUnknown});
    return s;
  }
  Stmt *withDefault(Stmt *s) {
    s->labels.push_back({Label::Default, "", true, nullptr, locUnknown});
    return s;
  }
  Stmt *withLabel(Stmt *s, const char *name) {
    s->labels.push_back({Label::Named, name, true, nullptr, locUnknown});
    return s;
  }
  Fundec *function(std::vector<Stmt *> body) {
    Fundec *f = a.make<Fundec>();
    f->svar = makeGlobalVar(a, "f", mkFunType(a, voidType(), std::vector<Param>{}, false));
    f->sbody = mkBlock(a, std::move(body));
    return f;
  }

  // "name name ..." for the labels of s, CIL labels marked with a star.
  static std::string labels(const Stmt *s) {
    std::string out;
    for (const Label &l : s->labels) {
      // A Case or Default label that prepareCFG left behind fails here, so each use of this helper
      // also checks that they were replaced.
      EXPECT_EQ(l.kind, Label::Named);
      out += (out.empty() ? "" : " ") + l.name + (l.fromSource ? "" : "*");
    }
    return out;
  }
  static const Stmt *gotoTarget(const Stmt *s) {
    EXPECT_EQ(s->kind, Stmt::Goto);
    return s->target;
  }
  // For `if (e == n) goto T; else { rest }`: T and the rest.
  std::pair<const Stmt *, const Stmt *> caseTest(const Stmt *s, long long n) {
    EXPECT_EQ(s->kind, Stmt::If);
    const Exp *c = s->exp;
    EXPECT_TRUE(c->kind == Exp::BinOp && c->binop == BinOp::Eq && c->type == intType());
    EXPECT_EQ(isInteger(c->e2), n);
    EXPECT_EQ(s->body->bstmts.size(), 1u);
    EXPECT_EQ(s->elseBlock->bstmts.size(), 1u);
    return {gotoTarget(s->body->bstmts[0]), s->elseBlock->bstmts[0]};
  }
};

// switch (x) { case 1: y = 1; break; case -2: case 3: y = 2; default: y = 0; }
TEST_F(PrepareCFG, SwitchWithFallThrough) {
  Stmt *one = withCase(assign(y, 1), integer(a, 1));
  Stmt *brk = kind(Stmt::Break);
  Stmt *two = withCase(withCase(assign(y, 2), integer(a, -2)), integer(a, 3));
  Stmt *dflt = withDefault(assign(y, 0));
  Stmt *sw = withLabel(switchOn(use(x), {one, brk, two, dflt}, {one, two, dflt}), "top");
  // Saved now because sw turns into an If, whose body is the block holding the goto.
  Block *body = sw->body;
  prepareCFG(a, function({sw}));

  EXPECT_EQ(labels(sw), "top");
  auto [t1, r1] = caseTest(sw, 1);
  EXPECT_EQ(t1, one);
  auto [t2, r2] = caseTest(r1, -2);
  EXPECT_EQ(t2, two);
  auto [t3, r3] = caseTest(r2, 3);
  EXPECT_EQ(t3, two);
  // After the last comparison the rest is { goto default; if (0) { body } else { break target } }.
  // The body can be entered only through its labels, and running off its end continues after the
  // if, as in a switch.
  ASSERT_EQ(r3->kind, Stmt::Block);
  ASSERT_EQ(r3->body->bstmts.size(), 2u);
  EXPECT_EQ(gotoTarget(r3->body->bstmts[0]), dflt);
  const Stmt *ifZero = r3->body->bstmts[1];
  ASSERT_EQ(ifZero->kind, Stmt::If);
  EXPECT_EQ(isInteger(ifZero->exp), 0);
  EXPECT_EQ(ifZero->body, body);
  ASSERT_EQ(ifZero->elseBlock->bstmts.size(), 1u);
  const Stmt *breakTo = ifZero->elseBlock->bstmts[0];
  EXPECT_EQ(labels(breakTo), "switch_0_break*");
  // The break target is an empty instruction statement that exists to carry the label.
  EXPECT_TRUE(breakTo->kind == Stmt::Instr && breakTo->instrs.empty());

  EXPECT_EQ(labels(one), "switch_0_1*");
  // One label per case value, on the same statement. A minus sign can't be part of a C label, so
  // -2 is written neg_2.
  EXPECT_EQ(labels(two), "switch_0_neg_2* switch_0_3*");
  EXPECT_EQ(labels(dflt), "switch_0_default*");
  EXPECT_EQ(gotoTarget(brk), breakTo);
  EXPECT_EQ(body->bstmts, (std::vector<Stmt *>{one, brk, two, dflt}));
}

// case 1: ...; default: ...; case 2: ...  tests 1, then 2, then default.
TEST_F(PrepareCFG, DefaultInTheMiddleIsTriedLast) {
  Stmt *c1 = withCase(assign(y, 1), integer(a, 1));
  Stmt *d = withDefault(assign(y, 0));
  Stmt *c2 = withCase(assign(y, 2), integer(a, 2));
  Stmt *sw = switchOn(use(x), {c1, d, c2}, {c1, d, c2});
  prepareCFG(a, function({sw}));
  auto [t1, r1] = caseTest(sw, 1);
  EXPECT_EQ(t1, c1);
  auto [t2, r2] = caseTest(r1, 2);
  EXPECT_EQ(t2, c2);
  ASSERT_EQ(r2->kind, Stmt::Block);
  EXPECT_EQ(gotoTarget(r2->body->bstmts[0]), d);
  // Fall-through order in the body is untouched.
  EXPECT_EQ(r2->body->bstmts[1]->body->bstmts, (std::vector<Stmt *>{c1, d, c2}));
}

// Constant case values name their label, even behind a character or a cast: 'a' gives 97 and
// (char)-1 gives neg_1. Other expressions are numbered by a counter of their own.
TEST_F(PrepareCFG, CaseLabelSuffixesAndNumberingAcrossFunctions) {
  Stmt *chr = withCase(assign(y, 1), mkChr(a, 'a'));
  Stmt *neg = withCase(assign(y, 2), mkCast(a, charType(), integer(a, -1)));
  Stmt *e1 = withCase(assign(y, 3), mkBinOp(a, BinOp::PlusA, use(x), one(), intType()));
  Stmt *e2 = withCase(assign(y, 4), use(y));
  prepareCFG(a, function({switchOn(use(x), {chr, neg, e1, e2}, {chr, neg, e1, e2})}));
  EXPECT_EQ(labels(chr), "switch_0_97*");
  EXPECT_EQ(labels(neg), "switch_0_neg_1*");
  EXPECT_EQ(labels(e1), "switch_0_exp_0*");
  EXPECT_EQ(labels(e2), "switch_0_exp_1*");

  Stmt *again = withCase(assign(y, 1), use(y));
  Stmt *loopStmt = loop({kind(Stmt::Break)});
  prepareCFG(a, function({loopStmt, switchOn(use(x), {again}, {again})}));
  // Nothing restarts for the second function: the loop takes 1 and the switch 2, while the
  // expression counter goes on from exp_1 to exp_2. This keeps labels distinct across functions.
  EXPECT_EQ(labels(again), "switch_2_exp_2*");
  EXPECT_EQ(labels(loopStmt->body->bstmts[1]), "while_1_break*");
}

// loop { while_k_continue: ; body }  inside  { ...; while_k_break: ; }
struct PreparedLoop {
  const Stmt *loop, *continueTo, *breakTo;
};
// s is the node that was the loop before prepareCFG ran. It is now the outer Block, so labels and
// gotos that refer to it still lead to the start of the loop.
PreparedLoop prepared(const Stmt *s) {
  EXPECT_EQ(s->kind, Stmt::Block);
  EXPECT_EQ(s->body->bstmts.size(), 2u);
  const Stmt *l = s->body->bstmts[0];
  EXPECT_EQ(l->kind, Stmt::Loop);
  return {l, l->body->bstmts[0], s->body->bstmts[1]};
}

// loop { loop { if (x) break; continue; }  if (y) continue;  break; }
TEST_F(PrepareCFG, NestedLoopsWithBreakAndContinue) {
  Stmt *innerBreak = kind(Stmt::Break), *innerContinue = kind(Stmt::Continue);
  Stmt *outerContinue = kind(Stmt::Continue), *outerBreak = kind(Stmt::Break);
  Stmt *inner = loop({ifThen(use(x), {innerBreak}), innerContinue});
  Stmt *outer = withLabel(loop({inner, ifThen(use(y), {outerContinue}), outerBreak}), "L");
  prepareCFG(a, function({outer}));

  EXPECT_EQ(labels(outer), "L");
  PreparedLoop o = prepared(outer), i = prepared(inner);
  // The outer loop is numbered before the loop inside it.
  EXPECT_EQ(labels(o.continueTo), "while_0_continue*");
  EXPECT_EQ(labels(o.breakTo), "while_0_break*");
  EXPECT_EQ(labels(i.continueTo), "while_1_continue*");
  EXPECT_EQ(labels(i.breakTo), "while_1_break*");
  // Index 1, because the continue target was put in front of the old body.
  EXPECT_EQ(o.loop->body->bstmts[1], inner);
  EXPECT_EQ(gotoTarget(innerBreak), i.breakTo);
  EXPECT_EQ(gotoTarget(innerContinue), i.continueTo);
  EXPECT_EQ(gotoTarget(outerContinue), o.continueTo);
  EXPECT_EQ(gotoTarget(outerBreak), o.breakTo);
}

// loop { switch (x) { case 1: continue; case 2: loop { break; } break; } }
TEST_F(PrepareCFG, SwitchInsideLoopSharesTheNumbering) {
  Stmt *cont = withCase(kind(Stmt::Continue), integer(a, 1));
  Stmt *innerBreak = kind(Stmt::Break);
  Stmt *inner = withCase(loop({innerBreak}), integer(a, 2));
  Stmt *switchBreak = kind(Stmt::Break);
  Stmt *sw = switchOn(use(x), {cont, inner, switchBreak}, {cont, inner});
  Stmt *outer = loop({sw});
  prepareCFG(a, function({outer}));

  PreparedLoop o = prepared(outer);
  EXPECT_EQ(labels(cont), "switch_1_1*");
  EXPECT_EQ(labels(inner), "switch_1_2*");
  // A continue passes through the switch to the loop around it, whereas switchBreak below stops at
  // the switch. Loop, switch and inner loop draw 0, 1 and 2 from one counter.
  EXPECT_EQ(gotoTarget(cont), o.continueTo);
  PreparedLoop i = prepared(inner);
  EXPECT_EQ(labels(i.breakTo), "while_2_break*");
  EXPECT_EQ(gotoTarget(innerBreak), i.breakTo);
  EXPECT_EQ(labels(gotoTarget(switchBreak)), "switch_1_break*");
}

// do { x = 1; if (y) goto __Cont; y = 2; __Cont: if (x) ; else break; } while ...
// as the front end lowers it: the continue is already a goto.
TEST_F(PrepareCFG, DoWhileWithContinue) {
  Stmt *test = withLabel(ifThen(use(x), {}), "__Cont");
  // Marks the label as made by CIL, which is why it's expected with a star below.
  test->labels.back().fromSource = false;
  Stmt *brk = kind(Stmt::Break);
  test->elseBlock->bstmts.push_back(brk);
  Stmt *jump = kind(Stmt::Goto);
  jump->target = test;
  Stmt *body0 = assign(x, 1);
  Stmt *doWhile = loop({body0, ifThen(use(y), {jump}), assign(y, 2), test});
  prepareCFG(a, function({doWhile}));

  PreparedLoop l = prepared(doWhile);
  // The loop gets a continue target at its head even though no Continue statement uses it. The
  // goto must keep pointing at test, since a jump to the head would skip the loop condition.
  EXPECT_EQ(labels(l.continueTo), "while_0_continue*");
  EXPECT_EQ(l.loop->body->bstmts[1], body0);
  EXPECT_EQ(gotoTarget(jump), test);
  EXPECT_EQ(labels(test), "__Cont*");
  EXPECT_EQ(gotoTarget(brk), l.breakTo);
}

TEST_F(PrepareCFG, BreakOutsideAnyLoopIsAnError) {
  Stmt *brk = kind(Stmt::Break);
  // The break sits inside an if, so the search for an enclosing loop has to start from a nested
  // block.
  Fundec *f = function({assign(x, 1), ifThen(use(x), {brk})});
  // Capturing starts before the call because the messages are written to stderr before the
  // exception gets out.
  testing::internal::CaptureStderr();
  EXPECT_THROW(prepareCFG(a, f), Errormsg::Error);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error: prepareCFG: break: "), std::string::npos) << err;
  EXPECT_NE(err.find("Warning: prepareCFG: "), std::string::npos) << err;
}

} // namespace
