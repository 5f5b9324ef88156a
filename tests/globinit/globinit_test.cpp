#include "globinit/globinit.h"

#include "program_builder.h"

#include "cil/errormsg.h"
#include "cil/settings.h"
#include "printer/printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>

namespace {

using globinit_test::describe;
using globinit_test::Program;

// Gives each test known settings and a private log, so that messages can be compared exactly. The
// log is separate from stderr, where warnings go; tests that expect warnings capture stderr
// themselves.
class GlobinitTest : public ::testing::Test {
protected:
  void SetUp() override {
    cil::entryPointName = "main";
    cil::doCheck = false;
    Errormsg::verboseFlag = false;
    // Kept so that TearDown can put the channel back before the temporary file is closed;
    // otherwise later logging would write to a closed stream.
    savedLog_ = Errormsg::logChannel;
    log_ = std::tmpfile();
    Errormsg::logChannel = log_;
  }
  void TearDown() override {
    Errormsg::logChannel = savedLog_;
    std::fclose(log_);
    cil::entryPointName = "main";
    cil::doCheck = false;
    Errormsg::verboseFlag = false;
  }

  // Returns all that was logged since SetUp, not just what is new since the last call. Reading up
  // to the end leaves the position there, so later messages are appended and the function may be
  // called again.
  std::string logText() {
    std::fflush(log_);
    std::rewind(log_);
    std::string text;
    // The character is held in an int because EOF lies outside the range of unsigned char values
    // that fgetc returns.
    for (int c; (c = std::fgetc(log_)) != EOF;)
      text += static_cast<char>(c);
    return text;
  }

private:
  std::FILE *savedLog_ = nullptr;
  std::FILE *log_ = nullptr;
};

// The init function's assignments, checking the shape every extraction
// leaves: one instruction statement, every instruction at no location.
std::vector<std::string> assignments(const cil::File &f) {
  std::vector<std::string> out;
  // A file without an init function gives the same empty list as one whose init function has no
  // statements. Tests that care about the difference look at globinit directly.
  if (f.globinit == nullptr) return out;
  const auto &stmts = f.globinit->sbody->bstmts;
  // Zero statements are allowed: an aggregate initialiser without entries yields no assignment.
  EXPECT_LE(stmts.size(), 1u);
  for (const cil::Stmt *s : stmts) {
    EXPECT_EQ(s->kind, cil::Stmt::Instr);
    EXPECT_TRUE(s->labels.empty());
    for (const cil::Instr *i : s->instrs) {
      // The assignments have no source line of their own, so they must carry the unknown location.
      EXPECT_TRUE(i->loc.isUnknown()) << describe(i);
      out.push_back(describe(i));
    }
  }
  return out;
}

// Names of the variable definitions that still have an initialiser.
std::set<std::string> keptInitialisers(const cil::File &f) {
  std::set<std::string> names;
  for (const cil::Global *g : f.globals)
    if (g->kind == cil::Global::GVar && g->init != nullptr) names.insert(g->varinfo->vname);
  return names;
}

// Matches definitions only, since a declaration has another kind. Gives null when the file does
// not define the function.
const cil::Global *findFunction(const cil::File &f, const std::string &name) {
  for (const cil::Global *g : f.globals)
    if (g->kind == cil::Global::GFun && g->fundec->svar->vname == name) return g;
  return nullptr;
}

// Index of the global after which `name`'s definition comes, or -1.
long indexOfFunction(const cil::File &f, const std::string &name) {
  for (size_t i = 0; i < f.globals.size(); ++i)
    if (f.globals[i]->kind == cil::Global::GFun && f.globals[i]->fundec->svar->vname == name)
      return static_cast<long>(i);
  // Callers that look at the neighbours before the function must rule this value out or know that
  // the function is there.
  return -1;
}

// ------------------------------------------------------------ which variables, which assignments

struct ExtractionCase {
  // Becomes the gtest case name, so it may hold only letters, digits and underscores.
  const char *name;
  std::function<void(Program &)> build; // adds globals; `main` is added after them
  // Expected text of the init function's instructions, in execution order.
  std::vector<std::string> assignments;
  // Variables that must still have their initialiser afterwards. One that is neither here nor
  // assigned either had no initialiser or had an empty one.
  std::set<std::string> kept;
};

// Each row pairs a builder with the expected split between assignments and kept initialisers. The
// rule under test goes by the type of the variable: if a pointer occurs anywhere in it, the whole
// initialiser moves, otherwise it stays.
const ExtractionCase extractionCases[] = {
    {"PointerGlobalsLoseTheirInitialisers",
     [](Program &p) {
       cil::Varinfo *x = p.define("x", cil::intType());
       p.define("p", cil::intPtrType(), p.single(p.addrOf(x)));
       // A string literal assigned to a char pointer stays a single assignment; it is not split
       // into characters.
       p.define("s", cil::charPtrType(), p.single(p.string("abc")));
     },
     {"p = &x", "s = \"abc\""},
     {}},
    {"VariablesWithoutPointersKeepTheirInitialisers",
     [](Program &p) {
       p.define("n", cil::intType(), p.single(p.num(5)));
       const cil::Type *buf = p.array(cil::charType(), 4);
       // A character array holds no pointer, so its element list stays in place.
       p.define("buf", buf,
                p.elements(buf, {p.single(p.num('a')), p.single(p.num('b')), p.single(p.num('c')),
                                 p.single(p.num(0))}));
       cil::Compinfo *pair = p.comp("pair");
       p.field(pair, "a", cil::intType());
       p.field(pair, "b", cil::intType());
       p.define("s", p.type(pair), p.members(pair, {p.single(p.num(1)), p.single(p.num(2))}));
       // A pointer without an initialiser has nothing to move, so it appears in neither expected
       // list.
       p.define("uninitialised", cil::intPtrType());
     },
     {},
     {"n", "buf", "s"}},
    {"StructIsExtractedWholeIncludingNonPointerMembers",
     [](Program &p) {
       // The int member k moves along with name: the variable is taken as a whole or not at all.
       cil::Compinfo *named = p.comp("named");
       p.field(named, "k", cil::intType());
       p.field(named, "name", cil::charPtrType());
       p.define("t", p.type(named),
                p.members(named, {p.single(p.num(7)), p.single(p.string("x"))}));
     },
     {"t.k = 7", "t.name = \"x\""},
     {}},
    {"PartialStructGetsTheSuppliedZerosInMemberOrder",
     [](Program &p) {
       cil::Compinfo *u = p.comp("u3");
       p.field(u, "k", cil::intType());
       p.field(u, "name", cil::charPtrType());
       p.field(u, "z", cil::intType());
       // The zero entries are written out here because the extraction assigns just the entries it
       // finds. The null pointer carries a cast and so prints as (cast)0, while the int member
       // gets a plain 0.
       p.define("u", p.type(u),
                p.members(u, {p.single(p.num(7)), p.single(p.nullOf(cil::charPtrType())),
                              p.single(p.num(0))}));
     },
     {"u.k = 7", "u.name = (cast)0", "u.z = 0"},
     {}},
    {"PartialArrayAssignsOnlyTheListedElements",
     [](Program &p) {
       cil::Varinfo *x = p.define("x", cil::intType());
       // The array has three elements but two entries. No assignment to a[2] is expected, as
       // static storage is zero from the start.
       const cil::Type *t = p.array(cil::intPtrType(), 3);
       p.define("a", t,
                p.elements(t, {p.single(p.addrOf(x)), p.single(p.nullOf(cil::intPtrType()))}));
     },
     {"a[0] = &x", "a[1] = (cast)0"},
     {}},
    {"ArrayOfStructsInDepthFirstOrder",
     [](Program &p) {
       cil::Varinfo *a = p.define("a", cil::intType());
       cil::Varinfo *b = p.define("b", cil::intType());
       cil::Compinfo *s = p.comp("two");
       p.field(s, "first", cil::intType());
       p.field(s, "second", cil::intPtrType());
       // Each element is finished before the next begins: both members of x[0], then both of x[1].
       const cil::Type *t = p.array(p.type(s), 2);
       p.define("x", t,
                p.elements(t, {p.members(s, {p.single(p.num(1)), p.single(p.addrOf(a))}),
                               p.members(s, {p.single(p.num(2)), p.single(p.addrOf(b))})}));
     },
     {"x[0].first = 1", "x[0].second = &a", "x[1].first = 2", "x[1].second = &b"},
     {}},
    {"NestedAggregatesBuildTheWholePath",
     [](Program &p) {
       cil::Varinfo *y = p.define("y", cil::intType());
       cil::Compinfo *leaf = p.comp("leaf");
       p.field(leaf, "p", cil::intPtrType());
       cil::Compinfo *inner = p.comp("inner");
       const cil::Type *leaves = p.array(p.type(leaf), 3);
       p.field(inner, "s", leaves);
       cil::Compinfo *outer = p.comp("outer");
       p.field(outer, "in", p.type(inner));
       // One node is shared by two leaves, s[0] and s[1]. Each leaf must still get its own path on
       // the left-hand side.
       const cil::Init *nothing = p.single(p.nullOf(cil::intPtrType()));
       p.define("t", p.type(outer),
                p.members(
                    outer,
                    {p.members(
                        inner,
                        {p.elements(leaves, {p.members(leaf, {nothing}), p.members(leaf, {nothing}),
                                             p.members(leaf, {p.single(p.addrOf(y))})})})}));
     },
     {"t.in.s[0].p = (cast)0", "t.in.s[1].p = (cast)0", "t.in.s[2].p = &y"},
     {}},
    {"PointerBehindATypedef",
     [](Program &p) {
       cil::Varinfo *x = p.define("x", cil::intType());
       // Two typedef levels hide the pointer, so looking at the outermost type alone would miss
       // it.
       const cil::Type *intptr = p.typedefOf("intptr", cil::intPtrType());
       const cil::Type *alias = p.typedefOf("alias", intptr);
       p.define("q", alias, p.single(p.addrOf(x)));
     },
     {"q = &x"},
     {}},
    {"ArrayOfFunctionPointers",
     [](Program &p) {
       cil::Fundec *f = p.function("f");
       cil::Fundec *g = p.function("g");
       const cil::Type *t = p.array(p.ptr(f->svar->vtype), 2);
       // Uses both spellings of a function's address, &f and plain g; each must reach the
       // assignment as written.
       p.define("handlers", t, p.elements(t, {p.single(p.addrOf(f->svar)), p.single(p.fn(g))}));
     },
     {"handlers[0] = &f", "handlers[1] = g"},
     {}},
    {"SelfReferentialStructAndUnion",
     [](Program &p) {
       cil::Compinfo *node = p.comp("node");
       p.field(node, "v", cil::intType());
       // The type refers to itself through next, so a search for pointers that followed the
       // pointee without end would not stop here.
       p.field(node, "next", p.ptr(p.type(node)));
       cil::Varinfo *value = p.define("value", cil::intType());
       // Has a pointer in its type but no initialiser, so no assignment to head is expected
       // although n2 refers to it.
       cil::Varinfo *head = p.define("head", p.type(node));
       p.define("n2", p.type(node),
                p.members(node, {p.single(p.num(2)), p.single(p.addrOf(head))}));
       // The false argument makes this a union. Its initialiser has an entry for one member, so a
       // single assignment to e.p follows.
       cil::Compinfo *either = p.comp("either", false);
       p.field(either, "p", cil::voidPtrType());
       p.field(either, "n", cil::intType());
       p.define("e", p.type(either), p.members(either, {p.single(p.addrOf(value))}));
     },
     {"n2.v = 2", "n2.next = &head", "e.p = &value"},
     {}},
    {"StaticGlobalFollowsTheSameRule",
     [](Program &p) {
       cil::Varinfo *x = p.define("x", cil::intType());
       // Storage is set after the definition through the returned variable. File scope static must
       // not affect the choice: sp moves and sn stays.
       p.define("sp", cil::intPtrType(), p.single(p.addrOf(x)))->vstorage = cil::Storage::Static;
       p.define("sn", cil::intType(), p.single(p.num(3)))->vstorage = cil::Storage::Static;
     },
     {"sp = &x"},
     {"sn"}},
    {"EmptyAggregateMakesAnInitFunctionWithoutStatements",
     [](Program &p) {
       const cil::Type *t = p.array(cil::intPtrType(), 4);
       // The type holds pointers, so the initialiser is removed even though it has no entries to
       // turn into assignments.
       p.define("none", t, p.elements(t, {}));
     },
     {},
     {}},
};

// Joins the fixture with the table parameter, so the table cases run under the same reset settings
// and private log as the single tests.
class Extraction : public GlobinitTest, public ::testing::WithParamInterface<ExtractionCase> {};

TEST_P(Extraction, AssignsEveryLeafInOrder) {
  const ExtractionCase &c = GetParam();
  Program p;
  c.build(p);
  // The entry point comes last, so the call has a place to go and no missing-entry warning arises.
  p.function("main");
  // Snapshot of the pointers in the input list, taken before the run so that the result is
  // compared with what went in.
  std::vector<cil::Global *> before = p.file.globals;

  std::unique_ptr<cil::File> r = Globinit::doFile(p.file);

  EXPECT_EQ(assignments(*r), c.assignments);
  EXPECT_EQ(keptInitialisers(*r), c.kept);
  // Every global keeps its place, variable and location; the only newcomer
  // is the init function's declaration.
  std::vector<const cil::Global *> kept;
  size_t declarations = 0;
  for (const cil::Global *g : r->globals) {
    // Tests globinit first because it is null when nothing was extracted. Matching on the variable
    // keeps other declarations from being counted as the newcomer.
    if (g->kind == cil::Global::GVarDecl && r->globinit && g->varinfo == r->globinit->svar)
      ++declarations;
    else
      kept.push_back(g);
  }
  // The declaration exists exactly when an init function does, even one without statements.
  EXPECT_EQ(declarations, r->globinit != nullptr ? 1u : 0u);
  // Must stop the test on a mismatch, since the loop below indexes both lists with the same i.
  ASSERT_EQ(kept.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(kept[i]->kind, before[i]->kind);
    EXPECT_EQ(kept[i]->loc, before[i]->loc);
    EXPECT_EQ(kept[i]->varinfo, before[i]->varinfo);
    // Identity is required only where an initialiser remains. An extracted variable may be
    // represented by a new global without one, which leaves the input's own global intact.
    if (kept[i]->init != nullptr) {
      EXPECT_EQ(kept[i], before[i]) << "a kept global is the same object";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Globinit, Extraction, ::testing::ValuesIn(extractionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GlobinitTest, ExtractedVariablesAccumulateInOneStatementInGlobalOrder) {
  // The path has a folder, an extension and a hyphen, to exercise how the init function's name is
  // formed.
  Program p("src/foo-bar.c");
  cil::Varinfo *x = p.define("x", cil::intType());
  p.define("p1", cil::intPtrType(), p.single(p.addrOf(x)));
  p.define("n", cil::intType(), p.single(p.num(1)));
  p.define("p2", cil::intPtrType(), p.single(p.addrOf(x)));
  p.function("main");

  std::unique_ptr<cil::File> r = Globinit::doFile(p.file);

  ASSERT_NE(r->globinit, nullptr);
  // Folder and extension are dropped, and the hyphen becomes an underscore so that the name is a
  // valid C identifier.
  EXPECT_EQ(r->globinit->svar->vname, "__globinit_foo_bar");
  EXPECT_TRUE(r->globinit->sformals.empty());
  // n lies between the two pointers and is skipped; it must not split the assignments into two
  // statements.
  EXPECT_EQ(assignments(*r), (std::vector<std::string>{"p1 = &x", "p2 = &x"}));
  EXPECT_EQ(r->fileName, "src/foo-bar.c");
  // The result shares nodes with the input, so both files must hold the same arena.
  EXPECT_EQ(r->arena, p.file.arena);
  // The input keeps its globals untouched; only its init slot was filled.
  EXPECT_NE(p.file.globals[2]->init, nullptr);
  EXPECT_EQ(p.file.globinit, r->globinit);
}

TEST_F(GlobinitTest, NonAggregateTypeOfACompoundInitialiserStopsTheRun) {
  Program p;
  // Built by hand to get an impossible combination: a compound initialiser, with one entry, whose
  // type is a plain pointer.
  auto *bad = p.a.make<cil::Init>();
  bad->kind = cil::Init::CompoundInit;
  bad->type = cil::intPtrType();
  bad->entries.push_back({cil::mkIndex(p.a, p.num(0)), p.single(p.num(0))});
  p.define("p", cil::intPtrType(), bad);
  // The text of the error goes to stderr while the exception only ends the run, so both are
  // checked.
  testing::internal::CaptureStderr();
  EXPECT_THROW(Globinit::doFile(p.file), Errormsg::Error);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "Type of Compound is not array or struct or union"),
            std::string::npos);
}

// ------------------------------------------------------------ the drune pragmas

TEST_F(GlobinitTest, PragmasSwitchExtractionOffAndOnAndStayInTheProgram) {
  Program p;
  cil::Varinfo *x = p.define("x", cil::intType());
  p.define("before", cil::intPtrType(), p.single(p.addrOf(x)));
  // From here on, pointer initialisers must stay where they are until an accepted "on" is met.
  cil::Global *off = p.pragma("drune", {p.ident("off")});
  p.define("kept1", cil::intPtrType(), p.single(p.addrOf(x)));
  // None of these are the recognised forms.
  cil::Global *maybe = p.pragma("drune", {p.ident("maybe")});
  p.pragma("drune", {p.str("on")});
  p.pragma("drune", {p.ident("on", {p.ident("x")})});
  p.pragma("drune", {p.ident("on"), p.ident("on")});
  p.pragma("prune", {p.ident("on")});
  p.define("kept2", cil::intPtrType(), p.single(p.addrOf(x)));
  cil::Global *on = p.pragma("drune", {p.ident("on")});
  p.define("after", cil::intPtrType(), p.single(p.addrOf(x)));
  p.function("main");

  std::unique_ptr<cil::File> r = Globinit::doFile(p.file);

  EXPECT_EQ(assignments(*r), (std::vector<std::string>{"before = &x", "after = &x"}));
  EXPECT_EQ(keptInitialisers(*r), (std::set<std::string>{"kept1", "kept2"}));
  std::set<const cil::Global *> globals(r->globals.begin(), r->globals.end());
  EXPECT_TRUE(globals.count(off) && globals.count(maybe) && globals.count(on));
}

TEST_F(GlobinitTest, EveryRunStartsWithExtractionOn) {
  Program first;
  // Leaves the switch off at the end of the first run. Were that state carried over, p in the
  // second program would keep its initialiser and the list below would be empty.
  first.pragma("drune", {first.ident("off")});
  Globinit::doFile(first.file);

  Program second;
  cil::Varinfo *x = second.define("x", cil::intType());
  second.define("p", cil::intPtrType(), second.single(second.addrOf(x)));
  second.function("main");
  EXPECT_EQ(assignments(*Globinit::doFile(second.file)), std::vector<std::string>{"p = &x"});
}

TEST_F(GlobinitTest, StringArgumentIsNotRecognised) {
  Program p;
  cil::Varinfo *x = p.define("x", cil::intType());
  // Mirror image of the "on" string above: a quoted "off" must not stop extraction, so p is still
  // assigned.
  p.pragma("drune", {p.str("off")});
  p.define("p", cil::intPtrType(), p.single(p.addrOf(x)));
  p.function("main");
  EXPECT_EQ(assignments(*Globinit::doFile(p.file)), std::vector<std::string>{"p = &x"});
}

// ------------------------------------------------------------ the call from the entry point

TEST_F(GlobinitTest, EntryPointCallsTheInitFunctionFirst) {
  Program p;
  cil::Varinfo *x = p.define("x", cil::intType());
  p.define("p", cil::intPtrType(), p.single(p.addrOf(x)));
  // A function ahead of the entry point, to show that neither its body nor its position next to
  // main is disturbed.
  cil::Fundec *helper = p.function("helper", {p.assign(x, 9)});
  cil::Fundec *main = p.function("main");
  // Read while main is still the last global. The inserted declaration is expected to take this
  // location.
  cil::Location mainLoc = p.file.globals.back()->loc;
  // A labelled instruction first and a nested block: neither is merged into.
  cil::Stmt *labelled = p.assign(x, 1);
  // If the call were merged into this statement, a jump to top would run the initialisation again.
  // It must stand before the label in a statement of its own.
  labelled->labels.push_back(cil::Label{cil::Label::Named, "top", true, nullptr, p.nextLoc()});
  cil::Stmt *nested = cil::mkStmt(p.a, cil::Stmt::Block);
  cil::Stmt *inner1 = p.assign(x, 2);
  cil::Stmt *inner2 = p.assign(x, 3);
  nested->body = cil::mkBlock(p.a, {inner1, inner2});
  main->sbody->bstmts = {labelled, nested};

  testing::internal::CaptureStderr();
  std::unique_ptr<cil::File> r = Globinit::doFile(p.file);
  // The entry point exists, so no warning may appear.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  long at = indexOfFunction(*r, "main");
  // Guards the at - 1 below: main cannot be first, as the declaration has to precede it.
  ASSERT_GE(at, 1);
  const cil::Global *decl = r->globals[at - 1];
  EXPECT_EQ(decl->kind, cil::Global::GVarDecl);
  EXPECT_EQ(decl->varinfo, r->globinit->svar);
  EXPECT_EQ(decl->loc, mainLoc);
  EXPECT_TRUE(r->globinitcalled);

  const auto &body = main->sbody->bstmts;
  // The call's own statement plus the two original ones.
  ASSERT_EQ(body.size(), 3u);
  ASSERT_EQ(body[0]->kind, cil::Stmt::Instr);
  ASSERT_EQ(body[0]->instrs.size(), 1u);
  const cil::Instr *call = body[0]->instrs[0];
  EXPECT_EQ(call->kind, cil::Instr::Call);
  // A null lval means that no result is stored, as fits a void function.
  EXPECT_EQ(call->lval, nullptr);
  EXPECT_TRUE(call->args.empty());
  EXPECT_TRUE(call->loc.isUnknown());
  EXPECT_EQ(describe(call), r->globinit->svar->vname + "()");
  EXPECT_EQ(body[1], labelled);
  EXPECT_EQ(body[2], nested);
  // The two inner assignments stay separate statements; merging applies to the top level of the
  // body only.
  EXPECT_EQ(nested->body->bstmts, (std::vector<cil::Stmt *>{inner1, inner2}));
  // Other functions are left alone.
  EXPECT_EQ(helper->sbody->bstmts.size(), 1u);
  // The order is x, p, helper, declaration, main: main is at 4, the declaration at 3 and helper at
  // 2.
  EXPECT_EQ(indexOfFunction(*r, "helper"), at - 2);
}

TEST_F(GlobinitTest, LeadingAssignmentsOfTheEntryJoinTheCall) {
  Program p;
  cil::Varinfo *x = p.define("x", cil::intType());
  p.define("p", cil::intPtrType(), p.single(p.addrOf(x)));
  cil::Fundec *main = p.function("main");
  cil::Stmt *first = p.assign(x, 1);
  cil::Stmt *second = p.assign(x, 2);
  cil::Stmt *ret = cil::mkStmt(p.a, cil::Stmt::Return);
  // Two unlabelled instruction statements followed by a return, which holds no instructions and so
  // ends the run that can be merged.
  main->sbody->bstmts = {first, second, ret};

  std::unique_ptr<cil::File> r = Globinit::doFile(p.file);

  const auto &body = main->sbody->bstmts;
  // Three statements become two: call, x = 1 and x = 2 share the first, and the return follows.
  // The call has to lead, because the entry's own code may use the globals it sets.
  ASSERT_EQ(body.size(), 2u);
  ASSERT_EQ(body[0]->kind, cil::Stmt::Instr);
  std::vector<std::string> instrs;
  for (const cil::Instr *i : body[0]->instrs)
    instrs.push_back(describe(i));
  EXPECT_EQ(instrs, (std::vector<std::string>{r->globinit->svar->vname + "()", "x = 1", "x = 2"}));
  EXPECT_EQ(body[1], ret);
}

TEST_F(GlobinitTest, ChosenEntryPointGetsTheCallInsteadOfMain) {
  // Set after SetUp has chosen main and before doFile reads it; TearDown puts main back.
  cil::entryPointName = "start";
  Program p;
  cil::Varinfo *x = p.define("x", cil::intType());
  p.define("p", cil::intPtrType(), p.single(p.addrOf(x)));
  cil::Fundec *main = p.function("main");
  cil::Fundec *start = p.function("start");

  std::unique_ptr<cil::File> r = Globinit::doFile(p.file);

  // main is an ordinary function here and must not receive a second call.
  EXPECT_TRUE(main->sbody->bstmts.empty());
  ASSERT_EQ(start->sbody->bstmts.size(), 1u);
  // The suffix t comes from the file name that Program uses when none is given.
  EXPECT_EQ(describe(start->sbody->bstmts[0]->instrs.at(0)), "__globinit_t()");
  long at = indexOfFunction(*r, "start");
  EXPECT_EQ(r->globals[at - 1]->kind, cil::Global::GVarDecl);
  // The declaration goes directly before start, not before main: main is at 2, the declaration at
  // 3 and start at 4.
  EXPECT_EQ(r->globals[at - 2], findFunction(*r, "main"));
}

TEST_F(GlobinitTest, MissingEntryPointWarnsAndLeavesTheInitFunctionUncalled) {
  cil::entryPointName = "nosuch";
  Program p;
  cil::Varinfo *x = p.define("x", cil::intType());
  p.define("p", cil::intPtrType(), p.single(p.addrOf(x)));
  cil::Fundec *main = p.function("main");
  size_t count = p.file.globals.size();

  testing::internal::CaptureStderr();
  std::unique_ptr<cil::File> r = Globinit::doFile(p.file);
  // The whole text is compared, including the leading newline, so any further output on stderr
  // would fail too.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nWarning: Cannot find nosuch to add global initializer __globinit_t\n");

  // Without a call there is no need for a declaration, so the number of globals stays the same.
  EXPECT_EQ(r->globals.size(), count);
  EXPECT_FALSE(r->globinitcalled);
  // The init function is still built and filled; only the call is absent.
  EXPECT_EQ(assignments(*r), std::vector<std::string>{"p = &x"});
  EXPECT_TRUE(main->sbody->bstmts.empty());
}

TEST_F(GlobinitTest, NothingToExtractChangesNothing) {
  Program p;
  cil::Varinfo *x = p.define("x", cil::intType(), p.single(p.num(4)));
  cil::Fundec *main = p.function("main", {p.assign(x, 1)});
  std::vector<cil::Stmt *> body = main->sbody->bstmts;
  std::vector<cil::Global *> globals = p.file.globals;
  // Turned on so that an insertion would leave a trace in the log, which must stay empty.
  Errormsg::verboseFlag = true;

  testing::internal::CaptureStderr();
  std::unique_ptr<cil::File> r = Globinit::doFile(p.file);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  EXPECT_EQ(r->globinit, nullptr);
  EXPECT_FALSE(r->globinitcalled);
  // Pointer comparison: the same global objects in the same order.
  EXPECT_EQ(r->globals, globals);
  EXPECT_EQ(main->sbody->bstmts, body);
  // The body comparison above sees only statement pointers, so a call added inside the existing
  // statement would slip past it. The instruction count catches that.
  EXPECT_EQ(body[0]->instrs.size(), 1u);
  EXPECT_EQ(logText(), "");
}

TEST_F(GlobinitTest, CallIsInsertedOnlyOnce) {
  Program p;
  cil::Varinfo *x = p.define("x", cil::intType());
  p.define("p", cil::intPtrType(), p.single(p.addrOf(x)));
  cil::Fundec *main = p.function("main");

  std::unique_ptr<cil::File> r = Globinit::doFile(p.file);
  size_t count = r->globals.size();
  // doFile has already inserted the call. A second insertion must change nothing, or the entry
  // point would initialise the globals twice.
  Globinit::insertGlobInit(*r);

  EXPECT_EQ(r->globals.size(), count);
  EXPECT_EQ(main->sbody->bstmts.at(0)->instrs.size(), 1u);
}

// Prints a file through the real printer and returns the text. The printer settings are global, so
// they are saved and restored around the dump.
std::string printed(cil::File &f) {
  cil::PrinterSettings saved = cil::printerSettings;
  // Line directives would come between lines that the caller expects to be adjacent.
  cil::printerSettings.lineDirectives = cil::LineDirectiveStyle::None;
  std::FILE *out = std::tmpfile();
  cil::dumpFile(out, f);
  cil::printerSettings = saved;
  // Needed between writing and reading the same stream; it also flushes what was written.
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;)
    text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

TEST_F(GlobinitTest, PrintedProgramDeclaresCallsAndDefinesTheInitFunction) {
  Program p;
  cil::Varinfo *x = p.define("x", cil::intType());
  p.define("p", cil::intPtrType(), p.single(p.addrOf(x)));
  cil::Compinfo *named = p.comp("named");
  p.field(named, "k", cil::intType());
  p.field(named, "name", cil::charPtrType());
  p.define("t", p.type(named), p.members(named, {p.single(p.num(7)), p.single(p.string("x"))}));
  cil::Fundec *main = p.function("main");
  main->sbody->bstmts = {p.assign(x, 1)};

  std::string text = printed(*Globinit::doFile(p.file));

  // Nothing stands between the name and the semicolon, which shows that the initialiser is gone.
  EXPECT_NE(text.find("int *p  ;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("struct named t  ;\n"), std::string::npos) << text;
  // One search string covers both lines, so the declaration must directly precede main.
  EXPECT_NE(text.find("void __globinit_t(void) ;\nvoid main(void) \n"), std::string::npos) << text;
  EXPECT_NE(text.find("  __globinit_t();\n  x = 1;\n"), std::string::npos) << text;
  // The init function comes last, after every global.
  size_t definition = text.rfind("void __globinit_t(void) \n{");
  ASSERT_NE(definition, std::string::npos) << text;
  EXPECT_GT(definition, text.find("void main(void)"));
  // The search starts at the definition, so assignments elsewhere in the text cannot satisfy it.
  EXPECT_NE(text.find("  p = & x;\n  t.k = 7;\n  t.name = \"x\";\n", definition), std::string::npos)
      << text;
}

// ------------------------------------------------------------ messages

TEST_F(GlobinitTest, VerboseLogsTheInsertion) {
  Program p;
  cil::Varinfo *x = p.define("x", cil::intType());
  p.define("p", cil::intPtrType(), p.single(p.addrOf(x)));
  p.function("main");
  Globinit::doFile(p.file);
  // The first run is silent without the verbose flag. It must also leave the log empty because the
  // later check reads the log from its beginning.
  EXPECT_EQ(logText(), "");

  Program q;
  x = q.define("x", cil::intType());
  q.define("p", cil::intPtrType(), q.single(q.addrOf(x)));
  q.function("main");
  Errormsg::verboseFlag = true;
  Globinit::doFile(q.file);
  EXPECT_EQ(logText(), "Inserted the globinit\n");
}

TEST_F(GlobinitTest, CheckIsAnnouncedWithoutVerbose) {
  Program p;
  cil::Varinfo *x = p.define("x", cil::intType());
  p.define("p", cil::intPtrType(), p.single(p.addrOf(x)));
  p.function("main");
  cil::doCheck = true;

  testing::internal::CaptureStderr();
  std::unique_ptr<cil::File> r = Globinit::doFile(p.file);
  testing::internal::GetCapturedStderr(); // the checker's own findings, if any

  // An exact match, so the insertion message must be absent as well: it depends on the verbose
  // flag, while this one depends on doCheck alone.
  EXPECT_EQ(logText(), "Checking after globinit\n");
  EXPECT_TRUE(r->globinitcalled);
}

// ------------------------------------------------------------ read-only variables

bool isConst(const cil::Type *t) {
  return cil::hasAttribute("const", t->attrs);
}

TEST_F(GlobinitTest, ExtractedVariablesLoseTheConstThatForbidsTheirAssignment) {
  Program p;
  cil::Attributes constant;
  cil::addAttribute(constant, cil::Attribute{"const", {}});
  // Read-only characters, used as the pointee in names. This const does not forbid assigning the
  // pointer and has to survive.
  const cil::Type *constChar = cil::mkIntType(p.a, cil::IKind::IChar, constant);
  cil::Varinfo *c = p.define("c", cil::charType());
  // char *const cp = &c;
  cil::Varinfo *cp =
      p.define("cp", cil::mkPtrType(p.a, cil::charType(), constant), p.single(p.addrOf(c)));
  // const char *const names[2] = {"a", "b"};
  const cil::Type *namesType = p.array(cil::mkPtrType(p.a, constChar, constant), 2);
  cil::Varinfo *names =
      p.define("names", namesType,
               p.elements(namesType, {p.single(p.string("a")), p.single(p.string("b"))}));
  // typedef char *const fixed; fixed f = &c;
  const cil::Type *fixed = p.typedefOf("fixed", cil::mkPtrType(p.a, cil::charType(), constant));
  cil::Varinfo *f = p.define("f", fixed, p.single(p.addrOf(c)));
  // Not extracted: keeps its const.
  cil::Varinfo *n =
      p.define("n", cil::mkIntType(p.a, cil::IKind::IInt, constant), p.single(p.num(5)));
  p.function("main");

  std::unique_ptr<cil::File> r = Globinit::doFile(p.file);

  EXPECT_EQ(assignments(*r), (std::vector<std::string>{"cp = &c", "names[0] = \"a\"",
                                                       "names[1] = \"b\"", "f = &c"}));
  EXPECT_EQ(cp->vtype->kind, cil::Type::TPtr);
  EXPECT_FALSE(isConst(cp->vtype));
  ASSERT_EQ(names->vtype->kind, cil::Type::TArray);
  // Only the element type may change; the array keeps its length expression.
  EXPECT_EQ(names->vtype->length, namesType->length);
  EXPECT_FALSE(isConst(names->vtype->base));
  EXPECT_TRUE(isConst(names->vtype->base->base)) << "what it points to stays read-only";
  // f now has the pointer type itself instead of the typedef name. Other variables may use fixed,
  // so the const must go from f alone.
  ASSERT_EQ(f->vtype->kind, cil::Type::TPtr);
  EXPECT_FALSE(isConst(f->vtype));
  EXPECT_TRUE(isConst(fixed->typeinfo->ttype)) << "the typedef itself is unchanged";
  // n has no pointer and keeps its initialiser, so there is no assignment for its const to forbid.
  EXPECT_TRUE(isConst(n->vtype));
}

} // namespace
