// Instructions, statements and blocks: the id order, compaction, gotos, loop
// recognition and the reports of failing statements.

#include "translate/cil_to_ast.h"

#include "cil/errormsg.h"
#include "model_builder.h"
#include "printer/printer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace translate_test;
using cil::BinOp;

// A module under way inside function f, with the Vars v1 local_f_x, v2
// local_f_y and v3 fn_g (a declared function).
class StatementTest : public ::testing::Test {
protected:
  CilToAst::Translator tr;
  ModelBuilder m;
  // These initialisers call m, so they must stay declared after it.
  cil::Varinfo *x = m.variable("x");
  cil::Varinfo *y = m.variable("y");
  cil::Varinfo *g = m.global("g", m.funType());

  void SetUp() override { fresh(); }
  // Starts a new module with the same builder and variables. The counters go back to zero before
  // anything is translated, and x, y and g follow in this order to become v1, v2 and v3. The
  // function is set before them because the names of locals carry it, as in local_f_x. Tables call
  // this before each case so that every expectation can count from s1 and e1.
  void fresh() {
    resetCounters();
    Errormsg::verboseFlag = false;
    tr.beginModule();
    tr.setCurrentFunction(m.function("f"));
    tr.transVarinfo(false, false, x);
    tr.transVarinfo(false, false, y);
    tr.transVarinfo(true, false, g);
  }
  std::string stmts() { return clauses(tr.currentModule(), "stmt("); }
  std::string exprs() { return clauses(tr.currentModule(), "expr("); }
  // Wraps the statements in a new block, so the result is what the translator makes of a whole
  // body: a block, a single statement or a skip.
  const Ast::Stmt *translate(std::vector<cil::Stmt *> body) {
    return tr.transBlock(*m.block(std::move(body)));
  }
};

TEST_F(StatementTest, WorkedExample) {
  // Starts over after SetUp with x as the only variable.
  resetCounters();
  tr.beginModule();
  tr.transVarinfo(false, false, x);
  cil::Stmt *s1 = m.instr(m.set(x, m.num(1)));
  cil::Stmt *s2 = m.ifStmt(m.use(x), {m.ret(m.num(0))}, {});
  cil::Stmt *s3 = m.ret(m.use(x));
  // Traced: the assignment translates its value before its target, giving e1 and e2. The if then
  // takes its empty else branch first (s2), its then branch next (s3) and itself last (s4). The
  // final return reuses e2, since equal variable uses share one expression, and the enclosing
  // block comes last as s6.
  const Ast::Stmt *body = translate({s1, s2, s3});
  EXPECT_EQ(body->id, 6);
  EXPECT_EQ(stmts(), "stmt(s6, block([s1, s4, s5])).\n"
                     "stmt(s5, return(e2)).\n"
                     "stmt(s4, if(e2, s3, s2)).\n"
                     "stmt(s3, return(e3)).\n"
                     "stmt(s2, skip).\n"
                     "stmt(s1, assign(e2, e1)).\n");
  EXPECT_EQ(exprs(), "expr(e3, number(0)).\n"
                     "expr(e2, variable(local_f_x, [])).\n"
                     "expr(e1, number(1)).\n");
}

// One row of a table. `body` builds its statements only when the case runs, after fresh(). Both
// texts are compared whole, so an extra clause, a different id or another order fails the case.
struct BodyCase {
  const char *name;
  std::function<std::vector<cil::Stmt *>(ModelBuilder &, StatementTest &)> body;
  const char *stmts; // newest first
  const char *exprs; // newest first
};

// The table lambdas receive a StatementTest reference, through which the protected members cannot
// be reached; these public accessors open them.
class StatementTable : public StatementTest {
public:
  cil::Varinfo *X() { return x; }
  cil::Varinfo *Y() { return y; }
  cil::Varinfo *G() { return g; }
};

// The cast is valid only when t really is a StatementTable, so cases that call T must run under
// TEST_F(StatementTable, ...).
StatementTable &T(StatementTest &t) {
  return static_cast<StatementTable &>(t);
}

