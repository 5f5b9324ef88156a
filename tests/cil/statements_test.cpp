/*
 * Checks how statements are built, merged and located. Statements and instructions are made in the
 * model's arena and compared by address, so the tests can tell which object survives. compactStmts
 * gets the most attention: it joins neighbouring instruction statements by moving instructions
 * into the first of them, and labels and other statement kinds limit what may be joined. The
 * location checks then follow the search for a position through instructions and nested blocks.
 */
#include "core_model.h"

#include "cil/cil.h"

#include <gtest/gtest.h>

namespace {

using namespace cil;
using core_test::Model;

TEST(Statements, ConstructorsMakeFreshStatements) {
  Model m;
  Stmt *s = mkStmt(m.a, Stmt::Return);
  EXPECT_EQ(s->kind, Stmt::Return);
  EXPECT_TRUE(s->labels.empty());
  // A fresh statement has no number yet; -1 marks that.
  EXPECT_EQ(s->sid, -1);
  Stmt *e = mkEmptyStmt(m.a);
  EXPECT_EQ(e->kind, Stmt::Instr);
  EXPECT_TRUE(e->instrs.empty());
  const Instr *i = mkSet(m.a, var(m.a, m.var("x", intType())), m.i(1), Model::at(2));
  Stmt *one = mkStmtOneInstr(m.a, i);
  ASSERT_EQ(one->instrs.size(), 1u);
  EXPECT_EQ(one->instrs[0], i);
  Block *b = mkBlock(m.a, {s, e});
  EXPECT_TRUE(b->battrs.empty());
  EXPECT_EQ(b->bstmts.size(), 2u);
  const Instr *c = mkCall(m.a, nullptr, m.v(m.var("f", intType())), {m.i(1), m.i(2)}, Model::at(3));
  EXPECT_EQ(c->kind, Instr::Call);
  // A null lval stands for a call whose result is dropped.
  EXPECT_EQ(c->lval, nullptr);
  EXPECT_EQ(c->args.size(), 2u);
  EXPECT_EQ(get_instrLoc(c), Model::at(3));
}

TEST(CompactStmts, MergesUnlabelledInstructionRuns) {
  // [a;] [b;] L:[c;] [d;] return  ->  [a; b;] L:[c; d;] return
  Model m;
  Varinfo *x = m.var("x", intType());
  Stmt *a = m.set(x, m.i(1), 1), *b = m.set(x, m.i(2), 2), *c = m.set(x, m.i(3), 3),
       *d = m.set(x, m.i(4), 4);
  // The label makes c a possible jump target. Joining it to a would make a jump to L run the first
  // two instructions too, so c has to start a group of its own, though d may still join it.
  c->labels.push_back(m.label("L"));
  Stmt *ret = mkStmt(m.a, Stmt::Return);
  // The instruction pointers are saved before the call because compactStmts changes the statements
  // in place: afterwards a holds b's instruction as well as its own.
  const Instr *ia = a->instrs[0], *ib = b->instrs[0], *ic = c->instrs[0], *id = d->instrs[0];
  std::vector<Stmt *> out = compactStmts({a, b, c, d, ret});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], a);
  EXPECT_EQ(out[0]->instrs, (std::vector<const Instr *>{ia, ib}));
  EXPECT_EQ(out[1], c);
  EXPECT_EQ(out[1]->instrs, (std::vector<const Instr *>{ic, id}));
  EXPECT_EQ(out[2], ret);
}

TEST(CompactStmts, OtherStatementsCloseTheGroupAndEmptyOnesVanish) {
  Model m;
  Varinfo *x = m.var("x", intType());
  Stmt *a = m.set(x, m.i(1), 1);
  Stmt *empty = mkEmptyStmt(m.a);
  Stmt *brk = mkStmt(m.a, Stmt::Break);
  Stmt *b = m.set(x, m.i(2), 2);
  Stmt *labelledEmpty = mkEmptyStmt(m.a);
  labelledEmpty->labels.push_back(m.label("M"));
  Stmt *c = m.set(x, m.i(3), 3);
  // The unlabelled empty statement disappears, and break ends a's group, so b cannot join a. The
  // labelled empty statement ends b's group and takes over c's instruction, which leaves four
  // statements out of six.
  std::vector<Stmt *> out = compactStmts({a, empty, brk, b, labelledEmpty, c});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], a);
  EXPECT_EQ(out[0]->instrs.size(), 1u);
  EXPECT_EQ(out[1], brk);
  EXPECT_EQ(out[2], b);
  EXPECT_EQ(out[3], labelledEmpty); // kept: it carries a label
  EXPECT_EQ(out[3]->instrs.size(), 1u);
  EXPECT_TRUE(compactStmts({}).empty());
  // A leading empty statement starts the group and receives what follows.
  Stmt *e2 = mkEmptyStmt(m.a);
  Stmt *d = m.set(x, m.i(4), 4);
  out = compactStmts({e2, d});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], e2);
  EXPECT_EQ(out[0]->instrs.size(), 1u);
}

TEST(Locations, StatementLocationRules) {
  Model m;
  Varinfo *x = m.var("x", intType());
  EXPECT_TRUE(get_stmtLoc(mkEmptyStmt(m.a)).isUnknown());
  Stmt *two = mkInstrStmt(m.a, {mkSet(m.a, var(m.a, x), m.i(1), Model::at(5)),
                                mkSet(m.a, var(m.a, x), m.i(1), Model::at(6))});
  // With several instructions the first one decides the location.
  EXPECT_EQ(get_stmtLoc(two), Model::at(5));
  Stmt *ret = mkStmt(m.a, Stmt::Return);
  ret->loc = Model::at(9);
  EXPECT_EQ(get_stmtLoc(ret), Model::at(9));
  Stmt *inner = mkBlockStmt(m.a, mkBlock(m.a, {two}));
  Stmt *outer = mkBlockStmt(m.a, mkBlock(m.a, {inner, ret}));
  EXPECT_EQ(get_stmtLoc(outer), Model::at(5));
  EXPECT_TRUE(get_stmtLoc(mkBlockStmt(m.a, mkBlock(m.a, {}))).isUnknown());
  EXPECT_EQ(d_loc(Model::at(12)), "t.c:12");
}

} // namespace
