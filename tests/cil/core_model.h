/*
 * Makes cil nodes with one short call each, in the arena of a Model, so a test must keep its Model
 * alive while it uses them. Variables and structs get a fresh id on creation, so two of the same
 * name remain different objects. Structs are built in two steps: comp() makes the descriptor, then
 * field() appends members in layout order.
 */
#pragma once

// Test helper for the core services: an arena and short makers of variables,
// lvalues, expressions and statements.

#include "cil/cil.h"

#include <string>

#include <gtest/gtest.h>

namespace core_test {

struct Model {
  cil::Arena a;

  cil::Varinfo *var(const std::string &name, const cil::Type *t) {
    auto *v = a.make<cil::Varinfo>();
    v->vname = name;
    v->vtype = t;
    v->vid = cil::newVID();
    return v;
  }
  const cil::Exp *v(cil::Varinfo *x) { return cil::mkLvalExp(a, cil::var(a, x)); }
  const cil::Exp *i(long long n) { return cil::integer(a, n); }
  // The result type is not worked out from the operands: it is int unless the caller passes
  // another.
  const cil::Exp *bin(cil::BinOp op, const cil::Exp *l, const cil::Exp *r,
                      const cil::Type *t = cil::intType()) {
    return cil::mkBinOp(a, op, l, r, t);
  }
  // The last member follows from the line, so at(3) carries 30 and equal lines give equal
  // locations.
  static cil::Location at(int line) { return {line, cil::internFileName("t.c"), line * 10}; }
  cil::Stmt *set(cil::Varinfo *x, const cil::Exp *e, int line) {
    return cil::mkStmtOneInstr(a, cil::mkSet(a, cil::var(a, x), e, at(line)));
  }
  cil::Label label(const std::string &name, int line = 1) {
    cil::Label l;
    l.kind = cil::Label::Named;
    l.name = name;
    l.loc = at(line);
    return l;
  }
  // The struct counts as a forward declaration until the first call of field() marks it defined.
  cil::Compinfo *comp(const std::string &name, bool isStruct = true) {
    auto *ci = a.make<cil::Compinfo>();
    ci->cname = name;
    ci->cstruct = isStruct;
    ci->ckey = cil::newCompKey();
    return ci;
  }
  cil::Fieldinfo *field(cil::Compinfo *ci, const std::string &name, const cil::Type *t,
                        std::optional<int> bits = std::nullopt) {
    auto *f = a.make<cil::Fieldinfo>();
    f->fcomp = ci;
    f->fname = name;
    f->ftype = t;
    f->fbitfield = bits;
    ci->cfields.push_back(f);
    ci->cdefined = true;
    return f;
  }
  cil::Typeinfo *typedefOf(const std::string &name, const cil::Type *t) {
    auto *ti = a.make<cil::Typeinfo>();
    ti->tname = name;
    ti->ttype = t;
    return ti;
  }
  const cil::Type *arr(const cil::Type *elem, long long n) {
    return cil::mkArrayType(a, elem, cil::integer(a, n));
  }
  const cil::Type *ptr(const cil::Type *t) { return cil::mkPtrType(a, t); }
  cil::Attributes attrs(std::initializer_list<const char *> names) {
    cil::Attributes out;
    for (const char *n : names)
      cil::addAttribute(out, cil::mkAttr(n));
    return out;
  }
};

// Standard error printed while running f.
template <class F> std::string stderrOf(F f) {
  // The capture ends only after f returns, so f has to catch its own exceptions.
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

} // namespace core_test
