/*
 * Nodes are made in the arena of the builder's own cil::File, and the makers return bare pointers
 * that later calls join together. Instructions, labels, globals and the statements made through
 * withLoc draw their lines from one rising counter, so lines follow the order of building, not of
 * placing. A node reaches the file only through add and the methods that call it. Around the
 * builder, resetCounters puts the shared id counters back to zero before a translation, and
 * clauses filters the text that factFile prints from the finished module.
 */
#pragma once

// Builds program models by hand for the translator's tests, and runs the
// translator with fresh id counters.

#include "cil/cil.h"
#include "cil/model.h"
#include "facts/ast.h"
#include "facts/print_ast.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <pthread.h>
#include <string>
#include <vector>

namespace translate_test {

// The counters are static and outlive any one module. Call this before beginModule when a test
// expects ids that start at 1.
inline void resetCounters() {
  Ast::module_counter = 0;
  Ast::fun_counter = 0;
  Ast::var_counter = 0;
  Ast::stmt_counter = 0;
  Ast::expr_counter = 0;
}

// The fact file of a module, as text.
inline std::string factFile(const Ast::Module &module) {
  char *buffer = nullptr;
  std::size_t size = 0;
  std::FILE *out = open_memstream(&buffer, &size);
  PrintAst::dumpModule(out, module);
  // open_memstream sets buffer and size for good only on a flush or close, so the close must come
  // before the string is built.
  std::fclose(out);
  std::string text(buffer, size);
  // The stream's buffer is malloc memory owned by the caller, and fclose does not release it.
  std::free(buffer);
  return text;
}

// Only the clauses whose text starts with `prefix` ("expr(", "stmt("...).
inline std::string clauses(const Ast::Module &module, const std::string &prefix) {
  const std::string all = factFile(module);
  std::string picked;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    // A last line without a newline still counts: it runs to the end of the text, and start then
    // moves past the end, which stops the loop.
    if (end == std::string::npos) end = all.size();
    // The comparison is made at the start of a line only, so "expr(" inside another clause does
    // not match. The picked lines keep the order in which they were printed.
    if (all.compare(start, prefix.size(), prefix) == 0)
      picked += all.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return picked;
}

// Runs f on a thread with a 512 MiB stack, as the driver runs the pipeline.
inline void runOnBigStack(const std::function<void()> &f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{512} << 20);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer pthread_create wants, so f
  // travels through the void pointer. No exception may leave f: nothing on the new thread catches
  // it, and the program would terminate.
  auto body = [](void *arg) -> void * {
    (*static_cast<const std::function<void()> *>(arg))();
    return nullptr;
  };
  if (pthread_create(&thread, &attr, body, const_cast<std::function<void()> *>(&f)) != 0)
    std::abort();
  // The thread works on the caller's f through a pointer, so the join must come before the return.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// A program under construction. Statements get the lines given to them (or
// the next free line), so that distinct statements never compare equal.
class ModelBuilder {
public:
  // Must stay declared before `a`, which is bound to this file's arena during initialisation.
  cil::File file;
  cil::Arena &a = *file.arena;

  ModelBuilder() { file.fileName = "t.c"; }

  cil::Location at(int line) { return cil::Location{line, cil::internFileName("t.c"), line * 10}; }
  cil::Location next() { return at(++line_); }

  // ---------------------------------------------------------- variables
  cil::Varinfo *variable(const std::string &name, const cil::Type *t = cil::intType(),
                         bool global = false) {
    // The variable is listed nowhere yet; it belongs to a function or the file once passed to
    // function() or an add method.
    cil::Varinfo *v = a.make<cil::Varinfo>();
    v->vname = name;
    v->vtype = t;
    v->vglob = global;
    return v;
  }
  cil::Varinfo *global(const std::string &name, const cil::Type *t = cil::intType()) {
    return variable(name, t, true);
  }
  const cil::Type *funType() {
    return cil::mkFunType(a, cil::intType(), std::vector<cil::Param>{}, false);
  }
  const cil::Type *ptr(const cil::Type *t) { return cil::mkPtrType(a, t); }
  const cil::Type *array(const cil::Type *t, long long n) {
    return cil::mkArrayType(a, t, cil::integer(a, n));
  }

  // ---------------------------------------------------------- expressions
  const cil::Exp *num(long long n) { return cil::integer(a, n); }
  const cil::Exp *constant(cil::Constant c) { return cil::mkConst(a, std::move(c)); }
  const cil::Lval *lv(cil::Varinfo *v) { return cil::var(a, v); }
  const cil::Exp *use(cil::Varinfo *v) { return cil::mkLvalExp(a, lv(v)); }
  const cil::Exp *use(const cil::Lval *l) { return cil::mkLvalExp(a, l); }
  const cil::Exp *bin(cil::BinOp op, const cil::Exp *l, const cil::Exp *r,
                      const cil::Type *t = cil::intType()) {
    return cil::mkBinOp(a, op, l, r, t);
  }
  const cil::Exp *un(cil::UnOp op, const cil::Exp *e) {
    return cil::mkUnOp(a, op, e, cil::intType());
  }
  const cil::Exp *cast(const cil::Type *t, const cil::Exp *e) { return cil::mkCast(a, t, e); }

