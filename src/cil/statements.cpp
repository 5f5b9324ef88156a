// Statements, blocks and instructions: constructors, compactStmts and the
// location helpers.

#include "cil/cil.h"

namespace cil {

// Starts with no labels. The sid stays -1 until something outside these constructors sets it.
Stmt *mkStmt(Arena &a, Stmt::Kind kind) {
  Stmt *s = a.make<Stmt>();
  s->kind = kind;
  s->sid = -1;
  return s;
}

Stmt *mkEmptyStmt(Arena &a) {
  return mkStmt(a, Stmt::Instr);
}

Stmt *mkStmtOneInstr(Arena &a, const Instr *i) {
  return mkInstrStmt(a, {i});
}

Stmt *mkInstrStmt(Arena &a, std::vector<const Instr *> instrs) {
  Stmt *s = mkStmt(a, Stmt::Instr);
  s->instrs = std::move(instrs);
  return s;
}

Stmt *mkBlockStmt(Arena &a, Block *b) {
  Stmt *s = mkStmt(a, Stmt::Block);
  s->body = b;
  return s;
}

Block *mkBlock(Arena &a, std::vector<Stmt *> stmts) {
  Block *b = a.make<Block>();
  b->bstmts = std::move(stmts);
  return b;
}

const Instr *mkSet(Arena &a, const Lval *lv, const Exp *e, Location loc) {
  Instr *i = a.make<Instr>();
  i->kind = Instr::Set;
  i->lval = lv;
  i->exp = e;
  i->loc = loc;
  return i;
}

const Instr *mkCall(Arena &a, const Lval *result, const Exp *fn, std::vector<const Exp *> args,
                    Location loc) {
  Instr *i = a.make<Instr>();
  i->kind = Instr::Call;
  i->lval = result;
  i->exp = fn;
  i->args = std::move(args);
  i->loc = loc;
  return i;
}

// Merges each run of neighbouring instruction statements into the first one of the run. [a] [b]
// L:[c] [d] if becomes [a b] L:[c d] if: a label opens a new group, since a goto must still land
// exactly there. The first statements are reused and changed in place, so pointers to them stay
// valid, while absorbed ones drop out of the result.
std::vector<Stmt *> compactStmts(std::vector<Stmt *> stmts) {
  std::vector<Stmt *> result;
  result.reserve(stmts.size());
  Stmt *open = nullptr; // first statement of the open group
  std::vector<const Instr *> instrs;
  // Writes the gathered instructions back into the group's first statement. It has to run before
  // another group opens and once after the loop, or the last group would lose what it absorbed.
  auto close = [&] {
    if (open) {
      open->kind = Stmt::Instr;
      open->instrs = std::move(instrs);
      // A moved-from vector has no guaranteed content, so it is emptied before the next group uses
      // it.
      instrs.clear();
      open = nullptr;
    }
  };
  for (Stmt *s : stmts) {
    if (s->kind == Stmt::Instr) {
      if (open && s->labels.empty()) {
        instrs.insert(instrs.end(), s->instrs.begin(), s->instrs.end());
        continue;
      }
      close();
      open = s;
      instrs = s->instrs;
      result.push_back(s);
    } else {
      close();
      result.push_back(s);
    }
  }
  close();
  return result;
}

Location get_instrLoc(const Instr *i) {
  return i->loc;
}

// Follows first statements down through nested blocks without recursion. If that path ends in an
// empty block or an empty instruction list the answer is locUnknown, even when a later statement
// has a location.
Location get_stmtLoc(const Stmt *s) {
  while (true) {
    switch (s->kind) {
    case Stmt::Instr:
      return s->instrs.empty() ? locUnknown : get_instrLoc(s->instrs.front());
    case Stmt::Block:
      if (!s->body || s->body->bstmts.empty()) return locUnknown;
      s = s->body->bstmts.front();
      continue;
    default:
      return s->loc;
    }
  }
}

} // namespace cil
