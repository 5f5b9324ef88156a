// Merging real C files: the merged program must behave like the files
// compiled separately and linked, and its names follow the renaming rule.

#include "cil/builtins.h"
#include "cil/cil.h"
#include "cil/errormsg.h"
#include "frontc/frontc.h"
#include "frontc_fixture.h"
#include "merge/mergecil.h"
#include "passes/rmtmps.h"
#include "printer/printer.h"
#include "test_temp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cil::Global;

const std::string fixtures = std::string(VARNEL_SOURCE_DIR) + "/tests/merge/";

std::string readFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string &path, const std::string &text) {
  std::ofstream out(path);
  out << text;
}

class MergeTest : public ::testing::Test {
protected:
  void SetUp() override {
    cil::initCIL();
    Errormsg::hadErrors = false;
  }

  std::vector<std::unique_ptr<cil::File>> parse(const std::vector<std::string> &paths) {
    std::vector<std::unique_ptr<cil::File>> files;
    for (const std::string &p : paths)
      files.push_back(Frontc::parse(p)());
    return files;
  }

  std::unique_ptr<cil::File> merge(const std::vector<std::string> &paths) {
    auto files = parse(paths);
    return Mergecil::merge(files, "merged");
  }

  // Sources given as text, written to the temporary folder.
  std::vector<std::string> sources(const std::string &test, const std::vector<std::string> &texts) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      paths.push_back(varnel_test::scratchDir() + test + "_" + static_cast<char>('a' + i) + ".c");
      writeFile(paths.back(), texts[i]);
    }
    return paths;
  }

  static std::string print(cil::File &file) { return frontc_test::printed(file); }

  // Builds the sources with gcc -m32 and runs them under qemu-i386; the
  // program's output, or a line saying what failed.
  static std::string buildAndRun(const std::string &name, const std::string &sources,
                                 const std::string &flags = "") {
    std::string exe = varnel_test::scratchDir() + name + ".exe";
    std::string out = varnel_test::scratchDir() + name + ".out";
    std::string log = varnel_test::scratchDir() + name + ".log";
    std::string cc = "gcc -m32 -w " + flags + " -o " + exe + " " + sources + " >" + log + " 2>&1";
    if (std::system(cc.c_str()) != 0) return "compile failed: " + readFile(log);
    std::string run = "qemu-i386 " + exe + " >" + out + " 2>&1";
    if (std::system(run.c_str()) != 0) return "run failed: " + readFile(out);
    return readFile(out);
  }

  // The merged program, printed, behaves like the original linked from
  // separately compiled files; with unused declarations removed too.
  void expectSameBehaviour(const std::string &name, const std::vector<std::string> &paths) {
    std::string joined;
    for (const std::string &p : paths)
      joined += p + " ";
    std::string expected = buildAndRun(name + "_orig", joined, "-I" + fixtures + name);
    ASSERT_EQ(expected.find("failed"), std::string::npos) << expected;

    auto merged = merge(paths);
    std::string mergedC = varnel_test::scratchDir() + name + "_merged.c";
    writeFile(mergedC, print(*merged));
    EXPECT_EQ(buildAndRun(name + "_merged", mergedC), expected) << mergedC;

    Rmtmps::removeUnusedTemps(*merged);
    std::string prunedC = varnel_test::scratchDir() + name + "_pruned.c";
    writeFile(prunedC, print(*merged));
    EXPECT_EQ(buildAndRun(name + "_pruned", prunedC), expected) << prunedC;
  }

  static std::vector<std::string> fixture(const std::string &dir,
                                          const std::vector<std::string> &names) {
    std::vector<std::string> paths;
    for (const std::string &n : names)
      paths.push_back(fixtures + dir + "/" + n);
    return paths;
  }
};

// The variable or function a global declares or defines, or null.
const cil::Varinfo *varOf(const Global *g) {
  if (g->kind == Global::GVar || g->kind == Global::GVarDecl) return g->varinfo;
  if (g->kind == Global::GFun) return g->fundec->svar;
  return nullptr;
}
std::string varName(const Global *g) {
  return varOf(g) ? varOf(g)->vname : "";
}

