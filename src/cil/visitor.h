#pragma once

// The visitor: one method per node kind, each returning what to do with the
// node. Expressions, lvalues, offsets, initialisers, types, instructions,
// attributes and blocks are rebuilt (in the visitor's arena) when a child
// changed; statements, varinfos and fundecs are updated in place.

#include "cil/cil.h"

#include <functional>
#include <vector>

namespace cil {

template <class T> struct VisitAction {
  enum Kind { SkipChildren, DoChildren, ChangeTo, ChangeDoChildrenPost };
  Kind kind = DoChildren;
  T value{};                  // ChangeTo, ChangeDoChildrenPost
  std::function<T(T)> post{}; // ChangeDoChildrenPost

  static VisitAction skipChildren() { return {SkipChildren, T{}, {}}; }
  static VisitAction doChildren() { return {DoChildren, T{}, {}}; }
  static VisitAction changeTo(T v) { return {ChangeTo, std::move(v), {}}; }
  static VisitAction changeDoChildrenPost(T v, std::function<T(T)> post) {
    return {ChangeDoChildrenPost, std::move(v), std::move(post)};
  }
};

class CilVisitor {
public:
  explicit CilVisitor(Arena &arena) : arena(arena) {}
  virtual ~CilVisitor() = default;

  // Where rebuilt and queued nodes are made.
  Arena &arena;

  virtual VisitAction<Varinfo *> vvrbl(Varinfo *) { return {}; } // a use of a variable
  virtual VisitAction<Varinfo *> vvdec(Varinfo *) { return {}; } // a declaration
  virtual VisitAction<const Exp *> vexpr(const Exp *) { return {}; }
  virtual VisitAction<const Lval *> vlval(const Lval *) { return {}; }
  virtual VisitAction<const Offset *> voffs(const Offset *) { return {}; }
  virtual VisitAction<const Offset *> vinitoffs(const Offset *) { return {}; }
  virtual VisitAction<std::vector<const Instr *>> vinst(const Instr *) { return {}; }
  virtual VisitAction<Stmt *> vstmt(Stmt *) { return {}; }
  virtual VisitAction<Block *> vblock(Block *) { return {}; }
  virtual VisitAction<Fundec *> vfunc(Fundec *) { return {}; }
  virtual VisitAction<std::vector<Global *>> vglob(Global *) { return {}; }
  virtual VisitAction<const Init *> vinit(Varinfo * /*forVar*/, const Offset * /*off*/,
                                          const Init *) {
    return {};
  }
  virtual VisitAction<const Type *> vtype(const Type *) { return {}; }
  virtual VisitAction<std::vector<Attribute>> vattr(const Attribute &) { return {}; }

  // Instructions to insert before the instruction or statement being visited.
  void queueInstr(std::vector<const Instr *> instrs);
  std::vector<const Instr *> unqueueInstr();

private:
  std::vector<const Instr *> queue_;
};

void visitCilFile(CilVisitor &v, File &file);
// Visits every global, the init function through vglob too; only logs when a
// global was replaced.
void visitCilFileSameGlobals(CilVisitor &v, File &file);
std::vector<Global *> visitCilGlobal(CilVisitor &v, Global *g);
Fundec *visitCilFunction(CilVisitor &v, Fundec *f);
const Exp *visitCilExpr(CilVisitor &v, const Exp *e);
const Lval *visitCilLval(CilVisitor &v, const Lval *lv);
const Offset *visitCilOffset(CilVisitor &v, const Offset *off);
const Offset *visitCilInitOffset(CilVisitor &v, const Offset *off);
std::vector<const Instr *> visitCilInstr(CilVisitor &v, const Instr *i);
Stmt *visitCilStmt(CilVisitor &v, Stmt *s);
Block *visitCilBlock(CilVisitor &v, Block *b);
const Type *visitCilType(CilVisitor &v, const Type *t);
Varinfo *visitCilVarDecl(CilVisitor &v, Varinfo *vi);
const Init *visitCilInit(CilVisitor &v, Varinfo *forVar, const Offset *off, const Init *i);
Attributes visitCilAttributes(CilVisitor &v, const Attributes &attrs);

// Rebuilds a fundec's function type from its formals (names, types and
// attributes) unless it already agrees with them; a visit of the function
// ends with it.
void setFormals(Arena &arena, Fundec *f);

} // namespace cil
