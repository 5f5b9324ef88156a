/*
 * Builds one small well-formed program in memory, damages it and looks at what Check::checkFile
 * returns and writes to standard error. The Program constructor leaves the file consistent; a test
 * then edits its variable, statements or globals in place, and check() runs the checker and hands
 * back the captured text. The table-driven test expects false and a given message for each kind of
 * damage, while the other tests cover programs that pass and a report that leaves the result true.
 */
#include "cil/cil.h"
#include "passes/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace cil;

namespace {

// int main(void) { int x; x = 1; return x; }
struct Program {
  File file;
  // Refers into file, so file has to stay declared first: members are initialised in declaration
  // order, and main already allocates from this arena.
  Arena &a = *file.arena;
  Fundec *main = a.make<Fundec>();
  Varinfo *x;
  Stmt *set, *ret;
  // The first local, x, gets 1000, a number that the expected messages below spell out.
  int nextId = 1000;

  // Only makes the variable; the caller lists it in slocals, or leaves that out to get a variable
  // that no function holds.
  Varinfo *local(const char *name, const Type *t = intType()) {
    Varinfo *v = a.make<Varinfo>();
    v->vname = name;
    v->vtype = t;
    v->vid = nextId++;
    return v;
  }
  Global *add(Global::Kind k) {
    Global *g = mkGlobal(a, k, {3, internFileName("t.c"), 0});
    file.globals.push_back(g);
    return g;
  }

  Program() {
    main->svar = makeGlobalVar(a, "main", mkFunType(a, intType(), std::vector<Param>{}, false));
    x = local("x");
    main->slocals = {x};
    set = mkStmtOneInstr(a, mkSet(a, var(a, x), one(), {5, internFileName("t.c"), 0}));
    ret = mkStmt(a, Stmt::Return);
    ret->exp = mkLvalExp(a, var(a, x));
    main->sbody = mkBlock(a, {set, ret});
    add(Global::GFun)->fundec = main;
  }

  // Checks and returns what went to standard error.
  std::string check(bool expected) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Check::checkFile({}, file), expected);
    return testing::internal::GetCapturedStderr();
  }
};

TEST(CheckFile, AWellFormedProgramPassesSilently) {
  Program p;
  EXPECT_EQ(p.check(true), "");
}

// C calls a function without prototype with what it is given.
TEST(CheckFile, ACallWithoutPrototypePasses) {
  // std::nullopt as the parameter list stands for a missing prototype, where main's empty vector
  // stands for (void).
  Program p;
  Varinfo *f = makeGlobalVar(p.a, "f", mkFunType(p.a, intType(), std::nullopt, false));
  p.file.globals.insert(p.file.globals.begin(), mkGlobal(p.a, Global::GVarDecl, locUnknown));
  p.file.globals.front()->varinfo = f;
  p.set->instrs = {mkCall(p.a, nullptr, mkLvalExp(p.a, var(p.a, f)), {zero()}, locUnknown)};
  EXPECT_EQ(p.check(true), "");
}

struct Broken {
  const char *what;
  std::function<void(Program &)> breakIt;
  const char *message;
};

TEST(CheckFile, ReportsProblemsAsWarnings) {
  const std::vector<Broken> cases = {
      {"assigning an int to a pointer", [](Program &p) { p.x->vtype = intPtrType(); },
       "t.c:5: Warning: Type mismatch:"},
      {"a local missing from the locals", [](Program &p) { p.main->slocals.clear(); },
       "Warning: Unknown id (1000) for x"},
      {"two varinfos with one id",
       [](Program &p) {
         Varinfo *y = p.local("y");
         y->vid = p.x->vid;
         p.main->slocals.push_back(y);
       },
       "Id 1000 is already defined (y)"},
      {"a label defined twice",
       [](Program &p) {
         for (Stmt *s : {p.set, p.ret})
           s->labels.push_back({Label::Named, "L", true, nullptr, locUnknown});
       },
       "Multiply defined label L"},
      {"a goto out of the function",
       [](Program &p) {
         // Labelled but never put in the body, so the goto has a named target that the function
         // does not hold.
         Stmt *elsewhere = mkEmptyStmt(p.a);
         elsewhere->labels.push_back({Label::Named, "L", true, nullptr, locUnknown});
         Stmt *g = mkStmt(p.a, Stmt::Goto);
         g->target = elsewhere;
         p.main->sbody->bstmts.insert(p.main->sbody->bstmts.begin(), g);
       },
       "Target of \"goto L\" statement does not appear in function body"},
      {"a statement in two places", [](Program &p) { p.main->sbody->bstmts.push_back(p.set); },
       "Statement is shared"},
      {"a return without value in an int function", [](Program &p) { p.ret->exp = nullptr; },
       "Invalid return value"},
      {"a struct used but never defined",
       [](Program &p) {
         Compinfo *c = p.a.make<Compinfo>();
         c->cname = "foo";
         p.x->vtype = mkPtrType(p.a, mkCompType(p.a, c));
         // With x now a pointer to a struct, x = 1 and return x would bring type mismatches of
         // their own, so both uses go.
         p.set->instrs.clear();
         p.ret->exp = zero();
       },
       "\nWarning: Compinfo struct foo is referenced but not defined\n"},
      {"a pointer comparison",
       [](Program &p) {
         Varinfo *q = p.local("q", intPtrType());
         p.main->slocals.push_back(q);
         p.set->instrs = {mkSet(p.a, var(p.a, p.x),
                                mkBinOp(p.a, BinOp::Lt, mkLvalExp(p.a, var(p.a, q)),
                                        mkLvalExp(p.a, var(p.a, q)), intType()),
                                locUnknown)};
       },
       "Non-arithmetic type"},
  };
  for (const Broken &c : cases) {
    SCOPED_TRACE(c.what);
    Program p;
    c.breakIt(p);
    EXPECT_NE(p.check(false).find(c.message), std::string::npos);
  }
}

TEST(CheckFile, AFatalReportEndsOnlyThatGlobal) {
  Program p;
  // Calling what a typedef makes an int is a bug...
  Typeinfo *ti = p.a.make<Typeinfo>();
  ti->tname = "int_t";
  ti->ttype = intType();
  p.file.globals.insert(p.file.globals.begin(), p.add(Global::GType));
  p.file.globals.pop_back();
  p.file.globals.front()->typeinfo = ti;
  Varinfo *f = makeGlobalVar(p.a, "f", mkNamedType(p.a, ti));
  Global *decl = mkGlobal(p.a, Global::GVarDecl, locUnknown);
  decl->varinfo = f;
  p.file.globals.insert(p.file.globals.begin() + 1, decl);
  p.set->instrs = {mkCall(p.a, nullptr, mkLvalExp(p.a, var(p.a, f)), {}, locUnknown)};
  // ...which does not by itself make the result false; a later global is
  // still checked.
  std::string err = p.check(true);
  EXPECT_NE(err.find("Call to a non-function"), std::string::npos);
  // The variable comes from local(), so it is not global, and it stands after main: its message
  // shows that checking went on past the global with the bad call, which is still in the file.
  p.add(Global::GVarDecl)->varinfo = p.local("local_at_top");
  err = p.check(false);
  EXPECT_NE(err.find("Non-global variable local_at_top"), std::string::npos);
}

} // namespace