TEST_F(StatementTable, Bodies) {
  const std::vector<BodyCase> cases = {
      {"unlabelled instruction statements are joined into one",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // The joined statement holds two instructions and becomes a block of its own, s3, nested
         // in the body's block s5 instead of being spread into it.
         return {m.instr(m.set(T(t).X(), m.num(1))), m.instr(m.set(T(t).Y(), m.num(2))), m.ret()};
       },
       "stmt(s5, block([s3, s4])).\n"
       "stmt(s4, return(e5)).\n"
       "stmt(s3, block([s1, s2])).\n"
       "stmt(s2, assign(e4, e3)).\n"
       "stmt(s1, assign(e2, e1)).\n",
       "expr(e5, void).\n"
       "expr(e4, variable(local_f_y, [])).\n"
       "expr(e3, number(2)).\n"
       "expr(e2, variable(local_f_x, [])).\n"
       "expr(e1, number(1)).\n"},
      {"a labelled instruction statement stays apart",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // With the label in between nothing is joined, so no inner block appears and the body's
         // block lists three members directly.
         return {m.instr(m.set(T(t).X(), m.num(1))),
                 m.labelled("L", m.instr(m.set(T(t).Y(), m.num(2)))), m.ret()};
       },
       "stmt(s4, block([s1, s2, s3])).\n"
       "stmt(s3, return(e5)).\n"
       "stmt(s2, assign(e4, e3)).\n"
       "stmt(s1, assign(e2, e1)).\n",
       "expr(e5, void).\n"
       "expr(e4, variable(local_f_y, [])).\n"
       "expr(e3, number(2)).\n"
       "expr(e2, variable(local_f_x, [])).\n"
       "expr(e1, number(1)).\n"},
      {"a forward goto translates its target first; the block holds the same Stmt",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // Ids follow the order of translation, the block follows the order of the source. The
         // goto asks for its target first, so the assignment is s1 and the goto s2, yet the block
         // reads s2, s1, s3.
         cil::Stmt *target = m.labelled("L", m.instr(m.set(T(t).X(), m.num(1))));
         return {m.jump(target), target, m.ret(m.use(T(t).X()))};
       },
       "stmt(s4, block([s2, s1, s3])).\n"
       "stmt(s3, return(e2)).\n"
       "stmt(s2, goto(s1)).\n"
       "stmt(s1, assign(e2, e1)).\n",
       "expr(e2, variable(local_f_x, [])).\n"
       "expr(e1, number(1)).\n"},
      {"a backward goto finds its target",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // The target is already translated when the goto is reached. It is looked up, not
         // translated again, so there is a single assign clause.
         cil::Stmt *target = m.labelled("L", m.instr(m.set(T(t).X(), m.num(1))));
         return {target, m.jump(target)};
       },
       "stmt(s3, block([s1, s2])).\n"
       "stmt(s2, goto(s1)).\n"
       "stmt(s1, assign(e2, e1)).\n",
       "expr(e2, variable(local_f_x, [])).\n"
       "expr(e1, number(1)).\n"},
      {"both branches empty: two skips, the else one first",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // The clause reads if(condition, then, else), so s1 in the last place shows that the else
         // branch was translated first.
         return {m.ifStmt(m.use(T(t).X()), {}, {})};
       },
       "stmt(s3, if(e1, s2, s1)).\n"
       "stmt(s2, skip).\n"
       "stmt(s1, skip).\n",
       "expr(e1, variable(local_f_x, [])).\n"},
      {"a block statement of one statement is that statement",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // Both the inner block and the body around it hold one statement, so neither leaves a
         // block clause.
         return {m.blockStmt({m.ret(m.use(T(t).X()))})};
       },
       "stmt(s1, return(e1)).\n", "expr(e1, variable(local_f_x, [])).\n"},
      {"every return without a value has its own void",
       [](ModelBuilder &m, StatementTest &) -> std::vector<cil::Stmt *> {
         // Unlike equal numbers and variable uses, which share one expression, each void gets a
         // new id.
         return {m.ret(), m.ret()};
       },
       "stmt(s3, block([s1, s2])).\n"
       "stmt(s2, return(e2)).\n"
       "stmt(s1, return(e1)).\n",
       "expr(e2, void).\n"
       "expr(e1, void).\n"},
      {"calls: result, callee, arguments; a dropped result is none",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // Both calls use the same callee, so the second adds no expression and refers to e2
         // again. The ids of the first call show the order: result e1, callee e2, arguments e3 and
         // e4.
         const cil::Exp *callee = m.use(T(t).G());
         return {m.instr(m.call(m.lv(T(t).Y()), callee, {m.use(T(t).X()), m.num(1)})),
                 m.labelled("L", m.instr(m.call(nullptr, callee, {})))};
       },
       "stmt(s3, block([s1, s2])).\n"
       "stmt(s2, call(none, e2, [])).\n"
       "stmt(s1, call(e1, e2, [e3,e4])).\n",
       "expr(e4, number(1)).\n"
       "expr(e3, variable(local_f_x, [])).\n"
       "expr(e2, variable(fn_g, [])).\n"
       "expr(e1, variable(local_f_y, [])).\n"},
  };
  for (const BodyCase &k : cases) {
    SCOPED_TRACE(k.name);
    // Without this the ids would run on from the case before.
    fresh();
    translate(k.body(m, *this));
    EXPECT_EQ(stmts(), k.stmts);
    EXPECT_EQ(exprs(), k.exprs);
  }
}