  // ---------------------------------------------------------- instructions
  const cil::Instr *set(const cil::Lval *target, const cil::Exp *value) {
    // The line is drawn here, when the instruction is built, even if it is placed later or never.
    return cil::mkSet(a, target, value, next());
  }
  const cil::Instr *set(cil::Varinfo *v, const cil::Exp *value) { return set(lv(v), value); }
  const cil::Instr *call(const cil::Lval *result, const cil::Exp *fn,
                         std::vector<const cil::Exp *> args) {
    return cil::mkCall(a, result, fn, std::move(args), next());
  }
  const cil::Instr *asmInstr() {
    cil::Instr *i = a.make<cil::Instr>();
    i->kind = cil::Instr::Asm;
    auto *parts = a.make<cil::InlineAsm>();
    parts->templates = {"nop"};
    i->inlineAsm = parts;
    i->loc = next();
    return i;
  }

  // ---------------------------------------------------------- statements
  cil::Stmt *instrs(std::vector<const cil::Instr *> is) {
    return cil::mkInstrStmt(a, std::move(is));
  }
  cil::Stmt *instr(const cil::Instr *i) { return instrs({i}); }
  // Draws no line from the counter; labelled() gives a line to the label, not to the statement.
  cil::Stmt *empty() { return cil::mkEmptyStmt(a); }
  cil::Stmt *ret(const cil::Exp *value = nullptr) {
    cil::Stmt *s = withLoc(cil::Stmt::Return);
    s->exp = value;
    return s;
  }
  // The target may be null at first and set afterwards, which is how a goto to itself is built.
  // Labelling the target is left to the caller.
  cil::Stmt *jump(cil::Stmt *target) {
    cil::Stmt *s = withLoc(cil::Stmt::Goto);
    s->target = target;
    return s;
  }
  cil::Stmt *ifStmt(const cil::Exp *cond, std::vector<cil::Stmt *> thenStmts,
                    std::vector<cil::Stmt *> elseStmts) {
    cil::Stmt *s = withLoc(cil::Stmt::If);
    s->exp = cond;
    s->body = block(std::move(thenStmts));
    s->elseBlock = block(std::move(elseStmts));
    return s;
  }
  cil::Stmt *loop(std::vector<cil::Stmt *> body) {
    cil::Stmt *s = withLoc(cil::Stmt::Loop);
    s->body = block(std::move(body));
    return s;
  }
  cil::Stmt *blockStmt(std::vector<cil::Stmt *> body) {
    cil::Stmt *s = cil::mkStmt(a, cil::Stmt::Block);
    s->body = block(std::move(body));
    return s;
  }
  cil::Stmt *simple(cil::Stmt::Kind kind) { return withLoc(kind); }
  cil::Block *block(std::vector<cil::Stmt *> stmts) { return cil::mkBlock(a, std::move(stmts)); }
  // Changes s in place and returns the same pointer, so the result can serve both as a goto target
  // and as a member of a block. Repeated calls add further labels.
  cil::Stmt *labelled(const std::string &name, cil::Stmt *s) {
    cil::Label l;
    l.name = name;
    l.loc = next();
    s->labels.push_back(l);
    return s;
  }

  // ---------------------------------------------------------- functions and globals
  cil::Fundec *function(const std::string &name, std::vector<cil::Varinfo *> formals = {},
                        std::vector<cil::Varinfo *> locals = {},
                        std::vector<cil::Stmt *> body = {}) {
    cil::Fundec *d = a.make<cil::Fundec>();
    // The type has an empty parameter list even when formals are given; they are recorded in
    // sformals alone.
    d->svar = global(name, funType());
    d->sformals = std::move(formals);
    d->slocals = std::move(locals);
    d->sbody = block(std::move(body));
    return d;
  }
  // Fills in just the kind and the line. The caller sets the field that goes with the kind, as
  // addVar, addVarDecl and addFun do.
  cil::Global *add(cil::Global::Kind kind) {
    cil::Global *g = cil::mkGlobal(a, kind, next());
    file.globals.push_back(g);
    return g;
  }
  cil::Global *addVarDecl(cil::Varinfo *v) {
    cil::Global *g = add(cil::Global::GVarDecl);
    g->varinfo = v;
    return g;
  }
  cil::Global *addVar(cil::Varinfo *v, const cil::Init *init = nullptr) {
    cil::Global *g = add(cil::Global::GVar);
    g->varinfo = v;
    g->init = init;
    return g;
  }
  cil::Global *addFun(cil::Fundec *d) {
    cil::Global *g = add(cil::Global::GFun);
    g->fundec = d;
    return g;
  }

private:
  cil::Stmt *withLoc(cil::Stmt::Kind kind) {
    cil::Stmt *s = cil::mkStmt(a, kind);
    s->loc = next();
    return s;
  }
  // Raised before use, so the first line is 1. It is never reset, and one builder therefore does
  // not hand out the same line twice through next().
  int line_ = 0;
};

} // namespace translate_test
