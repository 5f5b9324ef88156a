// Chunks: statement lists kept compacted as they grow (chunk.h).

#include "frontc/chunk.h"

#include "cil/cil.h"

namespace Frontc {

void Chunk::addInstr(cil::Arena &a, const cil::Instr *i) {
  // A labelled last statement still takes the instruction, since code after a label runs whether
  // it is reached by jump or by falling through.
  if (stmts_.empty() || stmts_.back()->kind != cil::Stmt::Instr)
    stmts_.push_back(cil::mkInstrStmt(a, {}));
  stmts_.back()->instrs.push_back(i);
}

void Chunk::addStmt(cil::Stmt *s, bool labelled) {
  // Only the incoming statement must be unlabelled, or its label would be lost. Its instructions
  // are copied and `s` itself is dropped, so a pointer kept to it no longer leads into the chunk.
  if (s->kind == cil::Stmt::Instr && s->labels.empty() && !stmts_.empty() &&
      stmts_.back()->kind == cil::Stmt::Instr) {
    auto &into = stmts_.back()->instrs;
    into.insert(into.end(), s->instrs.begin(), s->instrs.end());
    return;
  }
  // An unlabelled empty instruction list vanishes.
  if (s->kind == cil::Stmt::Instr && s->labels.empty() && s->instrs.empty()) return;
  stmts_.push_back(s);
  hasLabels_ = hasLabels_ || labelled || !s->labels.empty();
}

void Chunk::append(Chunk &&other) {
  if (other.stmts_.empty()) return;
  if (stmts_.empty()) {
    stmts_ = std::move(other.stmts_);
    hasLabels_ = hasLabels_ || other.hasLabels_;
    other.stmts_.clear();
    other.hasLabels_ = false;
    return;
  }
  // Only the seam can need merging: `if, {a}` followed by `{b}, return` becomes `if, {a, b},
  // return`.
  size_t from = 0;
  cil::Stmt *first = other.stmts_.front();
  if (first->kind == cil::Stmt::Instr && first->labels.empty() &&
      stmts_.back()->kind == cil::Stmt::Instr) {
    auto &into = stmts_.back()->instrs;
    into.insert(into.end(), first->instrs.begin(), first->instrs.end());
    from = 1;
  }
  stmts_.insert(stmts_.end(), other.stmts_.begin() + static_cast<long>(from), other.stmts_.end());
  hasLabels_ = hasLabels_ || other.hasLabels_;
  other.stmts_.clear();
  other.hasLabels_ = false;
}

cil::Stmt *Chunk::addLabel(cil::Arena &a, cil::Label label) {
  if (stmts_.empty()) stmts_.push_back(cil::mkInstrStmt(a, {}));
  cil::Stmt *s = stmts_.front();
  // The newest label goes first, so labelling from the inside out keeps source order: adding `b`,
  // then `a`, gives `a: b:`.
  s->labels.insert(s->labels.begin(), std::move(label));
  hasLabels_ = true;
  return s;
}

bool Chunk::canDuplicate() const {
  if (hasLabels_) return false;
  size_t count = 0;
  for (const cil::Stmt *s : stmts_) {
    switch (s->kind) {
    case cil::Stmt::Instr:
      // Instructions count one by one: four and a return make five and pass, five and a return do
      // not.
      count += s->instrs.size();
      break;
    case cil::Stmt::Return:
    case cil::Stmt::Goto:
    case cil::Stmt::Break:
    case cil::Stmt::Continue:
      ++count;
      break;
    default:
      return false;
    }
    if (count > 5) return false;
  }
  return true;
}

// Call it only when canDuplicate() holds: labels and nested blocks are not carried over, and the
// copy counts as unlabelled.
Chunk Chunk::duplicate(cil::Arena &a,
                       std::vector<std::pair<const cil::Stmt *, cil::Stmt *>> &gotoCopies) const {
  Chunk copy;
  for (const cil::Stmt *s : stmts_) {
    cil::Stmt *c = cil::mkStmt(a, s->kind);
    c->instrs = s->instrs;
    c->exp = s->exp;
    c->target = s->target;
    c->loc = s->loc;
    if (s->kind == cil::Stmt::Goto) gotoCopies.emplace_back(s, c);
    copy.stmts_.push_back(c);
  }
  return copy;
}

std::vector<cil::Stmt *> Chunk::release() {
  std::vector<cil::Stmt *> out = std::move(stmts_);
  // The standard leaves a moved-from vector's contents unspecified, so clearing makes the chunk
  // surely empty and reusable.
  stmts_.clear();
  hasLabels_ = false;
  return out;
}

cil::Block *Chunk::toBlock(cil::Arena &a) {
  return cil::mkBlock(a, release());
}

} // namespace Frontc