TEST_F(StatementTest, AnEmptyBlockGivesANewSkipOnEveryCall) {
  // The same Block is translated twice on purpose: the second call must not hand back the skip of
  // the first.
  cil::Block *empty = m.block({});
  const Ast::Stmt *first = tr.transBlock(*empty);
  const Ast::Stmt *second = tr.transBlock(*empty);
  EXPECT_NE(first, second);
  EXPECT_EQ(stmts(), "stmt(s2, skip).\nstmt(s1, skip).\n");
}

// ------------------------------------------------------------ loops

TEST_F(StatementTable, LoopRecognition) {
  // A loop whose first real statement is an unlabelled if, with a goto in one branch and nothing
  // in the other, becomes a while over the statements after the if. In any other case the
  // condition is the number 1 and the whole block is the body. The body is translated before the
  // condition, so the condition's expressions have the higher ids.
  const std::vector<BodyCase> cases = {
      {"goto in the then branch, empty else: the negated condition",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // `out` is left out of the body on purpose. The goto is absorbed into the condition, so
         // its target is never translated and no skip or goto clause appears.
         cil::Stmt *out = m.labelled("out", m.empty());
         return {m.loop(
             {m.ifStmt(m.use(T(t).X()), {m.jump(out)}, {}), m.instr(m.set(T(t).Y(), m.num(2)))})};
       },
       "stmt(s2, while(e4, s1)).\n"
       "stmt(s1, assign(e2, e1)).\n",
       "expr(e4, not(e3)).\n"
       "expr(e3, variable(local_f_x, [])).\n"
       "expr(e2, variable(local_f_y, [])).\n"
       "expr(e1, number(2)).\n"},
      {"empty then, goto in the else branch: the condition itself",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // The loop goes on when the condition holds, so e3 is used as it is and no not(...) is
         // made.
         cil::Stmt *out = m.labelled("out", m.empty());
         return {m.loop(
             {m.ifStmt(m.use(T(t).X()), {}, {m.jump(out)}), m.instr(m.set(T(t).Y(), m.num(2)))})};
       },
       "stmt(s2, while(e3, s1)).\n"
       "stmt(s1, assign(e2, e1)).\n",
       "expr(e3, variable(local_f_x, [])).\n"
       "expr(e2, variable(local_f_y, [])).\n"
       "expr(e1, number(2)).\n"},
      {"leading empty statements, labelled or not, are skipped; so is what follows the goto",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // The assignment of 7 stands after the goto in the same branch and leaves no trace:
         // number(7) is missing from the expected expressions. An else branch holding just an
         // empty statement counts as empty.
         cil::Stmt *out = m.labelled("out", m.empty());
         return {m.loop(
             {m.labelled("while_0_continue", m.empty()), m.empty(),
              m.ifStmt(m.use(T(t).X()),
                       {m.empty(), m.jump(out), m.instr(m.set(T(t).X(), m.num(7)))}, {m.empty()}),
              m.instr(m.set(T(t).Y(), m.num(2)))})};
       },
       "stmt(s2, while(e4, s1)).\n"
       "stmt(s1, assign(e2, e1)).\n",
       "expr(e4, not(e3)).\n"
       "expr(e3, variable(local_f_x, [])).\n"
       "expr(e2, variable(local_f_y, [])).\n"
       "expr(e1, number(2)).\n"},
      {"a labelled head: the constant 1 and the whole block",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // The label keeps the if in the body, so the goto is a real one here and needs its
         // target. Hence the extra skip s2 for `out`, next to the skip s1 for the empty else
         // branch. The number 1 is made after the whole body and becomes e4.
         cil::Stmt *out = m.labelled("out", m.empty());
         return {m.loop({m.labelled("L", m.ifStmt(m.use(T(t).X()), {m.jump(out)}, {})),
                         m.instr(m.set(T(t).Y(), m.num(2)))})};
       },
       "stmt(s7, while(e4, s6)).\n"
       "stmt(s6, block([s4, s5])).\n"
       "stmt(s5, assign(e3, e2)).\n"
       "stmt(s4, if(e1, s3, s1)).\n"
       "stmt(s3, goto(s2)).\n"
       "stmt(s2, skip).\n"
       "stmt(s1, skip).\n",
       "expr(e4, number(1)).\n"
       "expr(e3, variable(local_f_y, [])).\n"
       "expr(e2, number(2)).\n"
       "expr(e1, variable(local_f_x, [])).\n"},
      {"no if at the head: the constant 1",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // The body is a single statement, so the while refers to the assignment directly, with no
         // block between.
         return {m.loop({m.instr(m.set(T(t).Y(), m.num(2)))})};
       },
       "stmt(s2, while(e3, s1)).\n"
       "stmt(s1, assign(e2, e1)).\n",
       "expr(e3, number(1)).\n"
       "expr(e2, variable(local_f_y, [])).\n"
       "expr(e1, number(2)).\n"},
      {"a goto out of two loops at the inner head ends the inner loop",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // This target lies outside both loops, but the goto is still absorbed into the inner
         // condition and no goto clause is left. The target becomes the skip s4 merely because it
         // also stands in the body. The outer loop begins with a loop, not an if, and so gets the
         // number 1.
         cil::Stmt *outerBreak = m.labelled("while_0_break", m.empty());
         cil::Stmt *inner = m.loop({m.ifStmt(m.use(T(t).X()), {m.jump(outerBreak)}, {}),
                                    m.instr(m.set(T(t).Y(), m.num(2)))});
         return {m.loop({inner}), outerBreak};
       },
       "stmt(s5, block([s3, s4])).\n"
       "stmt(s4, skip).\n"
       "stmt(s3, while(e5, s2)).\n"
       "stmt(s2, while(e4, s1)).\n"
       "stmt(s1, assign(e2, e1)).\n",
       "expr(e5, number(1)).\n"
       "expr(e4, not(e3)).\n"
       "expr(e3, variable(local_f_x, [])).\n"
       "expr(e2, variable(local_f_y, [])).\n"
       "expr(e1, number(2)).\n"},
  };
  for (const BodyCase &k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    translate(k.body(m, *this));
    EXPECT_EQ(stmts(), k.stmts);
    EXPECT_EQ(exprs(), k.exprs);
  }
}

