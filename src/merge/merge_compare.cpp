/*
 * Reduces a function body to one number and walks two initialisers in step, to recognise a
 * repeated definition cheaply. The checksum recurses through blocks and statements and sees only
 * their shape, so different bodies can share a number. The initialiser walk descends through
 * entries, offsets and expressions and stops at the first difference.
 */
#include "merge/merge_compare.h"

#include "cil/cil.h"
#include "printer/printer.h"

namespace Mergecil {

namespace {

using namespace cil;

long long sumStmt(const Stmt *s);

long long sumBlock(const Block *b) {
  long long s = 0;
  // An absent block counts as zero, like an empty one.
  if (!b) return s;
  for (const Stmt *st : b->bstmts)
    s += sumStmt(st);
  return s;
}

long long sumStmt(const Stmt *s) {
  switch (s->kind) {
  case Stmt::Instr:
    // Only the number of instructions counts: two of any kind give 13 + 67 * 2 = 147.
    return 13 + 67 * static_cast<long long>(s->instrs.size());
  case Stmt::Return:
    return 17;
  case Stmt::Goto:
    return 19;
  case Stmt::Break:
    return 23;
  case Stmt::Continue:
    return 29;
  case Stmt::If:
    return 31 + 37 * sumBlock(s->body) + 41 * sumBlock(s->elseBlock);
  case Stmt::Switch:
    return 43 + 47 * sumBlock(s->body);
  case Stmt::Loop:
    return 49 + 53 * sumBlock(s->body);
  case Stmt::Block:
    return 59 + 61 * sumBlock(s->body);
  }
  return 0;
}

bool looseExpEqual(const Exp *a, const Exp *b);

bool looseOffsetEqual(const Offset *x, const Offset *y) {
  for (; x->kind != Offset::NoOffset && y->kind != Offset::NoOffset; x = x->next, y = y->next) {
    if (x->kind != y->kind) return false;
    if (x->kind == Offset::Field && x->field->fname != y->field->fname) return false;
    if (x->kind == Offset::Index && !looseExpEqual(x->index, y->index)) return false;
  }
  // The loop ends when either chain does, so .a against .a[0] stops at NoOffset against Index and
  // is unequal.
  return x->kind == y->kind;
}

bool looseLvalEqual(const Lval *a, const Lval *b) {
  if (a->host != b->host) return false;
  // The hosts already match, so testing a covers b. Names count only once an offset follows: x
  // equals y, but x.f differs from y.f.
  if (a->host == Lval::Var && a->offset->kind == Offset::NoOffset &&
      b->offset->kind == Offset::NoOffset)
    return true;
  if (a->host == Lval::Var && a->var->vname != b->var->vname) return false;
  if (a->host == Lval::Mem && !looseExpEqual(a->mem, b->mem)) return false;
  return looseOffsetEqual(a->offset, b->offset);
}

bool looseExpEqual(const Exp *a, const Exp *b) {
  while (a->kind == Exp::CastE)
    a = a->e1;
  while (b->kind == Exp::CastE)
    b = b->e1;
  // Integer constants compare by value here; other constants go on to the comparison of their
  // printed text.
  auto ia = isInteger(a), ib = isInteger(b);
  if (ia && ib) return *ia == *ib;
  if (a->kind != b->kind) return false;
  switch (a->kind) {
  case Exp::Const:
    return d_exp(a) == d_exp(b);
  case Exp::Lval:
  case Exp::AddrOf:
  case Exp::StartOf:
    return looseLvalEqual(a->lval, b->lval);
  case Exp::UnOp:
    return a->unop == b->unop && looseExpEqual(a->e1, b->e1);
  case Exp::BinOp:
    return a->binop == b->binop && looseExpEqual(a->e1, b->e1) && looseExpEqual(a->e2, b->e2);
  case Exp::SizeOfE:
  case Exp::AlignOfE:
    return looseExpEqual(a->e1, b->e1);
  case Exp::SizeOfStr:
    return a->str() == b->str();
  default:
    return true; // sizeof/alignof of a type: types are ignored
  }
}

} // namespace

long long functionChecksum(const Fundec *fd) {
  // A body of one return and no formals gives 7 * 1 + 11 * 17 = 194.
  return 2 * static_cast<long long>(fd->sformals.size()) +
         7 * static_cast<long long>(fd->sbody->bstmts.size()) + 11 * sumBlock(fd->sbody);
}

bool looseInitEqual(const Init *a, const Init *b) {
  if (!a || !b) return a == b;
  if (a->kind != b->kind) return false;
  if (a->kind == Init::SingleInit) return looseExpEqual(a->exp, b->exp);
  if (a->entries.size() != b->entries.size()) return false;
  // Entries pair by position, so the same fields listed in another order are unequal.
  for (std::size_t i = 0; i < a->entries.size(); ++i) {
    if (!looseOffsetEqual(a->entries[i].offset, b->entries[i].offset)) return false;
    if (!looseInitEqual(a->entries[i].init, b->entries[i].init)) return false;
  }
  return true;
}

} // namespace Mergecil