// How many globals of a kind carry each name.
std::map<std::string, int> countNames(const cil::File &f, Global::Kind kind) {
  std::map<std::string, int> counts;
  for (const Global *g : f.globals) {
    if (g->kind != kind) continue;
    switch (kind) {
    case Global::GCompTag:
    case Global::GCompTagDecl:
      ++counts[g->compinfo->cname];
      break;
    case Global::GEnumTag:
      ++counts[g->enuminfo->ename];
      break;
    case Global::GType:
      ++counts[g->typeinfo->tname];
      break;
    default:
      ++counts[varName(g)];
    }
  }
  return counts;
}

const cil::Fundec *function(const cil::File &f, const std::string &name) {
  for (const Global *g : f.globals)
    if (g->kind == Global::GFun && g->fundec->svar->vname == name) return g->fundec;
  return nullptr;
}

TEST_F(MergeTest, SharedHeaderProgramBehavesLikeLinkedFiles) {
  expectSameBehaviour("shapes", fixture("shapes", {"main.c", "geom.c", "stats.c"}));
}

TEST_F(MergeTest, ClashingNamesProgramBehavesLikeLinkedFiles) {
  expectSameBehaviour("clashes", fixture("clashes", {"a.c", "b.c", "c.c", "d.c", "e.c"}));
}

TEST_F(MergeTest, SharedHeaderNamesFollowTheRenamingRule) {
  auto merged = merge(fixture("shapes", {"main.c", "geom.c", "stats.c"}));
  EXPECT_EQ(merged->fileName, "merged");
  EXPECT_EQ(merged->globinit, nullptr);
  auto funs = countNames(*merged, Global::GFun);
  // The static function of two files: the second copy renamed.
  EXPECT_EQ(funs["helper"], 1);
  EXPECT_EQ(funs["helper___0"], 1);
  // The header's inline function: one copy for all files.
  EXPECT_EQ(funs["sq"], 1);
  EXPECT_EQ(funs.count("sq___0"), 0u);
  auto vars = countNames(*merged, Global::GVar);
  EXPECT_EQ(vars["hidden"], 1);
  EXPECT_EQ(vars["hidden___0"], 1);
  EXPECT_EQ(vars["counter"], 1);
  EXPECT_EQ(vars["names"], 1);
  // The same struct and typedef in each file: one definition each.
  auto comps = countNames(*merged, Global::GCompTag);
  EXPECT_EQ(comps["point"], 1);
  EXPECT_EQ(comps["list"], 1);
  EXPECT_EQ(countNames(*merged, Global::GType)["Point"], 1);
  EXPECT_EQ(countNames(*merged, Global::GEnumTag).size(), 1u);
  // A local named like a global of another file is renamed.
  const cil::Fundec *mainFn = function(*merged, "main");
  ASSERT_NE(mainFn, nullptr);
  bool renamedTotal = false;
  for (const cil::Varinfo *v : mainFn->slocals) {
    EXPECT_NE(v->vname, "total");
    renamedTotal = renamedTotal || v->vname == "total___0";
  }
  EXPECT_TRUE(renamedTotal);
  // Every type definition precedes every variable and function.
  bool seenOther = false;
  for (const Global *g : merged->globals) {
    bool isType = g->kind == Global::GType || g->kind == Global::GCompTag ||
                  g->kind == Global::GCompTagDecl || g->kind == Global::GEnumTag ||
                  g->kind == Global::GEnumTagDecl;
    EXPECT_FALSE(isType && seenOther) << cil::d_shortglobal(g);
    seenOther = seenOther || !isType;
  }
}

