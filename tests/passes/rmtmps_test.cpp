/*
 * Builds small files in memory, runs Rmtmps::removeUnusedTemps on them and compares what is left
 * by name and order. The fixture's helpers append a global to the file and most hand back what it
 * holds, so the order of the helper calls is the order in which remaining() lists the survivors;
 * local, ret and call then fill in the functions. The pass edits the file in place, which lets a
 * test change the result and run it again. The tests cover which globals are roots, what counts as
 * a use, which labels survive and what keepUnused or another root predicate changes.
 */
#include "cil/cil.h"
#include "passes/rmtmps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cil;

namespace {

class RemoveUnused : public testing::Test {
protected:
  File file;
  Arena &a = *file.arena;

  // keepUnused is static and outlives the fixture; left set, it would make the pass remove nothing
  // in the tests that run afterwards.
  void TearDown() override { Rmtmps::keepUnused = false; }

  Global *add(Global::Kind k) {
    Global *g = mkGlobal(a, k, locUnknown);
    file.globals.push_back(g);
    return g;
  }
  // The storage decides much of a test's outcome: an uncalled Static function can go, while main
  // with the default storage stays.
  Fundec *fun(const char *name, Storage st = Storage::NoStorage) {
    Fundec *f = a.make<Fundec>();
    f->svar = makeGlobalVar(a, name, mkFunType(a, intType(), std::vector<Param>{}, false));
    f->svar->vstorage = st;
    f->sbody = mkBlock(a, {});
    add(Global::GFun)->fundec = f;
    return f;
  }
  Varinfo *globalVar(const char *name, const Type *t, Global::Kind k,
                     Storage st = Storage::NoStorage) {
    Varinfo *v = makeGlobalVar(a, name, t);
    v->vstorage = st;
    add(k)->varinfo = v;
    return v;
  }
  Typeinfo *typedefOf(const char *name, const Type *t) {
    Typeinfo *ti = a.make<Typeinfo>();
    ti->tname = name;
    ti->ttype = t;
    add(Global::GType)->typeinfo = ti;
    return ti;
  }
  Compinfo *structDef(const char *name, std::vector<const Type *> fieldTypes) {
    Compinfo *c = a.make<Compinfo>();
    c->cname = name;
    c->cdefined = true;
    for (const Type *t : fieldTypes) {
      Fieldinfo *f = a.make<Fieldinfo>();
      f->fcomp = c;
      // The size before the push is the new field's index, so two types give f0 and f1.
      f->fname = "f" + std::to_string(c->cfields.size());
      f->ftype = t;
      c->cfields.push_back(f);
    }
    add(Global::GCompTag)->compinfo = c;
    return c;
  }
  Varinfo *local(Fundec *f, const char *name, const Type *t = intType()) {
    Varinfo *v = a.make<Varinfo>();
    v->vname = name;
    v->vtype = t;
    f->slocals.push_back(v);
    return v;
  }
  Stmt *ret(Fundec *f, const Exp *e) {
    Stmt *s = mkStmt(a, Stmt::Return);
    s->exp = e;
    f->sbody->bstmts.push_back(s);
    return s;
  }
  // Takes the variable rather than the Fundec, so a call can also go through a prototype's own
  // variable.
  Stmt *call(Fundec *f, Varinfo *fn) {
    Stmt *s = mkStmtOneInstr(a, mkCall(a, nullptr, mkLvalExp(a, var(a, fn)), {}, locUnknown));
    f->sbody->bstmts.push_back(s);
    return s;
  }

