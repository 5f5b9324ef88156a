#pragma once

// Tells which globals the merger's second pass would leave as they are: none
// of their variables, struct, union, enum and typedef uses or fields is
// replaced by another file's. Most globals of the first file, and of any file
// that shares little with earlier ones, are such; reading them costs a
// fraction of rebuilding them.

#include "cil/model.h"
#include "merge/merge_pointer_map.h"

#include <cstddef>

namespace Mergecil {

// What the second pass replaces.
class Redirections {
public:
  virtual ~Redirections() = default;
  virtual bool varMoves(cil::Varinfo *v) = 0;
  // Struct, union, enum and typedef types only.
  virtual bool typeMoves(const cil::Type *t) = 0;
  virtual bool fieldMoves(const cil::Fieldinfo *f) = 0;
};

// One per file: it remembers the file's types found unchanged.
class UnchangedCheck {
public:
  explicit UnchangedCheck(Redirections &r) : r_(r) {}

  // Whether the second pass's visit would replace nothing in the global
  // (apart from making fresh copies of pointer and array types).
  bool unchanged(const cil::Global *g);

private:
  bool var(cil::Varinfo *v);
  bool varDecl(const cil::Varinfo *v);
  bool type(const cil::Type *t);
  bool typeParts(const cil::Type *t);
  bool attrs(const cil::Attributes &as);
  bool attrParam(const cil::AttrParam *p);
  bool exp(const cil::Exp *e);
  bool lval(const cil::Lval *lv);
  bool offset(const cil::Offset *o);
  bool init(const cil::Init *i);
  bool instr(const cil::Instr *i);
  bool stmt(const cil::Stmt *s);
  bool block(const cil::Block *b);

  Redirections &r_;
  PointerMap<cil::Type, bool> clean_;
  // Variables asked about so far: a type that mentions one (an array
  // length) is not remembered, as dropped inline functions move variables
  // during the pass.
  std::size_t varsAsked_ = 0;
};

} // namespace Mergecil
