/*
 * Runs visitors over a small hand-built function, a lone instruction and one large generated body,
 * then checks what the tree looks like afterwards. `Program` holds the arena and the tree. A test
 * derives a visitor from `CilVisitor` or `Renamer`, lets `visitCilFile` or a narrower entry point
 * call its hooks, and reads the same tree again. Each hook answers with a `VisitAction`, which
 * settles whether a node is entered, left alone or replaced. Pointers saved before a visit carry
 * much of the checking: statements keep their address, while an instruction whose operands change
 * becomes a new object.
 */
#include "cil/cil.h"
#include "cil/visitor.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <string>
#include <vector>

using namespace cil;

namespace {

// int f(int p) { int x, y; x = x + p; if (x) { log(x); return x; } return 0; }
struct Program {
  // The order of these members matters: `a` is bound to the arena of `file`, and the initializer
  // of `f` allocates from `a`, so `file` has to be constructed first.
  File file;
  Arena &a = *file.arena;
  Varinfo *p, *x, *y, *logFn;
  Fundec *f = a.make<Fundec>();
  Stmt *set, *call, *ret, *ifs;

  static Location at(int line) { return {line, internFileName("t.c"), line * 10}; }

  Varinfo *local(const char *name) {
    Varinfo *v = a.make<Varinfo>();
    v->vname = name;
    v->vtype = intType();
    return v;
  }
  const Exp *use(Varinfo *v) { return mkLvalExp(a, var(a, v)); }

