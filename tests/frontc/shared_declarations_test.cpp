// Files that share headers: the merge of their compacted models (what an
// earlier file declared the same taken from it) prints exactly what the merge
// of the files as converted prints, and the compacted files are smaller.

#include "cil/builtins.h"
#include "cil/cil.h"
#include "cil/errormsg.h"
#include "frontc/frontc.h"
#include "frontc_fixture.h"
#include "merge/merge_compact.h"
#include "merge/mergecil.h"
#include "passes/rmtmps.h"
#include "printer/printer.h"
#include "test_temp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Declarations of every kind the compaction takes from an earlier file, and
// the exceptions: structs defined differently at one place (WIDE), one of them
// named before its definition; a struct declared in the header and defined in
// one file only; a prototype declared again in a file; statics and inline
// functions of the header.
const char *header = R"(
struct list { struct list *next; int value; };
typedef struct { double x, y; } point;
typedef struct list *list_t;
enum colour { RED, GREEN = 4, BLUE };
enum colour paint(point *p, enum colour c);
struct handle;
struct hidden;
struct hidden *make_hidden(int);
typedef struct ahead *ahead_p;
struct ahead {
#ifdef WIDE
  long long n;
#else
  int n;
#endif
};
struct sized {
#ifdef WIDE
  long long n;
#else
  int n;
#endif
};
extern int counter;
extern list_t head;
int sum(list_t l) __attribute__((pure));
struct handle *open_handle(const char *name);
static inline int twice(int x) { return 2 * x; }
static int header_static;
typedef int (*visit_fn)(struct list *, void *);
int walk(list_t l, visit_fn f, void *data);
)";

const std::map<std::string, std::string> files = {
    {"a.c", "#include \"shared.h\"\n"
            "int counter = 1;\n"
            "list_t head;\n"
            "int sum(list_t l) { int s = 0; for (; l; l = l->next) s += l->value; return s; }\n"
            "enum colour paint(point *p, enum colour c) { p->x = c; return c == RED ? BLUE : c; }\n"
            "int size_of(struct sized *s) { return (int)sizeof s->n + twice(header_static); }\n"
            "int narrow(ahead_p p) { return p->n; }\n"},
    {"b.c",
     "#define WIDE\n"
     "#include \"shared.h\"\n"
     "struct hidden { int secret; };\n"
     "struct hidden *make_hidden(int s) { static struct hidden h; h.secret = s; return &h; }\n"
     "int wide(struct sized *s) { return (int)s->n + sum(head) + twice(counter); }\n"},
    {"c.c", "#include \"shared.h\"\n"
            "int sum(list_t l);\n"
            "static int count(struct list *l, void *data) {\n"
            "  ++*(int *)data; l->value--; return l->value;\n"
            "}\n"
            "int walk(list_t l, visit_fn f, void *data) {\n"
            "  for (; l; l = l->next) f(l, data);\n"
            "  return sum(head) + counter;\n"
            "}\n"
            "int main(void) {\n"
            "  int n = 0; point p = {1, 2};\n"
            "  struct list one = {0, 3};\n"
            "  walk(&one, count, &n);\n"
            "  return paint(&p, GREEN) + n + (open_handle(\"x\") != 0);\n"
            "}\n"},
    {"d.c",
     "#include \"shared.h\"\n"
     "int other(struct hidden *h, struct handle *g) { return h != 0 && g != 0 && twice(1); }\n"},
};

class SharedDeclarationsTest : public ::testing::Test {
protected:
  void SetUp() override {
    cil::initCIL();
    Errormsg::hadErrors = false;
    dir_ = varnel_test::scratchDir();
    std::ofstream(dir_ + "shared.h") << header;
    for (const auto &[name, text] : files)
      std::ofstream(dir_ + name) << text;
  }

  std::vector<std::unique_ptr<cil::File>> parse(const std::vector<std::string> &names) {
    std::vector<std::unique_ptr<cil::File>> parsed;
    for (const std::string &name : names)
      parsed.push_back(Frontc::parse(dir_ + name)());
    return parsed;
  }

  // The merged program printed, before and after unused declarations go.
  static std::pair<std::string, std::string> merged(std::vector<std::unique_ptr<cil::File>> &in) {
    std::unique_ptr<cil::File> program = Mergecil::merge(in, "merged");
    std::string whole = frontc_test::printed(*program);
    Rmtmps::removeUnusedTemps(*program);
    return {whole, frontc_test::printed(*program)};
  }

  std::string dir_;
};

TEST_F(SharedDeclarationsTest, MergesAsTheFilesAsConverted) {
  for (const std::vector<std::string> &order :
       {std::vector<std::string>{"a.c", "b.c", "c.c", "d.c"},
        std::vector<std::string>{"b.c", "c.c", "a.c", "d.c"},
        std::vector<std::string>{"d.c", "c.c", "b.c", "a.c"}}) {
    SCOPED_TRACE(order[0] + " first");
    auto plain = parse(order);
    auto expected = merged(plain);

    auto converted = parse(order);
    std::vector<std::size_t> before, after;
    Mergecil::SharedDeclarations shared;
    for (auto &f : converted) {
      before.push_back(f->globals.size());
      f = shared.take(std::move(f));
      after.push_back(f->globals.size());
    }
    auto got = merged(converted);
    EXPECT_EQ(got.first, expected.first);
    EXPECT_EQ(got.second, expected.second);
    // The first file keeps everything; the ones after it leave out at least
    // a third of their globals, most of what the header declares.
    EXPECT_EQ(after[0], before[0]);
    for (std::size_t i = 1; i < after.size(); ++i)
      EXPECT_LT(3 * after[i], 2 * before[i]) << order[i];
  }
}

} // namespace