  // The names of what is left, in order.
  std::string remaining() const {
    std::string out;
    for (const Global *g : file.globals) {
      std::string name;
      switch (g->kind) {
      case Global::GFun:
        // The parentheses tell a definition from a declaration of the same name, as in "used, ...,
        // used()".
        name = g->fundec->svar->vname + "()";
        break;
      case Global::GVar:
      case Global::GVarDecl:
        name = g->varinfo->vname;
        break;
      case Global::GType:
        name = "type " + g->typeinfo->tname;
        break;
      case Global::GCompTag:
      case Global::GCompTagDecl:
        name = "struct " + g->compinfo->cname;
        break;
      case Global::GEnumTag:
        name = "enum " + g->enuminfo->ename;
        break;
      default:
        name = "other";
      }
      out += (out.empty() ? "" : ", ") + name;
    }
    return out;
  }
};

// static int helper(void) {...}, extern int unused_decl; typedef int T;
// int main(void) { int tmp; return 0; }
TEST_F(RemoveUnused, OnlyMainAndNothingInsideItSurvive) {
  // Three globals that nothing refers to and that are no roots: a static function, an extern
  // declaration and a typedef. tmp is the same case inside main.
  Fundec *helper = fun("helper", Storage::Static);
  ret(helper, zero());
  globalVar("unused_decl", intType(), Global::GVarDecl, Storage::Extern);
  typedefOf("T", intType());
  Fundec *main = fun("main");
  local(main, "tmp");
  ret(main, zero());
  Rmtmps::removeUnusedTemps(file);
  EXPECT_EQ(remaining(), "main()");
  EXPECT_TRUE(main->slocals.empty());
}

TEST_F(RemoveUnused, KeepsWhatTheRootsReachTransitively) {
  // struct S { int f0; }; typedef struct S TS; typedef int Unused; struct U {...};
  Compinfo *s = structDef("S", {intType()});
  // One of the chains under test: main's local v has type TS, which names struct S, so both types
  // have to stay.
  Typeinfo *ts = typedefOf("TS", mkCompType(a, s));
  typedefOf("Unused", intType());
  structDef("U", {intType()});
  // static int leaf; static int used(void) { return leaf; }
  // static int middle(void) { return unusedLeaf(); } (nobody calls middle)
  Varinfo *leaf = globalVar("leaf", intType(), Global::GVar, Storage::Static);
  Fundec *used = fun("used", Storage::Static);
  ret(used, mkLvalExp(a, var(a, leaf)));
  Fundec *unusedLeaf = fun("unusedLeaf", Storage::Static);
  Fundec *middle = fun("middle", Storage::Static);
  // A reference from a function that is itself unreachable saves nothing: middle names unusedLeaf,
  // yet both are expected to go.
  call(middle, unusedLeaf->svar);
  // inline int inl(void) {} is not a root; extern int ext(void) {} is.
  Fundec *inl = fun("inl");
  inl->svar->vinline = true;
  fun("ext", Storage::Extern);
  // int main(void) { TS v; int p; used(); return &p != 0; }
  Varinfo *proto = globalVar("used", used->svar->vtype, Global::GVarDecl, Storage::Static);
  // The prototype was appended last; this moves it to the front, ahead of the definition, so it
  // comes first in the expected list.
  file.globals.insert(file.globals.begin(), file.globals.back());
  file.globals.pop_back();
  Fundec *main = fun("main");
  Varinfo *v = local(main, "v", mkNamedType(a, ts));
  Varinfo *p = local(main, "p");
  // The call goes through the prototype's variable, not used->svar, and still has to keep the
  // definition and, through its body, leaf.
  call(main, proto);
  // Taking the address of p is its only use, and it is enough to keep p among the locals.
  ret(main, mkBinOp(a, BinOp::Ne, mkAddrOf(a, var(a, p)), zero(), intType()));
  Rmtmps::removeUnusedTemps(file);
  EXPECT_EQ(remaining(), "used, struct S, type TS, leaf, used(), ext(), main()");
  // v is only declared: gone, though its type stays (locals' types count).
  EXPECT_EQ(main->slocals, std::vector<Varinfo *>{p});
  (void)v;
}

// A use counts wherever a function holds it: a case label, asm operands, the
// length of a local's array type, a sizeof in a local's attribute, a cast's
// type, an index; anything else goes.
TEST_F(RemoveUnused, UsesCountWhereverAFunctionHoldsThem) {
  // Static variables are no roots, so each one stays only if the function's use of it is found;
  // unused is the counterexample.
  auto staticVar = [&](const char *name) {
    return globalVar(name, intType(), Global::GVar, Storage::Static);
  };
  Varinfo *inCase = staticVar("inCase");
  Varinfo *asmIn = staticVar("asmIn");
  Varinfo *asmOut = staticVar("asmOut");
  Varinfo *len = staticVar("len");
  Varinfo *index = staticVar("index");
  staticVar("unused");
  Typeinfo *inAttribute = typedefOf("InAttribute", intType());
  typedefOf("Unused", intType());
  Compinfo *inCast = structDef("InCast", {intType()});

  Fundec *main = fun("main");
  // int sized[len] __attribute__((aligned(sizeof(InAttribute)))); int arr[4];
  Varinfo *sized = local(main, "sized", mkArrayType(a, intType(), mkLvalExp(a, var(a, len))));
  AttrParam *size = a.make<AttrParam>();
  size->kind = AttrParam::ASizeOf;
  size->type = mkNamedType(a, inAttribute);
  sized->vattr = {mkAttr("aligned", {size})};
  Varinfo *arr = local(main, "arr", mkArrayType(a, intType(), integer(a, 4)));
  // __asm__("" : "=r"(asmOut) : "r"(asmIn));
  InlineAsm *parts = a.make<InlineAsm>();
  // asmOut is only written, never read; being an output operand is use enough.
  parts->outputs = {{"=r", var(a, asmOut)}};
  parts->inputs = {{"r", mkLvalExp(a, var(a, asmIn))}};
  Instr *inlineAsm = a.make<Instr>();
  inlineAsm->kind = Instr::Asm;
  inlineAsm->inlineAsm = parts;
  main->sbody->bstmts.push_back(mkStmtOneInstr(a, inlineAsm));
  // case inCase: return arr[index] + ((struct InCast *)0 != 0);
  const Lval *element = addOffsetLval(a, mkIndex(a, mkLvalExp(a, var(a, index))), var(a, arr));
  // The struct is reached only through the pointer type of a cast null, with no variable or field
  // of that type.
  const Exp *cast = mkCast(a, mkPtrType(a, mkCompType(a, inCast)), zero());
  Stmt *r = ret(main, mkBinOp(a, BinOp::PlusA, mkLvalExp(a, element),
                              mkBinOp(a, BinOp::Ne, cast, zero(), intType()), intType()));
  // The label sits straight on the return, with no switch around it, so the label itself is the
  // one place that mentions inCase.
  r->labels = {{Label::Case, "", true, mkLvalExp(a, var(a, inCase)), locUnknown}};

  Rmtmps::removeUnusedTemps(file);
  EXPECT_EQ(remaining(),
            "inCase, asmIn, asmOut, len, index, type InAttribute, struct InCast, main()");
  EXPECT_EQ(main->slocals, std::vector<Varinfo *>{arr});
}

TEST_F(RemoveUnused, LabelsStayOnlyWhileAGotoUsesThem) {
  Fundec *main = fun("main");
  auto label = [](const char *name, bool fromSource) {
    return Label{Label::Named, name, fromSource, nullptr, locUnknown};
  };
  Stmt *unused = ret(main, zero());
  unused->labels = {label("unused", true)};
  Stmt *two = ret(main, zero());
  // With several labels on a goto's target one is kept, and a label from the source wins over a
  // generated one: "cil" is passed over for "first", and "second" goes as well.
  two->labels = {label("cil", false), label("first", true), label("second", true)};
  Stmt *cilOnly = ret(main, zero());
  cilOnly->labels = {label("a", false), label("b", false)};
  // Without a source label the first generated one stays. The case label is not up for removal,
  // but the kept label moves ahead of it: case, a, b becomes a, case.
  cilOnly->labels.insert(cilOnly->labels.begin(), {Label::Case, "", true, one(), locUnknown});
  Stmt *g1 = mkStmt(a, Stmt::Goto);
  g1->target = two;
  Stmt *g2 = mkStmt(a, Stmt::Goto);
  g2->target = cilOnly;
  main->sbody->bstmts.insert(main->sbody->bstmts.begin(), {g1, g2});

  Rmtmps::removeUnusedTemps(file);
  EXPECT_TRUE(unused->labels.empty());
  ASSERT_EQ(two->labels.size(), 1u);
  EXPECT_EQ(two->labels[0].name, "first");
  ASSERT_EQ(cilOnly->labels.size(), 2u);
  EXPECT_EQ(cilOnly->labels[0].name, "a");
  EXPECT_EQ(cilOnly->labels[1].kind, Label::Case);

  // Once the goto is gone, so is the label.
  main->sbody->bstmts.erase(main->sbody->bstmts.begin());
  Rmtmps::removeUnusedTemps(file);
  EXPECT_TRUE(two->labels.empty());
}

// The pass has to pick a label for each goto's target, so a target with none ends in a message and
// an Errormsg::Error.
TEST_F(RemoveUnused, GotoToAStatementWithoutLabelIsABug) {
  Fundec *main = fun("main");
  Stmt *target = ret(main, zero());
  Stmt *g = mkStmt(a, Stmt::Goto);
  g->target = target;
  main->sbody->bstmts.insert(main->sbody->bstmts.begin(), g);
  testing::internal::CaptureStderr();
  EXPECT_THROW(Rmtmps::removeUnusedTemps(file), Errormsg::Error);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "rmtmps: destination of statement does not have labels"),
            std::string::npos);
}