TEST_F(StatementTest, TheLoopConstantOneIsTheLiteralOne) {
  // Translated before the loop, so that the loop has an existing expression to share.
  const Ast::Expr *one = tr.transExp(m.num(1));
  const Ast::Stmt *loop = translate({m.loop({m.ret()})});
  // Compares pointers: the condition made for the loop must be the very Expr of the literal, not
  // an equal copy. std::get throws if the statement is not a while.
  EXPECT_EQ(std::get<Ast::WhileStmt>(loop->kind).cond, one);
}

// ------------------------------------------------------------ failures

// The reports written while translating `body`, which must fail.
std::string failingReports(StatementTest &t, const std::function<void()> &translate) {
  // Cleared first, so that an error left from an earlier test cannot satisfy the check below.
  Errormsg::hadErrors = false;
  testing::internal::CaptureStderr();
  // This check and the next are EXPECTs, which carry on after a failure, so the capture begun
  // above is always ended by the return. An exception of another type is also caught here and
  // fails the test.
  EXPECT_THROW(translate(), Errormsg::Error);
  EXPECT_TRUE(Errormsg::hadErrors);
  (void)t;
  return testing::internal::GetCapturedStderr();
}

// The instruction printed in a transInstr report replaced by "<instr>" (the
// printer may put a line directive before it), after checking it ends with
// `instrText`.
std::string maskInstr(const std::string &err, const std::string &instrText) {
  // For example "transInstr (Errormsg.Error):y = (u + 1) * 2; (in f)" becomes "transInstr
  // (Errormsg.Error):<instr> (in f)". Only the first such report is masked.
  const std::string head = "transInstr (Errormsg.Error):";
  const std::size_t from = err.find(head);
  const std::size_t to = err.find(" (in f)", from);
  // Without such a report the text goes back unchanged, and the caller's comparison then fails
  // showing all of it.
  if (from == std::string::npos || to == std::string::npos) return err;
  const std::string printed = err.substr(from + head.size(), to - from - head.size());
  // Only the end is compared, since a line directive may come before the instruction. This check
  // is what still ties the masked text to the right instruction.
  EXPECT_TRUE(printed.ends_with(instrText)) << printed;
  return err.substr(0, from + head.size()) + "<instr>" + err.substr(to);
}