TEST_F(MergeTest, ClashingNamesAreMadeDistinct) {
  auto merged = merge(fixture("clashes", {"a.c", "b.c", "c.c", "d.c", "e.c"}));
  auto vars = countNames(*merged, Global::GVar);
  EXPECT_EQ(vars["count"], 1);
  EXPECT_EQ(vars["count___0"], 1);
  EXPECT_EQ(vars["count___1"], 1);
  // The static variable does not take the typedef's name.
  EXPECT_EQ(vars["T___0"], 1);
  EXPECT_EQ(countNames(*merged, Global::GType)["T"], 1);
  // A second, different struct buf is renamed; the two different enum mode
  // became int and are gone.
  auto comps = countNames(*merged, Global::GCompTag);
  EXPECT_EQ(comps["buf"], 1);
  EXPECT_EQ(comps["buf___0"], 1);
  EXPECT_EQ(countNames(*merged, Global::GEnumTag).count("mode"), 0u);
  // The inline copy of b.c, used there before its definition, is gone with
  // its forward declaration.
  auto funs = countNames(*merged, Global::GFun);
  EXPECT_EQ(funs["inc"], 1);
  EXPECT_EQ(funs.size(), 7u); // inc, main, get_b..get_e, twice
  for (const Global *g : merged->globals)
    EXPECT_EQ(varName(g).rfind("inc___", 0), std::string::npos);
  // One name, one global: the declaration made before the definition keeps
  // its place, the tentative definition goes.
  auto decls = countNames(*merged, Global::GVarDecl);
  EXPECT_EQ(decls["shared"], 1);
  EXPECT_EQ(vars["shared"], 1);
  EXPECT_EQ(vars["tentative"], 1);
}

// The two examples of the merger's notes, as C files.
TEST_F(MergeTest, RenamingAndIsomorphismExamples) {
  auto one = merge(sources("example1", {
                                           "struct pt { int x; int y; };\n"
                                           "struct buf { int len; };\n"
                                           "static int count;\n"
                                           "extern int shared;\n"
                                           "int get(struct pt *p) { return p->x + count; }\n",
                                           "struct pt { int x; int y; };\n"
                                           "struct buf { char *data; };\n"
                                           "static int count;\n"
                                           "int shared = 1;\n"
                                           "static int get;\n",
                                       }));
  std::vector<std::string> order;
  for (const Global *g : one->globals) {
    if (g->kind == Global::GCompTag) order.push_back("struct " + g->compinfo->cname);
    if (g->kind == Global::GVar || g->kind == Global::GVarDecl || g->kind == Global::GFun)
      order.push_back(varName(g));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"struct pt", "struct buf", "struct buf___0", "count",
                                             "shared", "get", "count___0", "shared", "get___0"}));
  // The declaration of the earlier file lost its `extern`.
  for (const Global *g : one->globals) {
    if (varName(g) == "shared") {
      EXPECT_EQ(g->varinfo->vstorage, cil::Storage::NoStorage);
    }
  }

  auto two = merge(sources("example2", {
                                           "struct foo;\n"
                                           "extern struct foo *global;\n"
                                           "struct foo *use(void) { return global; }\n",
                                           "struct bar { int x; struct bar *next; };\n"
                                           "extern struct bar *global;\n"
                                           "struct foo { int y; };\n"
                                           "extern struct foo another;\n",
                                       }));
  const cil::Fundec *use = function(*two, "use");
  ASSERT_NE(use, nullptr);
  const cil::Type *ret = use->svar->vtype->base;
  ASSERT_EQ(ret->kind, cil::Type::TPtr);
  ASSERT_EQ(ret->base->kind, cil::Type::TComp);
  EXPECT_EQ(ret->base->compinfo->cname, "bar");
  auto comps = countNames(*two, Global::GCompTag);
  EXPECT_EQ(comps["bar"], 1);
  EXPECT_EQ(comps["foo"], 1);
  EXPECT_EQ(countNames(*two, Global::GVarDecl)["global"], 1);
}

TEST_F(MergeTest, IncompatibleDeclarationsStopTheMerge) {
  struct Case {
    const char *name, *first, *second;
  };
  const Case cases[] = {
      {"int_kinds", "extern int x;\n", "long long x = 1;\n"},
      {"arity", "int f(int a);\n", "int f(int a, int b) { return a + b; }\n"},
      {"array_size", "extern int t[3];\n", "int t[4];\n"},
      {"varargs", "int g(int a, ...);\n", "int g(int a) { return a; }\n"},
  };
  for (const Case &c : cases) {
    auto files = parse(sources(c.name, {c.first, c.second}));
    EXPECT_THROW(Mergecil::merge(files, "merged"), Errormsg::Error) << c.name;
    EXPECT_TRUE(Errormsg::hadErrors) << c.name;
    Errormsg::hadErrors = false;
  }
}