TEST_F(RemoveUnused, PragmaCilnoremoveIsTheOnlyPragmaRoot) {
  fun("helper", Storage::Static);
  structDef("Kept", {intType()});
  typedefOf("T", intType());
  structDef("Gone", {intType()});
  Global *pragma = add(Global::GPragma);
  pragma->pragma =
      mkAttr("cilnoremove", {mkAStr(a, "helper"), mkAStr(a, "struct  Kept"), mkAStr(a, "type T"),
                             mkAStr(a, "bogus x y"), mkAInt(a, 3)});
  Global *other = add(Global::GPragma);
  other->pragma = mkAttr("pack", {mkAStr(a, "Gone")});
  testing::internal::CaptureStderr();
  Rmtmps::removeUnusedTemps(file);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(remaining(), "helper(), struct Kept, type T, other, other");
  std::size_t first = err.find("Invalid argument to pragma cilnoremove");
  ASSERT_NE(first, std::string::npos);
  // Searching again from first + 1 finds a second warning, one for each bad argument.
  EXPECT_NE(err.find("Invalid argument to pragma cilnoremove", first + 1), std::string::npos);
}

TEST_F(RemoveUnused, KeepUnusedLeavesTheFileAlone) {
  fun("helper", Storage::Static);
  Fundec *main = fun("main");
  local(main, "tmp");
  Rmtmps::keepUnused = true;
  Rmtmps::removeUnusedTemps(file);
  EXPECT_EQ(remaining(), "helper(), main()");
  EXPECT_EQ(main->slocals.size(), 1u);
}

// lib is not static but goes under this predicate, while the static and uncalled init stays for
// its constructor attribute alone.
TEST_F(RemoveUnused, CompleteProgramRootsAreMainAndConstructors) {
  fun("lib");
  Fundec *init = fun("init", Storage::Static);
  init->svar->vattr = {mkAttr("constructor")};
  fun("main");
  Rmtmps::removeUnusedTemps(file, Rmtmps::isCompleteProgramRoot);
  EXPECT_EQ(remaining(), "init(), main()");
}

} // namespace