TEST_F(StatementTest, ChainOfReportsThreeExpressionsAndTwoStatementsDeep) {
  // The missing Var is what sets off the failure, at the innermost expression.
  cil::Varinfo *u = m.variable("u"); // never given a Var
  const cil::Exp *inner = m.bin(BinOp::PlusA, m.use(u), m.num(1));
  const cil::Exp *outer = m.bin(BinOp::Mult, inner, m.num(2));
  const cil::Instr *assign = m.set(y, outer);
  cil::Stmt *branch = m.ifStmt(m.use(x), {m.instr(assign)}, {});
  // The reports up to the outermost expression begin with the line of the assignment; those of the
  // instruction and the statements carry no location.
  const std::string at = cil::d_loc(assign->loc) + ": ";
  const std::string err =
      maskInstr(failingReports(*this, [&] { translate({branch}); }), "y = (u + 1) * 2;");
  // Reports run from the inside out, one for each level the error passes: u, u + 1, the product,
  // the instruction, the instruction statement and finally the if. The first line states the
  // cause, and the others tell where it happened.
  EXPECT_EQ(err, "\n" + at + "Bug: Undefined variable u\n\n" +                            //
                     "\n" + at + "Bug: transExp (Errormsg.Error): u in f\n\n" +           //
                     "\n" + at + "Bug: transExp (Errormsg.Error): " + cil::d_exp(inner) + //
                     " in f\n\n" +                                                        //
                     "\n" + at + "Bug: transExp (Errormsg.Error): " + cil::d_exp(outer) + //
                     " in f\n\n" +                                                        //
                     "\nBug: transInstr (Errormsg.Error):<instr> (in f)\n\n" +            //
                     "\nBug: transStmt (Errormsg.Error) in f\n\n" +                       //
                     "\nBug: transStmt (Errormsg.Error) in f\n\n");
}

TEST_F(StatementTest, UnpreparedStatementsFailWithTheMessage) {
  for (cil::Stmt::Kind kind : {cil::Stmt::Break, cil::Stmt::Continue, cil::Stmt::Switch}) {
    SCOPED_TRACE(kind);
    cil::Stmt *s = m.simple(kind);
    // A switch is given an expression and a block; break and continue need nothing beyond their
    // kind.
    if (kind == cil::Stmt::Switch) {
      s->exp = m.use(x);
      s->body = m.block({});
    }
    // transStmt is called directly, so no enclosing statement adds a second report. The failure is
    // reported with its own text, but what reaches the caller is still an Errormsg::Error.
    const std::string err = failingReports(*this, [&] { tr.transStmt(s); });
    EXPECT_EQ(err, "\nBug: transStmt (Failure(\"transStmt: cannot be called on functions with "
                   "break, continue or switch statements, Use prepareCFG first to remove "
                   "them.\")) in f\n\n");
  }
}

TEST_F(StatementTest, InlineAssemblyIsUnimplemented) {
  const cil::Instr *code = m.asmInstr();
  cil::Stmt *s = m.instr(code);
  // The template set by asmInstr is the last thing printed for the instruction, which gives the
  // ending to check.
  const std::string err = maskInstr(failingReports(*this, [&] { tr.transStmt(s); }), "\"nop\");");
  EXPECT_EQ(err, "\n" + cil::d_loc(code->loc) +
                     ": Unimplemented: transformation of Asm is unimplemented\n\n" +
                     "\nBug: transInstr (Errormsg.Error):<instr> (in f)\n\n" +
                     "\nBug: transStmt (Errormsg.Error) in f\n\n");
}

