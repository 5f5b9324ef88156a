#pragma once

// What the detail file needs to know about each fact record: the program-model
// node it was made from and where that node stands in the source. The
// translator fills a Record only while one is being kept (--detailout); the
// calls below cost one test of a null pointer otherwise.

#include "cil/model.h"
#include "facts/ast.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Detail {

struct VarSource {
  const Ast::Var *var;
  const cil::Varinfo *info;
};

struct FunSource {
  const Ast::Fun *fun;
  const cil::Fundec *dec;
  cil::Location loc; // of the definition
};

struct StmtPlace {
  const Ast::Stmt *stmt;
  cil::Location loc;
};

// An expression record and the node it came from: the expression without its
// top casts, or the lvalue that a Lval, StartOf or AddrOf operand names.
struct ExprSource {
  const Ast::Expr *expr;
  const cil::Exp *exp;   // or null
  const cil::Lval *lval; // or null
};

// A global the translator gave up, with the first report made while it was
// being translated.
struct GaveUp {
  const cil::Global *global;
  std::string report;
};

struct Record {
  std::vector<VarSource> vars;
  std::vector<FunSource> funs;
  std::vector<StmtPlace> stmtPlaces;
  std::vector<ExprSource> exprs;
  std::vector<GaveUp> gaveUp;
  // The input file that defined each function and global, noted before the
  // files are merged.
  std::unordered_map<const cil::Varinfo *, std::string> definedIn;
  // The same for names with external linkage: merging keeps one descriptor
  // per such name, which may be another file's declaration.
  std::unordered_map<std::string, std::string> externalDefinedIn;

  // Reports made since the current global began; the first is kept.
  std::string firstReport;
  bool inGlobal = false;
};

extern Record *currentRecord;

// The record being kept, or null.
inline Record *recorder() {
  return currentRecord;
}
// Starts keeping a record (idempotent).
void startRecording();
// Stops and forgets it (for tests).
void stopRecording();

// Notes the input file of every function and global `file` defines.
void noteDefinitions(const cil::File &file, const std::string &inputName);

// Hooks of the translator; each is a no-op without a record.
inline void var(const Ast::Var *v, const cil::Varinfo *info) {
  if (Record *r = recorder()) r->vars.push_back({v, info});
}
inline void fun(const Ast::Fun *f, const cil::Fundec *d, const cil::Location &loc) {
  if (Record *r = recorder()) r->funs.push_back({f, d, loc});
}
void recordStmtPlace(Record &r, const Ast::Stmt *s, const cil::Stmt *from);
inline void stmtPlace(const Ast::Stmt *s, const cil::Stmt *from) {
  if (Record *r = recorder()) recordStmtPlace(*r, s, from);
}
inline void instrPlace(const Ast::Stmt *s, const cil::Instr *from) {
  if (Record *r = recorder()) r->stmtPlaces.push_back({s, from->loc});
}
inline void expr(const Ast::Expr *e, const cil::Exp *from) {
  if (Record *r = recorder()) r->exprs.push_back({e, from, nullptr});
}
inline void lval(const Ast::Expr *e, const cil::Lval *from) {
  if (Record *r = recorder()) r->exprs.push_back({e, nullptr, from});
}
void beginGlobal();
void gaveUp(const cil::Global *g);
// A function the front end kept without its body, and why.
inline void bodyGivenUp(const cil::Global *g, const std::string &why) {
  if (Record *r = recorder()) r->gaveUp.push_back({g, why});
}

} // namespace Detail