// Two definitions of one external function: a copy identical to the first
// goes, one that differs stays beside it with a warning, though both have the
// same checksum. Under --compdb (the linker's rule) either is an error.
TEST_F(MergeTest, SecondDefinitionIsDroppedOnlyWhenIdentical) {
  struct Case {
    const char *name, *second;
    int definitions;
  };
  const Case cases[] = {
      {"identical", "int h(int x) { return x + 1; }\n", 1},
      {"same_checksum", "int h(int x) { return x + 2; }\n", 2},
  };
  for (const Case &c : cases) {
    auto files = parse(sources(c.name, {"int h(int x) { return x + 1; }\n", c.second}));
    auto merged = Mergecil::merge(files, "merged");
    int definitions = 0;
    for (const Global *g : merged->globals)
      if (g->kind == Global::GFun && g->fundec->svar->vname == "h") ++definitions;
    EXPECT_EQ(definitions, c.definitions) << c.name << "\n" << print(*merged);

    auto again = parse(sources(c.name, {"int h(int x) { return x + 1; }\n", c.second}));
    Mergecil::Merge refusing("merged", {}, Mergecil::SecondDefinitions::Refuse);
    for (auto &file : again)
      refusing.add(std::move(file));
    EXPECT_THROW(refusing.finish(), Errormsg::Error) << c.name;
    Errormsg::hadErrors = false;
  }
}

TEST_F(MergeTest, CompatibleDeclarationsTakeTheDefinitionsType) {
  auto merged = merge(sources("combine", {
                                             "extern int t[];\n"
                                             "int f();\n"
                                             "int use(void) { return t[1] + f(2); }\n",
                                             "int t[3] = {1, 2, 3};\n"
                                             "int f(int n) { return n; }\n",
                                         }));
  int seen = 0;
  for (const Global *g : merged->globals) {
    if (varName(g) == "t") {
      ++seen;
      ASSERT_EQ(varOf(g)->vtype->kind, cil::Type::TArray);
      EXPECT_NE(varOf(g)->vtype->length, nullptr);
    }
    if (varName(g) == "f") {
      ++seen;
      EXPECT_TRUE(varOf(g)->vtype->params.has_value());
    }
  }
  EXPECT_EQ(seen, 4);
}

// Most globals of the first file have nothing that moves to another file's
// entity; they print as those the merge rebuilt: no `x += e` where the
// lvalue holds a pointer type or a moved field (a rebuilt value no longer
// shares the lvalue), and a definition keeps its parameter names whatever a
// later prototype says.
TEST_F(MergeTest, GlobalsNothingMovesInPrintAsRebuiltOnes) {
  const std::string bump = "void bump(void *p, struct s *q, int (*tab)[4], int i) {\n"
                           "  ((struct s *)p)->n += 2;\n"
                           "  q->n++;\n"
                           "  (*tab)[i] -= 3;\n"
                           "  tab[i][1] *= 5;\n"
                           "}\n";
  auto merged = merge(sources("unmoved", {
                                             "struct s { int n; };\n" + bump +
                                                 "int area(int width, int height) {\n"
                                                 "  return width * height;\n"
                                                 "}\n",
                                             "struct s { int n; };\n"
                                             "int area(int w, int h);\n"
                                             "static " +
                                                 bump,
                                         }));
  std::string text = print(*merged);
  auto count = [&](const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("((struct s *)p)->n = ((struct s *)p)->n + 2;"), 2u) << text;
  // The second file's field moved to the first file's struct.
  EXPECT_EQ(count("q->n ++;"), 1u) << text;
  EXPECT_EQ(count("q->n = q->n + 1;"), 1u) << text;
  EXPECT_EQ(count("(*tab)[i] -= 3;"), 2u) << text;
  EXPECT_EQ(count("(*(tab + i))[1] = (*(tab + i))[1] * 5;"), 2u) << text;
  EXPECT_EQ(count("int area(int width , int height )"), 1u) << text;
}

TEST_F(MergeTest, FileWithGlobalInitializerStopsTheMerge) {
  auto files = parse(sources("globinit", {"int a;\n", "int b;\n"}));
  cil::getGlobInit(*files[1]);
  EXPECT_THROW(Mergecil::merge(files, "merged"), Errormsg::Error);
}

} // namespace
