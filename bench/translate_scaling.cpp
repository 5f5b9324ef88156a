// Shows that the translation is linear in the size of the program: a body of
// a million expressions takes about ten times as long as one of a hundred
// thousand, and so does a ten times deeper expression.
//
// Usage: translate_scaling [small-size]   (default 100000)

#include "cil/cil.h"
#include "cil/errormsg.h"
#include "translate/cil_to_ast.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <malloc.h>
#include <memory>
#include <pthread.h>
#include <string>

namespace {

cil::Location line(int n) {
  return cil::Location{n, cil::internFileName("bench.c"), n};
}

cil::Varinfo *variable(cil::Arena &a, std::string name, const cil::Type *t, bool global) {
  cil::Varinfo *v = a.make<cil::Varinfo>();
  v->vname = std::move(name);
  v->vtype = t;
  v->vglob = global;
  return v;
}

// One function whose body holds about `expressions` distinct expressions:
// statements v[k % 64] = (a + k) * (b - k) [+ g], a few of them loops.
std::unique_ptr<cil::File> wideProgram(int expressions) {
  auto file = std::make_unique<cil::File>();
  file->fileName = "bench.c";
  cil::Arena &a = *file->arena;
  cil::Varinfo *g = variable(a, "g", cil::intType(), true);
  cil::Global *gv = cil::mkGlobal(a, cil::Global::GVar, line(1));
  gv->varinfo = g;
  file->globals.push_back(gv);

  cil::Fundec *f = a.make<cil::Fundec>();
  f->svar = variable(a, "main", cil::mkFunType(a, cil::intType(), std::vector<cil::Param>{}, false),
                     true);
  cil::Varinfo *va = variable(a, "a", cil::intType(), false);
  cil::Varinfo *vb = variable(a, "b", cil::intType(), false);
  f->sformals = {va, vb};
  std::vector<cil::Varinfo *> targets;
  for (int k = 0; k < 64; ++k)
    targets.push_back(variable(a, "v" + std::to_string(k), cil::intType(), false));
  f->slocals = targets;

  auto use = [&](cil::Varinfo *v) { return cil::mkLvalExp(a, cil::var(a, v)); };
  std::vector<cil::Stmt *> body;
  const int statements = expressions / 5;
  for (int k = 0; k < statements; ++k) {
    const cil::Exp *sum =
        cil::mkBinOp(a, cil::BinOp::PlusA, use(va), cil::integer(a, k), cil::intType());
    const cil::Exp *diff =
        cil::mkBinOp(a, cil::BinOp::MinusA, use(vb), cil::integer(a, k), cil::intType());
    const cil::Exp *value = cil::mkBinOp(a, cil::BinOp::Mult, sum, diff, cil::intType());
    if (k % 3 == 0) value = cil::mkBinOp(a, cil::BinOp::PlusA, value, use(g), cil::intType());
    cil::Stmt *s =
        cil::mkStmtOneInstr(a, cil::mkSet(a, cil::var(a, targets[k % 64]), value, line(k + 2)));
    if (k % 100 == 99) {
      cil::Stmt *loop = cil::mkStmt(a, cil::Stmt::Loop);
      loop->body = cil::mkBlock(a, {s, cil::mkStmt(a, cil::Stmt::Break)});
      loop->loc = line(k + 2);
      s = loop;
    }
    body.push_back(s);
  }
  cil::Stmt *ret = cil::mkStmt(a, cil::Stmt::Return);
  ret->exp = use(targets[0]);
  ret->loc = line(statements + 2);
  body.push_back(ret);
  f->sbody = cil::mkBlock(a, std::move(body));
  cil::Global *gf = cil::mkGlobal(a, cil::Global::GFun, line(1));
  gf->fundec = f;
  file->globals.push_back(gf);
  return file;
}

// One function returning ((x + 0) + 1) + ... nested `depth` levels.
std::unique_ptr<cil::File> deepProgram(int depth) {
  auto file = std::make_unique<cil::File>();
  file->fileName = "bench.c";
  cil::Arena &a = *file->arena;
  cil::Fundec *f = a.make<cil::Fundec>();
  f->svar = variable(a, "main", cil::mkFunType(a, cil::intType(), std::vector<cil::Param>{}, false),
                     true);
  cil::Varinfo *x = variable(a, "x", cil::intType(), false);
  f->slocals = {x};
  const cil::Exp *e = cil::mkLvalExp(a, cil::var(a, x));
  for (int i = 0; i < depth; ++i)
    e = cil::mkBinOp(a, cil::BinOp::PlusA, e, cil::integer(a, i), cil::intType());
  cil::Stmt *ret = cil::mkStmt(a, cil::Stmt::Return);
  ret->exp = e;
  ret->loc = line(2);
  f->sbody = cil::mkBlock(a, {ret});
  cil::Global *gf = cil::mkGlobal(a, cil::Global::GFun, line(1));
  gf->fundec = f;
  file->globals.push_back(gf);
  return file;
}

// CPU time of this thread: the figures hold on a busy machine too.
double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsToTranslate(cil::File &file, std::size_t &exprs) {
  const double start = threadSeconds();
  const Ast::Module &module = CilToAst::Translator().doFile(file).module;
  const double stop = threadSeconds();
  exprs = module.exprs.size();
  return stop - start;
}

void compare(const char *what, const std::function<std::unique_ptr<cil::File>(int)> &make,
             int small) {
  double times[2];
  for (int run = 0; run < 2; ++run) {
    const int size = run == 0 ? small : small * 10;
    // The best of three: the first run also pays for touching fresh memory.
    std::size_t exprs = 0;
    times[run] = 1e9;
    for (int repeat = 0; repeat < 3; ++repeat) {
      std::unique_ptr<cil::File> file = make(size);
      times[run] = std::min(times[run], secondsToTranslate(*file, exprs));
    }
    std::printf("%-6s size %9d: %9zu exprs in %8.3f s\n", what, size, exprs, times[run]);
  }
  std::printf("%-6s ratio (10x size): %.1f\n", what, times[1] / times[0]);
}

} // namespace

int main(int argc, char **argv) {
  // Keep freed memory in the process, so that the repeated runs measure the
  // translation rather than the kernel handing out fresh pages.
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  mallopt(M_MMAP_THRESHOLD, std::numeric_limits<int>::max());
  static int small = argc > 1 ? std::atoi(argv[1]) : 100000;
  // As the driver does: the translation recurses over deep nodes.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{1} << 30);
  pthread_t thread;
  auto body = [](void *) -> void * {
    Errormsg::verboseFlag = false;
    compare("wide", wideProgram, small);
    compare("deep", deepProgram, small / 10);
    return nullptr;
  };
  if (pthread_create(&thread, &attr, body, nullptr) != 0) return 1;
  pthread_join(thread, nullptr);
  return 0;
}