// A goto to a statement whose translation is under way lands on a skip that
// the statement's block places directly before it.
TEST_F(StatementTable, GotosToAStatementUnderWayLandBeforeIt) {
  // The landing gives such gotos something to point at while the target has no Stmt yet. It is
  // made when the first of them is met, so its id is lower than the target's.
  const std::vector<BodyCase> cases = {
      {"a labelled block enclosing a goto to itself",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         cil::Stmt *target = m.labelled("L", m.blockStmt({m.instr(m.set(T(t).X(), m.num(1)))}));
         // The goto can be added only once the block statement exists, because it points back at
         // it. Traced: the assignment is s1, the goto calls for the landing s2 and becomes s3, and
         // the block itself is s4. The outer block then lists s2 right before s4.
         target->body->bstmts.push_back(m.jump(target));
         return {target, m.ret()};
       },
       "stmt(s6, block([s2, s4, s5])).\n"
       "stmt(s5, return(e3)).\n"
       "stmt(s4, block([s1, s3])).\n"
       "stmt(s3, goto(s2)).\n"
       "stmt(s2, skip).\n"
       "stmt(s1, assign(e2, e1)).\n",
       "expr(e3, void).\n"
       "expr(e2, variable(local_f_x, [])).\n"
       "expr(e1, number(1)).\n"},
      {"a forward goto from before it and a backward one from after it take the landing too",
       [](ModelBuilder &m, StatementTest &t) -> std::vector<cil::Stmt *> {
         // The forward goto starts the translation of the if. Inside it the else skip is s1, the
         // inner goto makes the landing s2 and becomes s3, and the if is s4. The two outer gotos,
         // s5 and s6, then point at s2 as well, not at s4. The landing still stands beside the if
         // in the block, although it was made while the first goto was being translated.
         cil::Stmt *target = m.labelled("L", m.ifStmt(m.use(T(t).X()), {}, {}));
         target->body->bstmts.push_back(m.jump(target));
         return {m.jump(target), target, m.jump(target)};
       },
       "stmt(s7, block([s5, s2, s4, s6])).\n"
       "stmt(s6, goto(s2)).\n"
       "stmt(s5, goto(s2)).\n"
       "stmt(s4, if(e1, s3, s1)).\n"
       "stmt(s3, goto(s2)).\n"
       "stmt(s2, skip).\n"
       "stmt(s1, skip).\n",
       "expr(e1, variable(local_f_x, [])).\n"},
      {"a goto to itself",
       [](ModelBuilder &m, StatementTest &) -> std::vector<cil::Stmt *> {
         // Built with a null target, since the statement cannot name itself before it exists.
         cil::Stmt *self = m.labelled("L", m.jump(nullptr));
         self->target = self;
         return {self};
       },
       "stmt(s3, block([s1, s2])).\n"
       "stmt(s2, goto(s1)).\n"
       "stmt(s1, skip).\n",
       ""},
      {"two labelled gotos jump to each other",
       [](ModelBuilder &m, StatementTest &) -> std::vector<cil::Stmt *> {
         // Translating the first goto leads to the second, which leads back to the first while
         // that is under way. So the landing is s1, the second goto s2 and the first s3, and the
         // landing stands before the first goto in the block.
         cil::Stmt *first = m.labelled("L1", m.jump(nullptr));
         cil::Stmt *second = m.labelled("L2", m.jump(first));
         first->target = second;
         return {first, second};
       },
       "stmt(s4, block([s1, s3, s2])).\n"
       "stmt(s3, goto(s2)).\n"
       "stmt(s2, goto(s1)).\n"
       "stmt(s1, skip).\n",
       ""},
  };
  for (const BodyCase &k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    translate(k.body(m, *this));
    EXPECT_EQ(stmts(), k.stmts);
    EXPECT_EQ(exprs(), k.exprs);
  }
}

TEST_F(StatementTest, VerboseTraceOfStatements) {
  cil::Stmt *target = m.labelled("L", m.ret());
  cil::Stmt *jump = m.jump(target);
  // The printer names a file only when it changes since the last directive:
  // print once first so the trace and the expectation see the same state.
  (void)cil::d_stmt(target);
  // Switched on after the statements are built and printed once, so that the log holds the
  // translation alone.
  Errormsg::verboseFlag = true;
  testing::internal::CaptureStderr();
  translate({target, jump});
  const std::string log = testing::internal::GetCapturedStderr();
  // The flag is global, so it is put back before a failing comparison or another test can print
  // with it on.
  Errormsg::verboseFlag = false;
  // The target is traced twice: once at its own place, and again when the goto asks for it. The
  // second time ends with the "Found" line because its translation is already known.
  EXPECT_EQ(log, "transStmt (" + cil::d_stmt(target) + ") \n" +   //
                     "transStmt (" + cil::d_stmt(jump) + ") \n" + //
                     "transStmt (" + cil::d_stmt(target) + ") \n" + "Found translated stmt (" +
                     cil::d_stmt(target) + ")\n");
}

} // namespace
