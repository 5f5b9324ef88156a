/*
 * Program assembles a cil::File in memory: its methods allocate nodes in the file's arena, and
 * those that make a global also append it to file.globals. Globals therefore appear in the order
 * of the calls, each with a later line than the one before. The expression, type and initialiser
 * helpers build the pieces that define and function take. The describe overloads call one another
 * to turn an instruction, expression or lvalue back into a short string a test can compare.
 */
#pragma once

// Small hand-built programs for the extraction tests, and a compact text form
// of what the extraction produced.

#include "cil/cil.h"
#include "cil/model.h"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace globinit_test {

struct Program {
  cil::File file;
  // Bound to file's arena, so file has to be declared first.
  cil::Arena &a = *file.arena;
  int line = 0;

  explicit Program(std::string name = "t.c") { file.fileName = std::move(name); }

  cil::Location nextLoc() {
    ++line;
    return {line, cil::internFileName(file.fileName), line * 100};
  }

  cil::Global *add(cil::Global::Kind kind) {
    cil::Global *g = cil::mkGlobal(a, kind, nextLoc());
    file.globals.push_back(g);
    return g;
  }

  // A global variable definition; `init` may be null.
  cil::Varinfo *define(const std::string &name, const cil::Type *t,
                       const cil::Init *init = nullptr) {
    cil::Varinfo *v = cil::makeGlobalVar(a, name, t);
    cil::Global *g = add(cil::Global::GVar);
    // The variable and its global share one location, which exists only once add has run.
    v->vdecl = g->loc;
    g->varinfo = v;
    g->init = init;
    return v;
  }

  // Every function built here returns void and takes an empty, non-variadic parameter list.
  cil::Fundec *function(const std::string &name, std::vector<cil::Stmt *> body = {}) {
    auto *fd = a.make<cil::Fundec>();
    fd->svar = cil::makeGlobalVar(
        a, name, cil::mkFunType(a, cil::voidType(), std::vector<cil::Param>{}, false));
    fd->sbody = cil::mkBlock(a, std::move(body));
    add(cil::Global::GFun)->fundec = fd;
    return fd;
  }

  // `#pragma name(arg)` with a bare identifier, as the front end builds it.
  cil::Global *pragma(const std::string &name, std::vector<const cil::AttrParam *> params) {
    cil::Global *g = add(cil::Global::GPragma);
    g->pragma = cil::Attribute{name, std::move(params)};
    return g;
  }
  const cil::AttrParam *ident(const std::string &name,
                              std::vector<const cil::AttrParam *> params = {}) {
    return a.make<cil::AttrParam>(cil::AttrParam{cil::AttrParam::ACons, 0, name, params});
  }
  const cil::AttrParam *str(const std::string &text) {
    return a.make<cil::AttrParam>(cil::AttrParam{cil::AttrParam::AStr, 0, text, {}});
  }

  // ---- types
  const cil::Type *ptr(const cil::Type *t) { return cil::mkPtrType(a, t); }
  const cil::Type *array(const cil::Type *t, long long n) {
    return cil::mkArrayType(a, t, cil::integer(a, n));
  }
  const cil::Type *typedefOf(const std::string &name, const cil::Type *t) {
    auto *ti = a.make<cil::Typeinfo>();
    ti->tname = name;
    ti->ttype = t;
    // The typedef joins file.globals before the named type is returned, so it precedes a global
    // defined with that type.
    add(cil::Global::GType)->typeinfo = ti;
    return cil::mkNamedType(a, ti);
  }
  // Declares the struct (or union) and returns it; fields are added by `field`.
  cil::Compinfo *comp(const std::string &name, bool isStruct = true) {
    // The tag is registered while it still has no fields, so a field added later can have a type
    // that points back to this struct.
    auto *ci = a.make<cil::Compinfo>();
    ci->cname = name;
    ci->cstruct = isStruct;
    ci->cdefined = true;
    add(cil::Global::GCompTag)->compinfo = ci;
    return ci;
  }
  const cil::Type *type(cil::Compinfo *ci) { return cil::mkCompType(a, ci); }
  void field(cil::Compinfo *ci, const std::string &name, const cil::Type *t) {
    auto *f = a.make<cil::Fieldinfo>();
    f->fcomp = ci;
    f->fname = name;
    f->ftype = t;
    ci->cfields.push_back(f);
  }
  // Throws on an unknown name, so a misspelt field stops the test instead of passing on a null
  // pointer.
  const cil::Fieldinfo *fieldOf(cil::Compinfo *ci, const std::string &name) {
    for (const cil::Fieldinfo *f : ci->cfields)
      if (f->fname == name) return f;
    throw std::logic_error("no field " + name);
  }