  Program() {
    p = local("p");
    x = local("x");
    y = local("y");
    logFn = makeGlobalVar(a, "log",
                          mkFunType(a, voidType(), std::vector<Param>{{"", intType(), {}}}, false));
    f->svar = makeGlobalVar(
        a, "f", mkFunType(a, intType(), std::vector<Param>{{"p", intType(), {}}}, false));
    f->sformals = {p};
    f->slocals = {x, y};
    set = mkStmtOneInstr(
        a, mkSet(a, var(a, x), mkBinOp(a, BinOp::PlusA, use(x), use(p), intType()), at(2)));
    // The null first argument stands where the result would be stored, as `log(x);` drops its
    // result.
    call = mkStmtOneInstr(a, mkCall(a, nullptr, use(logFn), {use(x)}, at(3)));
    ret = mkStmt(a, Stmt::Return);
    ret->exp = use(x);
    ret->loc = at(4);
    ifs = mkStmt(a, Stmt::If);
    ifs->exp = use(x);
    ifs->body = mkBlock(a, {call, ret});
    ifs->elseBlock = mkBlock(a, {});
    ifs->loc = at(3);
    // This return gets no location and no member of its own; tests reach it as the third statement
    // of the body.
    Stmt *ret0 = mkStmt(a, Stmt::Return);
    ret0->exp = zero();
    // Tests index this list: the `if` has to stay at 1 and the final return at 2.
    f->sbody = mkBlock(a, {set, ifs, ret0});
    Global *g = mkGlobal(a, Global::GFun, at(1));
    g->fundec = f;
    file.globals = {g};
  }
};

// Looks through variable lvalues and binary operators, so for `x + p` it finds both. Any other
// kind, such as a cast, gives false without being searched, and so does a variable inside a memory
// lvalue; a false result means absence only for trees made of the first two kinds.
bool mentions(const Exp *e, const Varinfo *v) {
  switch (e->kind) {
  case Exp::Lval:
    return e->lval->host == Lval::Var && e->lval->var == v;
  case Exp::BinOp:
    return mentions(e->e1, v) || mentions(e->e2, v);
  default:
    return false;
  }
}

// Answers just the question of which variable a use refers to; rebuilding the expressions and
// instructions around a changed use is left to the visitor. Both variables belong to the caller's
// arena.
class Renamer : public CilVisitor {
public:
  Renamer(Arena &a, Varinfo *from, Varinfo *to) : CilVisitor(a), from(from), to(to) {}
  VisitAction<Varinfo *> vvrbl(Varinfo *v) override {
    return v == from ? VisitAction<Varinfo *>::changeTo(to)
                     : VisitAction<Varinfo *>::skipChildren();
  }
  Varinfo *from, *to;
};

TEST(Visitor, RenamesEveryUseAndKeepsStatementsInPlace) {
  Program prog;
  // Saved before the visit, to show later that the call was replaced by a new instruction. The old
  // one is still read at the end of the test, which works because the arena keeps it.
  const Instr *callBefore = prog.call->instrs[0];
  const Exp *ret0 = prog.f->sbody->bstmts[2]->exp;
  Renamer r(prog.a, prog.x, prog.y);
  visitCilFile(r, prog.file);

  // Statements are updated in place: the same objects, new contents.
  ASSERT_EQ(prog.f->sbody->bstmts[1], prog.ifs);
  const Instr *set = prog.set->instrs[0];
  EXPECT_EQ(set->lval->var, prog.y);
  EXPECT_TRUE(mentions(set->exp, prog.y));
  EXPECT_FALSE(mentions(set->exp, prog.x));
  EXPECT_TRUE(mentions(set->exp, prog.p));
  EXPECT_EQ(prog.ifs->exp->lval->var, prog.y);
  EXPECT_EQ(prog.ret->exp->lval->var, prog.y);
  EXPECT_NE(prog.call->instrs[0], callBefore);
  EXPECT_EQ(prog.call->instrs[0]->args[0]->lval->var, prog.y);
  // Untouched parts keep their identity; declarations are not uses.
  EXPECT_EQ(prog.f->sbody->bstmts[2]->exp, ret0);
  // The callee `log` holds no use of `x`, so the new call shares that expression with the old one.
  EXPECT_EQ(prog.call->instrs[0]->exp, callBefore->exp);
  EXPECT_EQ(prog.f->slocals, (std::vector<Varinfo *>{prog.x, prog.y}));
}

TEST(Visitor, DeletesAndMultipliesInstructions) {
  Program prog;
  // The list in the action takes the place of the visited instruction: an empty list removes it,
  // and two entries put two in its slot. Here both entries are the same pointer, so the doubled
  // statement holds one object twice.
  struct Deleter : CilVisitor {
    using CilVisitor::CilVisitor;
    VisitAction<std::vector<const Instr *>> vinst(const Instr *i) override {
      if (i->kind == Instr::Call) return VisitAction<std::vector<const Instr *>>::changeTo({});
      return VisitAction<std::vector<const Instr *>>::changeTo({i, i});
    }
  } d(prog.a);
  const Instr *set = prog.set->instrs[0];
  visitCilFile(d, prog.file);
  // The statement itself stays in the body; only its instruction list becomes empty.
  EXPECT_TRUE(prog.call->instrs.empty());
  EXPECT_EQ(prog.set->instrs, (std::vector<const Instr *>{set, set}));
}

// The order of the calls: lvalue, variable use, then every offset including
// the final "no offset"; expressions before their types.
TEST(Visitor, VisitsChildrenInOrder) {
  Arena a;
  Varinfo *x = makeGlobalVar(a, "x", intType());
  Varinfo *q = makeGlobalVar(a, "q", intPtrType());
  // x = *q + (int)x;
  const Instr *i = mkSet(a, var(a, x),
                         mkBinOp(a, BinOp::PlusA, mkLvalExp(a, mkMem(a, mkLvalExp(a, var(a, q)))),
                                 mkCast(a, intType(), mkLvalExp(a, var(a, x))), intType()),
                         locUnknown);
  struct Recorder : CilVisitor {
    using CilVisitor::CilVisitor;
    // Each hook adds its word before the children are visited, so the log is in preorder. The
    // default action `{}` lets the visit go on into the children.
    std::string log;
    VisitAction<Varinfo *> vvrbl(Varinfo *v) override {
      log += "var:" + v->vname + " ";
      return {};
    }
    VisitAction<const Exp *> vexpr(const Exp *) override {
      log += "exp ";
      return {};
    }
    VisitAction<const Lval *> vlval(const Lval *) override {
      log += "lval ";
      return {};
    }
    VisitAction<const Offset *> voffs(const Offset *) override {
      log += "off ";
      return {};
    }
    VisitAction<const Type *> vtype(const Type *) override {
      log += "type ";
      return {};
    }
    VisitAction<std::vector<const Instr *>> vinst(const Instr *) override {
      log += "instr ";
      return {};
    }
  } r(a);
  std::vector<const Instr *> out = visitCilInstr(r, i);
  // In the second row the first `exp` is the whole sum, the second is `*q`, and the third is the
  // `q` inside it. Of the two closing `off`, the first belongs to `q` and the second to the
  // dereference. In the last row the cast reports its type before its operand, while the sum
  // reports its type after both operands.
  EXPECT_EQ(r.log, "instr lval var:x off "                // target
                   "exp exp lval exp lval var:q off off " // *q
                   "exp type exp lval var:x off type ");  // (int)x, then the + type
  EXPECT_EQ(out, std::vector<const Instr *>{i});          // nothing changed
}

TEST(Visitor, ChangeDoChildrenPostVisitsTheReplacementThenPostProcesses) {
  Program prog;
  // Replaces `x + p` by `p + x`, lets the children be renamed, then wraps
  // the result in a cast.
  struct Swapper : Renamer {
    using Renamer::Renamer;
    const Exp *seenByPost = nullptr;
    VisitAction<const Exp *> vexpr(const Exp *e) override {
      if (e->kind != Exp::BinOp) return {};
      // The replacement is itself a binary operator. The visit goes straight to its children
      // without offering it to this hook again; a second swap would bring back the old order.
      const Exp *swapped = mkBinOp(arena, e->binop, e->e2, e->e1, e->type);
      return VisitAction<const Exp *>::changeDoChildrenPost(swapped, [this](const Exp *done) {
        seenByPost = done;
        return mkCast(arena, uintType(), done);
      });
    }
  } s(prog.a, prog.x, prog.y);
  visitCilFile(s, prog.file);
  const Exp *e = prog.set->instrs[0]->exp;
  ASSERT_EQ(e->kind, Exp::CastE);
  // The post step receives the sum after its children were renamed, and the cast it returns is
  // stored as the final expression.
  EXPECT_EQ(e->e1, s.seenByPost);
  EXPECT_EQ(e->e1->e1->lval->var, prog.p);
  EXPECT_EQ(e->e1->e2->lval->var, prog.y); // renamed after the change
}

TEST(Visitor, SkipChildrenLeavesTheInsideAlone) {
  Program prog;
  struct SkipIf : Renamer {
    using Renamer::Renamer;
    // Skipping the `if` shields its condition as well as its two branches, so `x` survives in both
    // the condition and the return, while the assignment before it is renamed.
    VisitAction<Stmt *> vstmt(Stmt *s) override {
      return s->kind == Stmt::If ? VisitAction<Stmt *>::skipChildren() : VisitAction<Stmt *>{};
    }
  } s(prog.a, prog.x, prog.y);
  visitCilFile(s, prog.file);
  EXPECT_EQ(prog.set->instrs[0]->lval->var, prog.y);
  EXPECT_EQ(prog.ifs->exp->lval->var, prog.x);
  EXPECT_EQ(prog.ret->exp->lval->var, prog.x);
}

TEST(Visitor, QueuedInstructionsGoBeforeTheirInstructionOrStatement) {
  Program prog;
  prog.ifs->labels.push_back({Label::Named, "L", true, nullptr, Program::at(3)});
  struct Queuer : CilVisitor {
    using CilVisitor::CilVisitor;
    const Instr *marker = nullptr;
    Location seenAt;
    VisitAction<Varinfo *> vvrbl(Varinfo *v) override {
      if (v->vname == "x") {
        seenAt = currentLoc;
        queueInstr({marker});
      }
      return {};
    }
  } q(prog.a);
  q.marker = mkSet(prog.a, var(prog.a, prog.y), one(), locUnknown);
  const Instr *set = prog.set->instrs[0];
  Stmt *ret = prog.ret;
  visitCilFile(q, prog.file);

  // Queued inside an instruction: before that instruction, same statement.
  EXPECT_EQ(prog.set->instrs, (std::vector<const Instr *>{q.marker, q.marker, set}));
  // Queued in the condition: the if becomes { queued; if ... }, labels outside.
  ASSERT_EQ(prog.ifs->kind, Stmt::Block);
  ASSERT_EQ(prog.ifs->labels.size(), 1u);
  Block *b = prog.ifs->body;
  ASSERT_EQ(b->bstmts.size(), 2u);
  EXPECT_EQ(b->bstmts[0]->instrs, std::vector<const Instr *>{q.marker});
  Stmt *inner = b->bstmts[1];
  EXPECT_EQ(inner->kind, Stmt::If);
  EXPECT_TRUE(inner->labels.empty());
  // Queued in a return value: the return statement is wrapped in place.
  EXPECT_EQ(ret->kind, Stmt::Block);
  EXPECT_EQ(ret->body->bstmts[1]->kind, Stmt::Return);
  // The current location was the statement's while visiting it, and is
  // restored afterwards.
  EXPECT_EQ(q.seenAt, Program::at(4));
  EXPECT_TRUE(currentLoc.isUnknown());
}

TEST(Visitor, QueueLeftNonEmptyOutsideABodyIsABug) {
  Program prog;
  CilVisitor v(prog.a);
  v.queueInstr({mkSet(prog.a, var(prog.a, prog.x), one(), locUnknown)});
  // Capture has to begin before the throwing call, since the message is printed on standard error
  // and is not taken from the exception.
  testing::internal::CaptureStderr();
  EXPECT_THROW(visitCilStmt(v, prog.set), Errormsg::Error);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Visitor's instruction queue is not empty\n. You should only use queueInstr "
                     "inside a function body!"),
            std::string::npos);
}

