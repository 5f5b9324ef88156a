// Functions, globals and the file: whole fact files of hand-built programs,
// the entry, the init function, given-up functions and the trace.

#include "translate/cil_to_ast.h"

#include "cil/errormsg.h"
#include "cil/settings.h"
#include "model_builder.h"

#include <gtest/gtest.h>

namespace {

using namespace translate_test;
using cil::BinOp;

// A test fills m.file through the builder, translates it with a new Translator and compares the
// printed clauses. The counters, the error flags and the entry point name are global state, which
// is why SetUp puts them back.
class FileTest : public ::testing::Test {
protected:
  ModelBuilder m;

  void SetUp() override {
    resetCounters();
    Errormsg::verboseFlag = false;
    Errormsg::hadErrors = false;
    cil::entryPointName = "main";
  }
  // EntryPoint changes this name, and it is global, so it is restored for tests of other fixtures
  // that run in the same process.
  void TearDown() override { cil::entryPointName = "main"; }

  // Translates the file with the reports on standard error kept aside.
  const Ast::Module &translateQuietly(std::string *reports = nullptr) {
    // GoogleTest allows one capture of standard error at a time, so a caller must not have one
    // open. The capture is ended below even when no reports are wanted.
    testing::internal::CaptureStderr();
    // The Translator is a temporary that is gone after this statement, while callers go on using
    // the module, so a module has to outlive the translator that made it.
    const Ast::Module &module = CilToAst::Translator().doFile(m.file).module;
    std::string err = testing::internal::GetCapturedStderr();
    if (reports) *reports = err;
    return module;
  }
};

// Follows one program through all five parts of the fact file. In f, the right side of b = a + e
// comes before the assigned variable: e is e1, a is e2, the sum e3 and b e4, which the return then
// reuses. In main, the called function is e5 and its argument e6.
TEST_F(FileTest, WholeProgram) {
  cil::Varinfo *e = m.global("e");
  cil::Varinfo *puts = m.global("puts", m.funType());
  // The declaration and the definition of e make a Var apiece, v1 and v2, both named global_e. The
  // text global between them leaves no trace in the facts.
  m.addVarDecl(e); // extern int e;
  m.add(cil::Global::GText)->text = "/* text */";
  m.addVar(e, nullptr); // int e;
  m.addVarDecl(puts);
  cil::Varinfo *a = m.variable("a");
  cil::Varinfo *b = m.variable("b");
  m.addFun(
      m.function("f", {a}, {b},
                 {m.instr(m.set(b, m.bin(BinOp::PlusA, m.use(a), m.use(e)))), m.ret(m.use(b))}));
  cil::Constant hi;
  hi.kind = cil::Constant::CStr;
  hi.text = cil::SharedText("hi");
  m.addFun(m.function("main", {}, {},
                      {m.instr(m.call(nullptr, m.use(puts), {m.constant(hi)})), m.ret(m.use(e))}));

  const auto [file, module] = CilToAst::Translator().doFile(m.file);
  // The result refers to the caller's own file and not to a copy of it.
  EXPECT_EQ(&file, &m.file);
  EXPECT_EQ(module.id, Ast::module_counter);
  // The lists inside prog run in source order, while the clauses below it run newest first. A
  // block is numbered after its statements: s4 and s5 come before s6, which holds them and is the
  // program's entry.
  EXPECT_EQ(factFile(module), "prog(globals([v1, v2, v3]), functions([f1, f2]), entry(s6)).\n"
                              "\n"
                              "func(f2, fn_main, formals([]), locals([]), entry(s6)).\n"
                              "func(f1, fn_f, formals([v5]), locals([v6]), entry(s3)).\n"
                              "\n"
                              "stmt(s6, block([s4, s5])).\n"
                              "stmt(s5, return(e1)).\n"
                              "stmt(s4, call(none, e5, [e6])).\n"
                              "stmt(s3, block([s1, s2])).\n"
                              "stmt(s2, return(e4)).\n"
                              "stmt(s1, assign(e4, e3)).\n"
                              "\n"
                              "expr(e6, string('hi')).\n"
                              "expr(e5, variable(fn_puts, [])).\n"
                              "expr(e4, variable(local_f_b, [])).\n"
                              "expr(e3, add(e2, e1)).\n"
                              "expr(e2, variable(local_f_a, [])).\n"
                              "expr(e1, variable(global_e, [])).\n"
                              "\n"
                              "var(v7, fn_main).\n"
                              "var(v6, local_f_b).\n"
                              "var(v5, local_f_a).\n"
                              "var(v4, fn_f).\n"
                              "var(v3, fn_puts).\n"
                              "var(v2, global_e).\n"
                              "var(v1, global_e).\n");
  // Read after the definition, e is the second Var; both functions share it.
  const Ast::Expr *readOfE = &*std::prev(module.exprs.end());
  // The newest Expr stands at the front, so the last element is the oldest, e1.
  EXPECT_EQ(std::get<Ast::VariableExpr>(readOfE->kind).var->id, 2);
  EXPECT_FALSE(Errormsg::hadErrors);
}

// The assignment before the asm is already translated when the function fails, so s1, e1 and e2
// stay in the facts. The function keeps its func clause with formals and locals, but its entry is
// empty.
TEST_F(FileTest, AGivenUpFunctionLeavesItsRecordsAndTheNextIsTranslated) {
  cil::Varinfo *globalX = m.global("x");
  m.addVar(globalX);
  cil::Varinfo *p = m.variable("p");
  cil::Varinfo *localX = m.variable("x");
  m.addFun(m.function("bad", {p}, {localX},
                      {m.instr(m.set(localX, m.num(1))), m.instr(m.asmInstr()), m.ret()}));
  // The failed function has a local x too. That main reads global_x shows that the locals of a
  // function are forgotten when the next begins, even after a failure.
  m.addFun(m.function("main", {}, {}, {m.ret(m.use(globalX))}));

  std::string reports;
  const Ast::Module &module = translateQuietly(&reports);
  EXPECT_TRUE(Errormsg::hadErrors);
  EXPECT_NE(reports.find("Unimplemented: transformation of Asm is unimplemented"),
            std::string::npos);
  EXPECT_EQ(factFile(module), "prog(globals([v1]), functions([f1, f2]), entry(s2)).\n"
                              "\n"
                              "func(f2, fn_main, formals([]), locals([]), entry(s2)).\n"
                              "func(f1, fn_bad, formals([v3]), locals([v4]), entry()).\n"
                              "\n"
                              "stmt(s2, return(e3)).\n"
                              "stmt(s1, assign(e2, e1)).\n"
                              "\n"
                              "expr(e3, variable(global_x, [])).\n"
                              "expr(e2, variable(local_bad_x, [])).\n"
                              "expr(e1, number(1)).\n"
                              "\n"
                              "var(v5, fn_main).\n"
                              "var(v4, local_bad_x).\n"
                              "var(v3, local_bad_p).\n"
                              "var(v2, fn_bad).\n"
                              "var(v1, global_x).\n");
}

// A goto from before L into M, inside L, where M jumps back to L: L's block
// would ask for M while M's translation is under way, so L is translated
// later, by its block, and the goto to it lands before it.
TEST_F(FileTest, AGotoBackToAStatementEnclosingTheGotosOwnTargetLandsBeforeIt) {
  cil::Varinfo *x = m.variable("x");
  // The two statements refer to each other: M jumps to L, and L contains M. So L is made with an
  // empty branch first, and M is pushed into it once it exists.
  cil::Stmt *outer = m.labelled("L", m.ifStmt(m.use(x), {}, {}));
  cil::Stmt *inner = m.labelled("M", m.ifStmt(m.use(x), {m.jump(outer)}, {}));
  outer->body->bstmts.push_back(inner);
  m.addFun(m.function("spin", {}, {x}, {m.jump(inner), outer}));
  m.addFun(m.function("main", {}, {}, {m.ret()}));
  std::string reports;
  const Ast::Module &module = translateQuietly(&reports);
  EXPECT_FALSE(Errormsg::hadErrors) << reports;
  EXPECT_EQ(clauses(module, "func("), "func(f2, fn_main, formals([]), locals([]), entry(s9)).\n"
                                      "func(f1, fn_spin, formals([]), locals([v2]), entry(s8)).\n");
  // The goto at the top asks for M before L is reached. M's empty else is s1, s2 is the skip that
  // stands in for L, s3 jumps to it and s4 is M itself. Then come the first goto s5, L's empty
  // else s6 and L as s7, whose then branch is the M already made. The block s8 places s2 directly
  // before s7, so the jump back enters L from its start.
  EXPECT_EQ(clauses(module, "stmt("), "stmt(s9, return(e2)).\n"
                                      "stmt(s8, block([s5, s2, s7])).\n"
                                      "stmt(s7, if(e1, s4, s6)).\n"
                                      "stmt(s6, skip).\n"
                                      "stmt(s5, goto(s4)).\n"
                                      "stmt(s4, if(e1, s3, s1)).\n"
                                      "stmt(s3, goto(s2)).\n"
                                      "stmt(s2, skip).\n"
                                      "stmt(s1, skip).\n");
}

// A body of one statement gets no block of its own, so with two functions of one return each, s1
// belongs to the first and s2 to the second. The entry s2 therefore means that the second function
// was chosen.
TEST_F(FileTest, EntryPoint) {
  struct Case {
    const char *name;
    std::string entryPointName;
    std::vector<std::string> functions; // "!" first: the function is given up
    std::string prog;
  };
  const std::vector<Case> cases = {
      {"no function of that name",
       "main",
       {"f", "g"},
       "prog(globals([]), functions([f1, f2]), entry())."},
      {"another entry point named",
       "start",
       {"main", "start"},
       "prog(globals([]), functions([f1, f2]), entry(s2))."},
      {"the last of two definitions",
       "main",
       {"main", "main"},
       "prog(globals([]), functions([f1, f2]), entry(s2))."},
      {"a given-up entry point", "main", {"!main"}, "prog(globals([]), functions([f1]), entry())."},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // The builder is shared by the cases, so the functions of the case before must be removed, and
    // the counters reset for f1 and s1 to hold again.
    m.file.globals.clear();
    resetCounters();
    cil::entryPointName = k.entryPointName;
    for (const std::string &name : k.functions) {
      // The mark is cut from the name, and the body becomes an asm instruction, which the
      // translation gives up on.
      const bool fails = name.front() == '!';
      m.addFun(m.function(fails ? name.substr(1) : name, {}, {},
                          {fails ? m.instr(m.asmInstr()) : m.ret()}));
    }
    const Ast::Module &module = translateQuietly();
    EXPECT_EQ(clauses(module, "prog("), k.prog + "\n");
  }
}

TEST_F(FileTest, TheInitFunctionComesLast) {
  cil::Varinfo *g = m.global("g");
  m.addVar(g);
  m.addFun(m.function("main", {}, {}, {m.ret()}));
  // The init function hangs on the file's globinit field and not in the list of globals. Its Var
  // v3 and its func f2 still follow those of main.
  m.file.globinit = m.function("__globinit_t", {}, {}, {m.instr(m.set(g, m.num(1)))});
  const Ast::Module &module = translateQuietly();
  EXPECT_EQ(clauses(module, "func("),
            "func(f2, fn___globinit_t, formals([]), locals([]), entry(s2)).\n"
            "func(f1, fn_main, formals([]), locals([]), entry(s1)).\n");
  EXPECT_EQ(clauses(module, "var("), "var(v3, fn___globinit_t).\n"
                                     "var(v2, fn_main).\n"
                                     "var(v1, global_g).\n");
}

// The counters run on from file to file within a process. The empty file uses up a module id but
// no Var, so g is v1 in the second file and h is v2 in the third.
TEST_F(FileTest, EmptyFileAndSecondFileContinueTheNumbering) {
  const Ast::Module &first = translateQuietly();
  // The four line breaks after the prog line separate the five parts, and they are printed even
  // when the parts are empty.
  EXPECT_EQ(factFile(first), "prog(globals([]), functions([]), entry()).\n\n\n\n\n");
  m.addVar(m.global("g"));
  const Ast::Module &second = translateQuietly();
  EXPECT_EQ(second.id, first.id + 1);
  EXPECT_EQ(clauses(second, "var("), "var(v1, global_g).\n");
  // Without this the third file would still hold g, which would take v2 and push h to v3.
  m.file.globals.clear();
  m.addVar(m.global("h"));
  EXPECT_EQ(clauses(translateQuietly(), "var("), "var(v2, global_h).\n");
}

TEST_F(FileTest, Names) {
  // The variable's type is a typedef of a function type. The expected name fn_on_exit shows that
  // the typedef is looked through when the prefix is chosen; count, a plain variable, gets
  // global_.
  cil::Typeinfo *handler = m.a.make<cil::Typeinfo>();
  handler->tname = "handler_t";
  handler->ttype = m.funType();
  m.addVarDecl(m.global("on_exit", cil::mkNamedType(m.a, handler)));
  m.addVarDecl(m.global("count"));
  m.addFun(m.function("a_b", {}, {m.variable("c")}, {m.ret()}));
  m.addFun(m.function("a", {m.variable("b_c")}, {}, {m.ret()}));
  const Ast::Module &module = translateQuietly();
  // a_b's c and a's b_c join to the same name: the later one is set apart.
  EXPECT_EQ(clauses(module, "var("), "var(v6, local_a_b_c___0).\n"
                                     "var(v5, fn_a).\n"
                                     "var(v4, local_a_b_c).\n"
                                     "var(v3, fn_a_b).\n"
                                     "var(v2, global_count).\n"
                                     "var(v1, fn_on_exit).\n");
  // A declared function is listed among the globals; a defined one is not.
  EXPECT_EQ(clauses(module, "prog("), "prog(globals([v1, v2]), functions([f1, f2]), entry()).\n");
}

TEST_F(FileTest, BreakContinueAndSwitchArePreparedAway) {
  cil::Varinfo *x = m.variable("x");
  cil::Varinfo *y = m.variable("y");
  // while (1) { if (x) break; y = 1; }
  cil::Stmt *loop =
      m.loop({m.ifStmt(m.use(x), {m.simple(cil::Stmt::Break)}, {}), m.instr(m.set(y, m.num(1)))});
  m.addFun(m.function("main", {}, {x, y}, {loop}));
  // switch (x) { case 1: y = 1; break; default: y = 2; continue in a loop }
  cil::Stmt *one = m.instr(m.set(y, m.num(1)));
  cil::Label caseOne;
  caseOne.kind = cil::Label::Case;
  caseOne.exp = m.num(1);
  // The labelled statement stands both in the body of the switch and in its list of cases, by the
  // same pointer, so the label has to be on this very node.
  one->labels.push_back(caseOne);
  cil::Stmt *other = m.instr(m.set(y, m.num(2)));
  cil::Label defaultLabel;
  defaultLabel.kind = cil::Label::Default;
  other->labels.push_back(defaultLabel);
  cil::Stmt *choice = m.simple(cil::Stmt::Switch);
  choice->exp = m.use(x);
  choice->body = m.block({one, m.simple(cil::Stmt::Break), other});
  choice->cases = {one, other};
  // The break inside the switch leaves the switch alone, and the continue after it belongs to the
  // loop around both.
  m.addFun(m.function("g", {}, {x, y}, {m.loop({choice, m.simple(cil::Stmt::Continue)})}));

  std::string reports;
  const Ast::Module &module = translateQuietly(&reports);
  EXPECT_FALSE(Errormsg::hadErrors) << reports;
  EXPECT_EQ(reports, "");
  // main's break became the goto of its loop head: { while (!x) { y = 1; } break: ; }.
  const std::string stmts = clauses(module, "stmt(");
  // The leading if (x) break has turned into the negated condition e4 of the while. s1 is what
  // remains of the loop body, and the skip s3 is the place after the loop where the break label
  // ends up.
  EXPECT_NE(stmts.find("stmt(s4, block([s2, s3])).\nstmt(s3, skip).\nstmt(s2, while(e4, s1)).\n"),
            std::string::npos)
      << stmts;
  EXPECT_NE(clauses(module, "expr(").find("expr(e4, not(e3)).\n"), std::string::npos);
  EXPECT_NE(
      clauses(module, "func(").find("func(f1, fn_main, formals([]), locals([v2,v3]), entry(s4))."),
      std::string::npos);
  // An empty entry would mean that a function was given up, so this covers g as well, whose
  // statements are not compared.
  for (const Ast::Fun &fun : module.funs)
    EXPECT_NE(fun.entry, nullptr) << fun.name;
}

TEST_F(FileTest, AGotoTargetJoinedWithLaterInstructionsIsTheStmtItsBlockHolds) {
  cil::Varinfo *x = m.variable("x");
  cil::Varinfo *y = m.variable("y");
  // The target is made first because the jump needs its pointer, although in the function it
  // stands after the if that holds the jump.
  cil::Stmt *target = m.labelled("L", m.instr(m.set(y, m.num(1))));
  // if (x) goto L; { L: y = 1; y = 2; } return;
  m.addFun(m.function("main", {}, {x, y},
                      {m.ifStmt(m.use(x), {m.jump(target)}, {}),
                       m.blockStmt({target, m.instr(m.set(y, m.num(2)))}), m.ret()}));
  const Ast::Module &module = translateQuietly();
  const auto &body = std::get<Ast::BlockStmt>(module.entry->kind).stmts;
  ASSERT_EQ(body.size(), 3u);
  const auto &branch = std::get<Ast::IfStmt>(body[0]->kind);
  // Pointers are compared here: the goto must name the Stmt that the function's block holds, not a
  // second translation of the same code. That Stmt is a block of the two assignments, so the jump
  // still arrives before y = 1.
  EXPECT_EQ(std::get<Ast::GotoStmt>(branch.thenStmt->kind).target, body[1]);
  EXPECT_EQ(std::get<Ast::BlockStmt>(body[1]->kind).stmts.size(), 2u);
}

// The builder places the globals on successive lines, hence t.c:1 to t.c:3. The body of main is
// empty, so no expression trace mixes with the lines about the file.
TEST_F(FileTest, VerboseTraceOfTheFile) {
  cil::Varinfo *g = m.global("g");
  m.addVarDecl(g);
  m.addVar(g);
  m.addFun(m.function("main", {}, {}, {}));
  Errormsg::verboseFlag = true;
  std::string log;
  translateQuietly(&log);
  Errormsg::verboseFlag = false;
  EXPECT_EQ(log, "Transforming file\n"
                 "Transforming GVarDecl(g) at t.c:1\n"
                 "Transforming GVar(g) at t.c:2\n"
                 "Transforming GFun(main) at t.c:3\n"
                 "Finished transforming file\n");

  std::string quiet;
  // The same file is translated once more with the flag off, so the flag alone accounts for the
  // missing trace.
  translateQuietly(&quiet);
  EXPECT_EQ(quiet, "");
}

} // namespace
