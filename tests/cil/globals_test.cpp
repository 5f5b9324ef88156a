/*
 * Checks the per-file initialiser function and the walk over a file's globals. getGlobInit creates
 * the function on first use and stores it in the file's globinit field, not in the globals list,
 * so iterGlobals has to visit it separately after the listed globals. The walk also sets the
 * process-wide currentLoc before each callback, which is why the test that uses it resets the
 * location at the end.
 */
#include "core_model.h"

#include "cil/cil.h"

#include <gtest/gtest.h>

namespace {

using namespace cil;
using core_test::Model;

TEST(GlobInit, NameFollowsTheFileName) {
  EXPECT_EQ(globInitName("foo.c"), "__globinit_foo");
  EXPECT_EQ(globInitName("lib/a-b.i"), "__globinit_a_b");
  // Directories go first, then the last extension, and dots or dashes that remain become
  // underscores: "dir.x/foo.bar.c" gives "foo.bar" and then "foo_bar".
  EXPECT_EQ(globInitName("dir.x/foo.bar.c"), "__globinit_foo_bar");
  EXPECT_EQ(globInitName("C:\\w\\main"), "__globinit_main");
  EXPECT_EQ(globInitName("noext"), "__globinit_noext");
  // The name starts with its only dot, so all of it counts as extension and nothing is left after
  // the prefix.
  EXPECT_EQ(globInitName("a/.hidden"), "__globinit_");
  EXPECT_EQ(globInitName("x+y.c"), "__globinit_x+y");
}

TEST(GlobInit, IsMadeOnceAndKeptOutOfTheGlobals) {
  File file;
  file.fileName = "src/prog.c";
  Fundec *f = getGlobInit(file);
  EXPECT_EQ(getGlobInit(file), f);
  EXPECT_EQ(file.globinit, f);
  EXPECT_TRUE(file.globals.empty());
  EXPECT_EQ(f->svar->vname, "__globinit_prog");
  EXPECT_TRUE(f->svar->vglob);
  const Type *t = f->svar->vtype;
  ASSERT_EQ(t->kind, Type::TFun);
  EXPECT_EQ(t->base, voidType());
  // The parameter list must be present and empty, which differs from having no list; the ASSERT
  // also guards the dereference below.
  ASSERT_TRUE(t->params.has_value());
  EXPECT_TRUE(t->params->empty());
  EXPECT_FALSE(t->isVarArg);
  EXPECT_TRUE(f->sformals.empty());
  EXPECT_TRUE(f->slocals.empty());
  ASSERT_NE(f->sbody, nullptr);
  EXPECT_TRUE(f->sbody->bstmts.empty());
}

TEST(IterGlobals, SetsTheLocationAndVisitsTheInitFunctionLast) {
  File file;
  file.fileName = "t.c";
  Arena &a = *file.arena;
  Global *g1 = mkGlobal(a, Global::GVarDecl, Model::at(1));
  g1->varinfo = makeGlobalVar(a, "x", intType());
  Global *g2 = mkGlobal(a, Global::GText, Model::at(2));
  g2->text = "// hi";
  file.globals = {g1, g2};
  std::vector<std::pair<Global::Kind, Location>> seen;
  iterGlobals(file, [&](Global *g) { seen.push_back({g->kind, currentLoc}); });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second, Model::at(1));
  EXPECT_TRUE(seen[1].second.isUnknown());
  // From here on the file has an initialiser, so the second walk makes three calls instead of two.
  Fundec *init = getGlobInit(file);
  seen.clear();
  Fundec *visited = nullptr;
  iterGlobals(file, [&](Global *g) {
    seen.push_back({g->kind, currentLoc});
    if (g->kind == Global::GFun)
      visited = g->fundec;
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].first, Global::GFun);
  EXPECT_TRUE(seen[2].second.isUnknown());
  EXPECT_EQ(visited, init);
  currentLoc = locUnknown;
}

TEST(Globals, MakeGlobalVarGivesFreshIds) {
  Arena a;
  Varinfo *x = makeGlobalVar(a, "x", intType());
  Varinfo *y = makeGlobalVar(a, "y", intType());
  EXPECT_TRUE(x->vglob);
  EXPECT_EQ(x->vstorage, Storage::NoStorage);
  EXPECT_TRUE(x->vdecl.isUnknown());
  EXPECT_GT(x->vid, 0);
  EXPECT_NE(x->vid, y->vid);
  EXPECT_EQ(get_globalLoc(mkGlobal(a, Global::GText, Model::at(4))), locUnknown);
}

} // namespace