  // ---- initialisers and expressions
  const cil::Init *single(const cil::Exp *e) {
    auto *i = a.make<cil::Init>();
    i->kind = cil::Init::SingleInit;
    i->exp = e;
    return i;
  }
  // Members in declaration order, as the front end lists them.
  const cil::Init *members(cil::Compinfo *ci, std::initializer_list<const cil::Init *> inits) {
    auto *i = a.make<cil::Init>();
    i->kind = cil::Init::CompoundInit;
    i->type = type(ci);
    size_t n = 0;
    for (const cil::Init *member : inits)
      i->entries.push_back({cil::mkField(a, ci->cfields.at(n++)), member});
    return i;
  }
  // Elements from index 0.
  const cil::Init *elements(const cil::Type *t, std::initializer_list<const cil::Init *> inits) {
    auto *i = a.make<cil::Init>();
    i->kind = cil::Init::CompoundInit;
    i->type = t;
    long long n = 0;
    for (const cil::Init *element : inits)
      i->entries.push_back({cil::mkIndex(a, cil::integer(a, n++)), element});
    return i;
  }
  const cil::Exp *num(long long n) { return cil::integer(a, n); }
  const cil::Exp *addrOf(cil::Varinfo *v) { return cil::mkAddrOf(a, cil::var(a, v)); }
  const cil::Exp *string(const std::string &s) { return cil::mkString(a, s); }
  const cil::Exp *nullOf(const cil::Type *t) { return cil::mkCast(a, t, cil::zero()); }
  const cil::Exp *fn(cil::Fundec *f) { return cil::mkLvalExp(a, cil::var(a, f->svar)); }

  cil::Stmt *assign(cil::Varinfo *v, long long n) {
    return cil::mkStmtOneInstr(a, cil::mkSet(a, cil::var(a, v), num(n), nextLoc()));
  }
};

// ---- compact text of generated code: `t.s[2].p = &x`, `init()`.

std::string describe(const cil::Exp *e);

// Walks the offset chain up to its NoOffset node, adding ".name" or "[index]" for each step. No
// parentheses are written, so field f of what p points to reads "*p.f".
inline std::string describe(const cil::Lval *lv) {
  std::string text = lv->host == cil::Lval::Var ? lv->var->vname : "*" + describe(lv->mem);
  for (const cil::Offset *o = lv->offset; o->kind != cil::Offset::NoOffset; o = o->next)
    text += o->kind == cil::Offset::Field ? "." + o->field->fname : "[" + describe(o->index) + "]";
  return text;
}

inline std::string describe(const cil::Exp *e) {
  switch (e->kind) {
  case cil::Exp::Const:
    // A string constant without text prints as "". Constants of other kinds print their intValue.
    if (e->constant.kind == cil::Constant::CStr)
      return "\"" + (e->constant.text ? (*e->constant.text).str() : std::string()) + "\"";
    return std::to_string(e->constant.intValue);
  case cil::Exp::Lval:
  // An array used as a pointer prints just like the array itself.
  case cil::Exp::StartOf:
    return describe(e->lval);
  case cil::Exp::AddrOf:
    return "&" + describe(e->lval);
  case cil::Exp::CastE:
    // The target type is left out, so casts to different types look the same.
    return "(cast)" + describe(e->e1);
  default:
    return "?";
  }
}

inline std::string describe(const cil::Instr *i) {
  if (i->kind == cil::Instr::Set) return describe(i->lval) + " = " + describe(i->exp);
  // Neither the arguments nor the place for the result are shown.
  if (i->kind == cil::Instr::Call) return describe(i->exp) + "()";
  return "asm";
}

} // namespace globinit_test
