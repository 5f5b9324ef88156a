#pragma once

// CIL's "chunk" (docs/lowering.md): the statements a piece of source turns
// into, kept compacted as they are appended (consecutive instructions share
// one Instr statement; a labelled statement starts a new one and absorbs the
// unlabelled instructions that follow). Appending is amortised O(1) per
// statement: pieces are moved, never copied.

#include "cil/model.h"

#include <utility>
#include <vector>

namespace Frontc {

class Chunk {
public:
  Chunk() = default;
  Chunk(Chunk &&) = default;
  Chunk &operator=(Chunk &&) = default;
  Chunk(const Chunk &) = delete;
  Chunk &operator=(const Chunk &) = delete;

  bool empty() const { return stmts_.empty(); }
  // Whether some statement in it (at any depth) carries a label or a case.
  bool hasLabels() const { return hasLabels_; }

  void addInstr(cil::Arena &a, const cil::Instr *i);
  // Appends a statement; `labelled` says whether it, or something inside it,
  // carries a label.
  void addStmt(cil::Stmt *s, bool labelled = false);
  void append(Chunk &&other);
  // Puts `label` on the first statement (an empty one is made when needed).
  cil::Stmt *addLabel(cil::Arena &a, cil::Label label);

  // CIL's duplication test, for the branch a condition needs twice: no
  // labels, only instructions, returns, gotos, breaks and continues, and at
  // most five of them; larger code is reached by `goto _L` instead.
  bool canDuplicate() const;
  // A copy that shares the instructions. Each copied goto is recorded with
  // its original in `gotoCopies`: a goto whose label is not known yet gets
  // its target when the original does (CIL's gotos share one reference).
  Chunk duplicate(cil::Arena &a,
                  std::vector<std::pair<const cil::Stmt *, cil::Stmt *>> &gotoCopies) const;

  const std::vector<cil::Stmt *> &stmts() const { return stmts_; }
  // Hands the statements over (the chunk is left empty).
  std::vector<cil::Stmt *> release();
  cil::Block *toBlock(cil::Arena &a);

private:
  std::vector<cil::Stmt *> stmts_;
  bool hasLabels_ = false;
};

} // namespace Frontc
