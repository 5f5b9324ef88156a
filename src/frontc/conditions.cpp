// Conditions as control flow: && || ! analysed into a tree and compiled into
// nested Ifs, with the false (or true) branch either duplicated or reached
// by `goto _L`; the same operators used as values, and the conditional
// operator. docs/lowering.md ("Conditions", "The conditional operator") has
// the rules.

#include "frontc/body.h"

#include "cil/cil.h"
#include "cil/vectors.h"
#include "printer/printer.h"

namespace Frontc {

namespace {

// The truth of a constant, or none when e is not a constant.
std::optional<bool> constTruth(const cil::Exp *e) {
  // Answers only for a literal constant node; a constant kind not listed in the switch also yields
  // none, which callers treat as a condition to test at run time.
  if (e->kind != cil::Exp::Const) return std::nullopt;
  switch (e->constant.kind) {
  case cil::Constant::CInt64:
  case cil::Constant::CChr:
    return e->constant.intValue != 0;
  // A string literal is the address of an array, which is never null, so even "" counts as true.
  case cil::Constant::CStr:
    return true;
  case cil::Constant::CReal:
    return e->constant.realValue != 0.0;
  }
  return std::nullopt;
}

// Asked before an operand's code is thrown away: a goto elsewhere may target a label inside it,
// for instance in a statement expression, and dropping the label would leave that goto without a
// target.
bool condHasLabels(const CondExp *ce) {
  switch (ce->kind) {
  case CondExp::Leaf:
    return ce->chunk.hasLabels();
  case CondExp::Not:
    return condHasLabels(ce->left);
  default:
    return condHasLabels(ce->left) || condHasLabels(ce->right);
  }
}

// Whether the cast of `!x` to int would change x's truth (64-bit integers,
// floating values): then `!` is computed on x itself.
bool castToIntLosesTruth(const cil::Type *t) {
  const cil::Type *u = cil::unrollType(t);
  if (u->kind == cil::Type::TFloat) return true;
  // Cast to a 4-byte int, 0x100000000 would become 0 and `!x` would turn from 0 into 1; likewise
  // 0.5 would be cut to 0.
  return u->kind == cil::Type::TInt && cil::bytesSizeOfInt(u->ikind) > 4;
}

} // namespace

// Builds the tree bottom up. A leaf holds the side effects to run first (chunk) and the value then
// tested (exp); inner nodes only link operands. Constant operands are folded on the way, so an &&
// or || may come back as a plain leaf. compileCond and convertLogical move the chunks out, so a
// tree can be used only once.
CondExp *BodyConverter::condExp(const clang::Expr *expr) {
  const clang::Expr *e = stripImplicit(expr);
  auto *ce = conditionTrees.make<CondExp>();
  if (const auto *b = llvm::dyn_cast<clang::BinaryOperator>(e);
      b && (b->getOpcode() == clang::BO_LAnd || b->getOpcode() == clang::BO_LOr)) {
    bool isAnd = b->getOpcode() == clang::BO_LAnd;
    CondExp *c1 = condExp(b->getLHS());
    CondExp *c2 = condExp(b->getRHS());
    if (c1->kind == CondExp::Leaf) {
      if (auto truth = constTruth(c1->exp)) {
        // True for `1 && x` and `0 || x`, where the result is the truth of x alone.
        if (*truth == isAnd) {
          // The first operand decides nothing: its side effects, then the second.
          if (c2->kind == CondExp::Leaf) {
            c1->chunk.append(std::move(c2->chunk));
            c2->chunk = std::move(c1->chunk);
            return c2;
          }
          auto *seq = c2;
          CondExp *first = seq;
          // The leftmost leaf is evaluated first, so the first operand's side effects go in front
          // of that leaf's own. And, Or and Not all keep their first operand in left, so following
          // left reaches it.
          while (first->kind != CondExp::Leaf)
            first = first->left;
          c1->chunk.append(std::move(first->chunk));
          first->chunk = std::move(c1->chunk);
          return seq;
        }
        // Here the first operand settles the result, as in `0 && x` or `2 || x`: x never runs and
        // is dropped unless it holds a label. The leaf returned may be 2 rather than 1; only its
        // truth counts.
        if (!condHasLabels(c2)) return c1;
      }
    }
    ce->kind = isAnd ? CondExp::And : CondExp::Or;
    ce->left = c1;
    ce->right = c2;
    return ce;
  }
  if (const auto *u = llvm::dyn_cast<clang::UnaryOperator>(e);
      u && u->getOpcode() == clang::UO_LNot) {
    CondExp *inner = condExp(u->getSubExpr());
    if (inner->kind == CondExp::Leaf) {
      if (auto truth = constTruth(inner->exp)) {
        // Flipped in place, so the side effects in the leaf's chunk are kept.
        inner->exp = *truth ? cil::zero() : cil::one();
        return inner;
      }
      if (inner->chunk.empty()) {
        const cil::Type *t = cil::typeOf(inner->exp);
        const cil::Exp *operand =
            castToIntLosesTruth(t) ? inner->exp : mkCastT(inner->exp, t, cil::intType());
        inner->exp = cil::mkUnOp(arena, cil::UnOp::LNot, operand, cil::intType());
        return inner;
      }
    }
    // A negated && or ||, or a leaf with side effects, gets a node of its own, which compileCond
    // resolves by swapping the branches.
    ce->kind = CondExp::Not;
    ce->left = inner;
    return ce;
  }
  Converted c = convertExp(e, Action::value());
  ce->chunk = std::move(c.chunk);
  ce->exp = foldTop(c.exp);
  return ce;
}

// Takes over the tree and both branches and returns the code that runs one of them. The branches
// pass down the recursion: a leaf turns them into an If, and an inner node decides which branch
// each operand's test leads to.
Chunk BodyConverter::compileCond(CondExp *ce, Chunk &&whenTrue, Chunk &&whenFalse) {
  switch (ce->kind) {
  case CondExp::Leaf: {
    Chunk out = std::move(ce->chunk);
    auto truth = constTruth(ce->exp);
    // With a constant condition the branch not taken disappears, but only if no label in it could
    // be the target of a goto; otherwise the If is kept with its constant test.
    if (truth && *truth && !whenFalse.hasLabels()) {
      out.append(std::move(whenTrue));
      return out;
    }
    if (truth && !*truth && !whenTrue.hasLabels()) {
      out.append(std::move(whenFalse));
      return out;
    }
    cil::Stmt *s = mkStmtAt(cil::Stmt::If, cil::currentLoc);
    s->exp = ce->exp;
    // Asked while both branches are still chunks, before toBlock turns them into the blocks of the
    // If.
    bool labelled = whenTrue.hasLabels() || whenFalse.hasLabels();
    s->body = whenTrue.toBlock(arena);
    s->elseBlock = whenFalse.toBlock(arena);
    out.addStmt(s, labelled);
    return out;
  }
  case CondExp::Not:
    return compileCond(ce->left, std::move(whenFalse), std::move(whenTrue));
  case CondExp::And:
  case CondExp::Or: {
    // The branch needed twice: copied when small, else reached by a goto.
    Chunk &twice = ce->kind == CondExp::And ? whenFalse : whenTrue;
    Chunk inner;
    if (twice.canDuplicate()) {
      inner = twice.duplicate(arena, gotoCopies_);
    } else {
      cil::Label l;
      l.name = conv.names.announce("label ", "_L", /*permanent=*/false);
      l.fromSource = false;
      l.loc = cil::currentLoc;
      // The label goes on the branch itself, which stays in its one place; inner then holds just
      // the goto to it.
      cil::Stmt *target = twice.addLabel(arena, std::move(l));
      cil::Stmt *g = mkStmtAt(cil::Stmt::Goto, cil::locUnknown);
      g->target = target;
      inner.addStmt(g);
    }
    if (ce->kind == CondExp::And) {
      // The second operand is compiled first because its whole test becomes a branch of the first.
      // `if (a && b) T else F` gives `if (a) { if (b) T else inner } else F`, so b's side effects
      // run only once a is true.
      Chunk second = compileCond(ce->right, std::move(whenTrue), std::move(inner));
      return compileCond(ce->left, std::move(second), std::move(whenFalse));
    }
    // For ||, the first operand takes the copy or the goto.
    Chunk second = compileCond(ce->right, std::move(whenTrue), std::move(whenFalse));
    // `if (a || b) T else F` gives `if (a) inner else { if (b) T else F }`: b is evaluated only
    // when a is false.
    return compileCond(ce->left, std::move(inner), std::move(second));
  }
  }
  return {};
}

Chunk BodyConverter::doCondition(const clang::Expr *e, Chunk &&whenTrue, Chunk &&whenFalse) {
  return compileCond(condExp(e), std::move(whenTrue), std::move(whenFalse));
}

// The result must be exactly 0 or 1, whatever the operands hold. A tree folded to a leaf needs no
// branching; any other is compiled as a condition whose two branches set a temporary.
Converted BodyConverter::convertLogical(const clang::Expr *e, const Action &action) {
  CondExp *ce = condExp(e);
  if (ce->kind == CondExp::Leaf) {
    // `0 || 5` folds to the leaf 5, yet its value is 1.
    if (auto truth = constTruth(ce->exp))
      return finish(std::move(ce->chunk), *truth ? cil::one() : cil::zero(), cil::intType(),
                    action);
    const cil::Type *t = cil::typeOf(ce->exp);
    // The zero is converted to the operand's type so that both sides of the comparison agree, as
    // with a pointer or a floating value.
    const cil::Exp *z = castTo(cil::intType(), t, cil::zero()).second;
    const cil::Exp *v = cil::mkBinOp(arena, cil::BinOp::Ne, ce->exp, z, t);
    return finish(std::move(ce->chunk), v, cil::intType(), action);
  }
  cil::Varinfo *tmp = newTemp(cil::intType());
  const cil::Lval *lv = cil::var(arena, tmp);
  Chunk t, f;
  // Each branch is a single assignment. For `a && b`, the one storing 0 is the branch needed
  // twice.
  t.addInstr(arena, cil::mkSet(arena, lv, cil::one(), cil::currentLoc));
  f.addInstr(arena, cil::mkSet(arena, lv, cil::zero(), cil::currentLoc));
  Chunk out = compileCond(ce, std::move(t), std::move(f));
  return finish(std::move(out), cil::mkLvalExp(arena, lv), cil::intType(), action);
}

namespace {

bool isVoidPointerWritten(const cil::Type *t) {
  const cil::Type *u = cil::unrollType(t);
  return u->kind == cil::Type::TPtr && cil::unrollType(u->base)->kind == cil::Type::TVoid;
}

} // namespace

// Picks the common type of the two branches. The tests run from the specific to the general, and a
// pair that fits none of them is reported as an error.
const cil::Type *BodyConverter::conditionalType(const cil::Type *t2, const cil::Type *t3) {
  if (cil::isVectorType(t2) || cil::isVectorType(t3)) return t2; // vectors of one type
  if (cil::isArithmeticType(t2) && cil::isArithmeticType(t3)) return arithmeticConversion(t2, t3);
  const cil::Type *u2 = cil::unrollType(t2), *u3 = cil::unrollType(t3);
  if (u2->kind == cil::Type::TComp && u3->kind == cil::Type::TComp && u2->compinfo == u3->compinfo)
    return t2;
  bool p2 = u2->kind == cil::Type::TPtr, p3 = u3->kind == cil::Type::TPtr;
  if (p2 && p3) {
    // `c ? p : (void *)0` takes the type of p, on whichever side the null pointer stands. Two
    // other pointer types that differ yield the type of the first.
    if (isVoidPointerWritten(t2) && !isVoidPointerWritten(t3)) return t3;
    if (isVoidPointerWritten(t3) && !isVoidPointerWritten(t2)) return t2;
    return t2;
  }
  // Covers a plain 0 beside a pointer: `c ? p : 0` is a pointer.
  if (p2 && cil::isIntegralType(t3)) return t2;
  if (p3 && cil::isIntegralType(t2)) return t3;
  if (u2->kind == cil::Type::TVoid || u3->kind == cil::Type::TVoid) return cil::voidType();
  if (u2->kind == cil::Type::TBuiltin_va_list && u3->kind == cil::Type::TBuiltin_va_list) return t2;
  cil::error("Invalid types in a conditional expression: " + cil::d_type(t2) + " and " +
             cil::d_type(t3));
}

// When the value is needed, the branches are usually converted twice: once to find the common
// type, then again with the destination known, so that each stores its own result there.
Converted BodyConverter::convertConditional(const clang::AbstractConditionalOperator *c,
                                            const Action &action) {
  const clang::Expr *cond = c->getCond();
  const clang::Expr *whenTrue = c->getTrueExpr();
  const clang::Expr *whenFalse = c->getFalseExpr();
  const auto *gnu = llvm::dyn_cast<clang::BinaryConditionalOperator>(c);
  // In `a ?: b`, Clang's true expression is only a placeholder for the value already computed; the
  // common expression is a itself.
  if (gnu) whenTrue = gnu->getCommon();

  // Without a use for the value no common type is needed, so one pass does, and the zero returned
  // only fills the place of a value. `a ?: b` is left out because its first operand is also its
  // condition.
  if (action.kind == Action::Drop && !gnu) {
    Chunk sb = std::move(convertExp(whenFalse, Action::drop()).chunk);
    Chunk sa = std::move(convertExp(whenTrue, Action::drop()).chunk);
    return {doCondition(cond, std::move(sa), std::move(sb)), cil::zero(), cil::intType()};
  }

  // First pass: only to learn the types; its code is thrown away.
  CondExp *ce1 = gnu ? nullptr : condExp(cond);
  Converted a1 = convertExp(whenTrue, Action::value());
  Converted b1 = convertExp(whenFalse, Action::value());
  // A 32-bit unsigned long long bit-field is an unsigned int to GCC here
  // too (narrower ones are not promoted to int here).
  auto branchType = [&](const Converted &x) {
    const cil::Type *v = bitfieldValueType(x.exp, x.type);
    return v == cil::uintType() ? v : x.type;
  };
  const cil::Type *tresult = conditionalType(branchType(a1), branchType(b1));
  // Zero turns off both cuts and the note at the end.
  const int wideBits = gnu ? 0 : wideConditionalBits(a1, b1);
  const bool cutA = wideBits && wideBranchNeedsCut(a1);
  const bool cutB = wideBits && wideBranchNeedsCut(b1);
  // These cuts serve the constant cases below, which use first-pass code; the second pass repeats
  // them through cutA and cutB.
  if (cutA) a1 = cutBranch(std::move(a1), wideBits);
  if (cutB) b1 = cutBranch(std::move(b1), wideBits);
  if (gnu) {
    // `5 ?: b` is 5, and b is dropped unless it has labels.
    auto truth = constTruth(a1.exp);
    if (truth && *truth && !b1.chunk.hasLabels())
      return finish(std::move(a1.chunk), castTo(a1.type, tresult, a1.exp).second, tresult, action);
    cil::Varinfo *tmp = newTemp(tresult);
    const cil::Lval *lv = cil::var(arena, tmp);
    // The first operand is stored in the temporary, and the temporary is then tested, so its side
    // effects happen once. The true branch is empty because the value is already in place.
    Chunk out = std::move(convertExp(whenTrue, Action::set(lv, tresult)).chunk);
    Chunk sb = std::move(convertExp(whenFalse, Action::set(lv, tresult)).chunk);
    auto *leaf = conditionTrees.make<CondExp>();
    leaf->exp = cil::mkLvalExp(arena, lv);
    out.append(compileCond(leaf, Chunk(), std::move(sb)));
    return finish(std::move(out), cil::mkLvalExp(arena, lv), tresult, action);
  }
  // A constant condition is where first-pass code is kept: the condition's side effects, then the
  // branch taken. The cast still matters: `1 ? 2 : 3.0` is the double 2.0, not the int 2.
  if (ce1->kind == CondExp::Leaf) {
    auto truth = constTruth(ce1->exp);
    if (truth && !*truth && !a1.chunk.hasLabels()) {
      Chunk out = std::move(ce1->chunk);
      out.append(std::move(b1.chunk));
      return finish(std::move(out), castTo(b1.type, tresult, b1.exp).second, tresult, action);
    }
    if (truth && *truth && !b1.chunk.hasLabels()) {
      Chunk out = std::move(ce1->chunk);
      out.append(std::move(a1.chunk));
      return finish(std::move(out), castTo(a1.type, tresult, a1.exp).second, tresult, action);
    }
  }
  // A void result has nothing to store, so both branches are converted again for their effects
  // alone.
  if (cil::isVoidType(tresult)) {
    Chunk sb = std::move(convertExp(whenFalse, Action::drop()).chunk);
    Chunk sa = std::move(convertExp(whenTrue, Action::drop()).chunk);
    return {doCondition(cond, std::move(sa), std::move(sb)), cil::zero(), cil::intType()};
  }
  const cil::Lval *lv;
  const cil::Type *lvType;
  // With a destination given, both branches assign straight to it and no temporary is made.
  if (action.kind == Action::Set) {
    lv = action.lv;
    lvType = action.lvType;
  } else {
    lv = cil::var(arena, newTemp(tresult));
    lvType = tresult;
  }
  auto branch = [&](const clang::Expr *e, bool cut) {
    if (!cut) return std::move(convertExp(e, Action::set(lv, lvType)).chunk);
    // A cut has to come between computing the value and storing it, so the branch is converted as
    // a value first and finish makes the assignment.
    Converted v = cutBranch(convertExp(e, Action::value()), wideBits);
    return std::move(finish(std::move(v.chunk), v.exp, v.type, Action::set(lv, lvType)).chunk);
  };
  // The then branch first: the temporaries of its calls are numbered first.
  Chunk sa = branch(whenTrue, cutA);
  Chunk sb = branch(whenFalse, cutB);
  Chunk out = doCondition(cond, std::move(sa), std::move(sb));
  const cil::Exp *value = cil::mkLvalExp(arena, lv);
  if (wideBits && lvType == tresult) noteWide(value, {wideBits, false, true});
  return finish(std::move(out), value, lvType, action);
}

} // namespace Frontc
