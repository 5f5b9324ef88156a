#pragma once

// Value equality and bounded hashing of expressions, lvalues and statements,
// for tables keyed by the shape of a node rather than its identity. Struct,
// union, enum and typedef descriptors compare by identity, and so do fields,
// variables (one varinfo per variable, unique vid: see equality.cpp) and a
// goto's target statement; a switch's case list compares by the labels of
// its statements (the statements themselves are compared in the body);
// everything else compares component by component. Nodes equal by these
// functions hash alike. Equality does not recurse on expression depth.

#include "cil/model.h"

#include <cstddef>

namespace cil {

bool expEqual(const Exp *a, const Exp *b);
bool lvalEqual(const Lval *a, const Lval *b);
bool offsetEqual(const Offset *a, const Offset *b);
bool typeEqual(const Type *a, const Type *b);
bool stmtEqual(const Stmt *a, const Stmt *b);
bool blockEqual(const Block *a, const Block *b);
bool attrParamEqual(const AttrParam *a, const AttrParam *b);
bool attributeEqual(const Attribute &a, const Attribute &b);
bool attributesEqual(const Attributes &a, const Attributes &b);

// Hashes look at a bounded part of the node, so hashing costs constant time.
std::size_t expHash(const Exp *e);
std::size_t lvalHash(const Lval *lv);
std::size_t offsetHash(const Offset *o);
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
