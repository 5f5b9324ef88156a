#pragma once

// Value equality and bounded hashing of expressions, lvalues and statements,
// for tables keyed by the shape of a node rather than its identity. Struct,
// union, enum and typedef descriptors compare by identity, and so does a
// goto's target statement; everything else compares component by component.

#include "cil/model.h"

#include <cstddef>

namespace cil {

bool expEqual(const Exp *a, const Exp *b);
bool lvalEqual(const Lval *a, const Lval *b);
bool offsetEqual(const Offset *a, const Offset *b);
bool typeEqual(const Type *a, const Type *b);
bool stmtEqual(const Stmt *a, const Stmt *b);

// Hashes look at a bounded part of the node, so hashing costs constant time.
std::size_t expHash(const Exp *e);
std::size_t lvalHash(const Lval *lv);
std::size_t stmtHash(const Stmt *s);

struct ExpHash {
  std::size_t operator()(const Exp *e) const { return expHash(e); }
};
struct ExpEq {
  bool operator()(const Exp *a, const Exp *b) const { return expEqual(a, b); }
};
struct LvalHash {
  std::size_t operator()(const Lval *l) const { return lvalHash(l); }
};
struct LvalEq {
  bool operator()(const Lval *a, const Lval *b) const { return lvalEqual(a, b); }
};
struct StmtHash {
  std::size_t operator()(const Stmt *s) const { return stmtHash(s); }
};
struct StmtEq {
  bool operator()(const Stmt *a, const Stmt *b) const { return stmtEqual(a, b); }
};

} // namespace cil