TEST(Visitor, FormalsAreWrittenBackIntoTheFunctionType) {
  Program prog;
  struct Retyper : CilVisitor {
    using CilVisitor::CilVisitor;
    VisitAction<Varinfo *> vvdec(Varinfo *v) override {
      // The hook edits the variable in place and returns the default action; carrying the new name
      // and type over to the function's type is the visitor's part.
      if (v->vname == "p") {
        v->vname = "q";
        v->vtype = uintType();
      }
      return {};
    }
  } r(prog.a);
  visitCilFile(r, prog.file);
  // Fetched after the visit, so that the check sees whatever type the function has by then.
  const Type *ft = prog.f->svar->vtype;
  ASSERT_TRUE(ft->params && ft->params->size() == 1);
  EXPECT_EQ((*ft->params)[0].name, "q");
  EXPECT_EQ((*ft->params)[0].type, uintType());
}

// The pipeline runs on a thread with a big stack; so does this test.
void onBigStack(void (*body)()) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 512 shifted left by 20 is 536,870,912 bytes, or 512 MiB.
  pthread_attr_setstacksize(&attr, 512u << 20);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void *f) -> void * {
                  reinterpret_cast<void (*)()>(f)();
                  return nullptr;
                },
                reinterpret_cast<void *>(body)),
            0);
  // Waiting here makes sure that the expectations inside `body` are recorded before the calling
  // test ends.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

void longListsAndDeepExpressions();

TEST(Visitor, LongListsAndDeepExpressions) {
  onBigStack(longListsAndDeepExpressions);
}

void longListsAndDeepExpressions() {
  Program prog;
  // Each round wraps the previous sum as the left operand, giving 20,000 nested sums with 20,001
  // uses of `x`. A visitor that recurses into operands goes that deep, which is why this runs on
  // the big stack.
  const Exp *deep = prog.use(prog.x);
  for (int k = 0; k < 20000; ++k)
    deep = mkBinOp(prog.a, BinOp::PlusA, deep, prog.use(prog.x), intType());
  std::vector<Stmt *> many;
  for (int k = 0; k < 50000; ++k)
    many.push_back(mkStmtOneInstr(prog.a, mkSet(prog.a, var(prog.a, prog.x), one(), locUnknown)));
  many.push_back(mkStmtOneInstr(prog.a, mkSet(prog.a, var(prog.a, prog.x), deep, locUnknown)));
  // Replaces the small body with 50,001 assignments, the last of which carries the deep
  // expression.
  prog.f->sbody->bstmts = many;
  Renamer r(prog.a, prog.x, prog.y);
  visitCilFile(r, prog.file);
  EXPECT_EQ(prog.f->sbody->bstmts.front()->instrs[0]->lval->var, prog.y);
  // Looks at the right operand of the outermost sum, which is visited after the whole left nest
  // has been finished.
  EXPECT_EQ(prog.f->sbody->bstmts.back()->instrs[0]->exp->e2->lval->var, prog.y);
}

} // namespace
