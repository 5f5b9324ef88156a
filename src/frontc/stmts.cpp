// Statements: compound statements spliced into their parent, if/loops/switch
// as If/Loop/Switch with explicit breaks, labels and gotos resolved when the
// function ends, the implicit final return (docs/lowering.md, "Globals and
// declarations").

#include "frontc/body.h"

#include "cil/cil.h"
#include "cil/vectors.h"

#include <algorithm>
#include <climits>

namespace Frontc {

BodyConverter::BodyConverter(Converter &conv, FunctionContext &fc)
    : conv(conv), fc(fc), arena(conv.arena) {}

cil::Stmt *BodyConverter::mkStmtAt(cil::Stmt::Kind kind, cil::Location where) {
  cil::Stmt *s = cil::mkStmt(arena, kind);
  s->loc = where;
  return s;
}

namespace {

// Whether control can reach the end of a statement list, which decides the
// implicit final return. CIL reads it off the converted statements: after
// one that cannot complete, the rest is unreachable until a labelled one;
// loops and switches always complete, so `while (1) {}` at the end of a
// function is still followed by a return.
bool fallsThrough(const std::vector<cil::Stmt *> &stmts);

bool stmtCompletes(const cil::Stmt *s) {
  switch (s->kind) {
  case cil::Stmt::Instr:
    // Just the last instruction counts. A list ending in asm is taken not to complete, so a
    // function that ends this way gets no implicit return.
    return s->instrs.empty() || s->instrs.back()->kind != cil::Instr::Asm;
  case cil::Stmt::Return:
  case cil::Stmt::Goto:
  case cil::Stmt::Break:
  case cil::Stmt::Continue:
    return false;
  case cil::Stmt::If:
    // Both blocks must be set, even without an else. An empty block completes, so `if (x) return;`
    // can be passed.
    return fallsThrough(s->body->bstmts) || fallsThrough(s->elseBlock->bstmts);
  case cil::Stmt::Block:
    return fallsThrough(s->body->bstmts);
  default:
    return true;
  }
}

// An empty list completes. For `return; x = 1; L: y = 2;` the flag goes false at the return, stays
// false over the assignment and is true again from L on.
bool fallsThrough(const std::vector<cil::Stmt *> &stmts) {
  bool reachable = true;
  for (const cil::Stmt *s : stmts) {
    if (!s->labels.empty()) reachable = true;
    if (reachable) reachable = stmtCompletes(s);
  }
  return reachable;
}

} // namespace

// Converts the whole body first and resolves jumps afterwards, when the labels are known. The
// implicit return is decided last, on the finished statement list.
void BodyConverter::convertBody(const clang::Stmt *body) {
  Chunk chunk = parameterArraySizes();
  Chunk converted = convertStmt(body);
  // vlaRoomInits_ is read after the body has been converted but goes in front of its statements,
  // so these two appends must not move before convertStmt or change places.
  chunk.append(std::move(vlaRoomInits_));
  chunk.append(std::move(converted));
  // The order matters: a copied goto takes its target from the original, so the originals come
  // first. Both computed gotos and ordinary ones look labels up in labels_, which is complete by
  // now.
  resolveGotos();
  resolveGotoCopies();
  fillComputedGoto();
  if (fallsThrough(chunk.stmts())) {
    cil::Location end = cil::locUnknown;
    if (const auto *cs = llvm::dyn_cast<clang::CompoundStmt>(body)) end = loc(cs->getRBracLoc());
    cil::Stmt *ret = mkStmtAt(cil::Stmt::Return, end);
    // The base of the function's type is its return type; it is unrolled in turn so that a typedef
    // shows the kind the switch below needs.
    const cil::Type *rt = cil::unrollType(fc.fundec->svar->vtype)->base;
    const cil::Type *u = cil::unrollType(rt);
    // A vector has no constant to fall back on: the return gives no value.
    switch (cil::isVectorType(u) ? cil::Type::TVoid : u->kind) {
    case cil::Type::TInt:
    case cil::Type::TEnum:
    case cil::Type::TFloat:
    case cil::Type::TPtr:
      // Scalars return zero cast to the return type, so a function returning a pointer ends by
      // returning null.
      ret->exp = mkCastT(cil::zero(), cil::intType(), u);
      break;
    // A struct or union has no such zero to cast: the return is still added, without a value, and
    // the user is warned.
    case cil::Type::TComp:
      cil::warnLoc(end, "Body of function " + fc.fundec->svar->vname +
                            " falls-through and cannot find an appropriate return value");
      break;
    default:
      break;
    }
    chunk.addStmt(ret);
  }
  fc.fundec->sbody = chunk.toBlock(arena);
  collapseCallCasts(fc.fundec->sbody);
}

// ---------------------------------------------------------------- dispatch

Chunk BodyConverter::convertStmt(const clang::Stmt *s) {
  // Nested statements overwrite this location. Converters that handle a condition after its body
  // therefore set currentLoc back to their own keyword first.
  cil::currentLoc = loc(s->getBeginLoc());
  switch (s->getStmtClass()) {
  case clang::Stmt::CompoundStmtClass:
    return convertCompound(llvm::cast<clang::CompoundStmt>(s));
  case clang::Stmt::NullStmtClass:
    return {};
  case clang::Stmt::DeclStmtClass:
    return convertDeclStmt(llvm::cast<clang::DeclStmt>(s));
  case clang::Stmt::IfStmtClass:
    return convertIf(llvm::cast<clang::IfStmt>(s));
  case clang::Stmt::WhileStmtClass:
    return convertWhile(llvm::cast<clang::WhileStmt>(s));
  case clang::Stmt::DoStmtClass:
    return convertDo(llvm::cast<clang::DoStmt>(s));
  case clang::Stmt::ForStmtClass:
    return convertFor(llvm::cast<clang::ForStmt>(s));
  case clang::Stmt::SwitchStmtClass:
    return convertSwitch(llvm::cast<clang::SwitchStmt>(s));
  case clang::Stmt::CaseStmtClass:
    return convertCase(llvm::cast<clang::CaseStmt>(s));
  case clang::Stmt::DefaultStmtClass:
    return convertDefault(llvm::cast<clang::DefaultStmt>(s));
  case clang::Stmt::LabelStmtClass:
    return convertLabel(llvm::cast<clang::LabelStmt>(s));
  case clang::Stmt::AttributedStmtClass:
    // The attributes themselves are dropped and the statement under them is converted.
    return convertStmt(llvm::cast<clang::AttributedStmt>(s)->getSubStmt());
  case clang::Stmt::GotoStmtClass:
    return convertGoto(llvm::cast<clang::GotoStmt>(s));
  case clang::Stmt::IndirectGotoStmtClass:
    return convertIndirectGoto(llvm::cast<clang::IndirectGotoStmt>(s));
  case clang::Stmt::ReturnStmtClass:
    return convertReturn(llvm::cast<clang::ReturnStmt>(s));
  case clang::Stmt::BreakStmtClass:
    return convertBreak(llvm::cast<clang::BreakStmt>(s));
  case clang::Stmt::ContinueStmtClass:
    return convertContinue(llvm::cast<clang::ContinueStmt>(s));
  case clang::Stmt::GCCAsmStmtClass:
    return convertAsm(llvm::cast<clang::GCCAsmStmt>(s));
  default:
    break;
  }
  // Clang's expressions are statements too, so an expression statement ends up here. Its value is
  // dropped and the chunk keeps its side effects.
  if (const auto *e = llvm::dyn_cast<clang::Expr>(s))
    return std::move(convertExp(e, Action::drop()).chunk);
  // Nothing is returned after this call, so the function relies on `unsupported` not coming back.
  conv.unsupported(s->getBeginLoc(), std::string("the statement ") + s->getStmtClassName());
}

Chunk BodyConverter::convertCompound(const clang::CompoundStmt *cs) {
  Chunk out;
  for (const clang::Stmt *s : cs->body())
    out.append(convertStmt(s));
  return out;
}

// ---------------------------------------------------------------- if and loops

Chunk BodyConverter::convertIf(const clang::IfStmt *s) {
  if (s->hasInitStorage() || s->hasVarStorage())
    conv.unsupported(s->getBeginLoc(), "an if statement with a declaration");
  cil::Location where = loc(s->getIfLoc());
  // doCondition takes the branches as finished chunks, so they are converted before the condition.
  // A missing else is an empty chunk.
  Chunk thenChunk = convertStmt(s->getThen());
  Chunk elseChunk;
  if (s->getElse()) elseChunk = convertStmt(s->getElse());
  cil::currentLoc = where;
  return doCondition(s->getCond(), std::move(thenChunk), std::move(elseChunk));
}

Chunk BodyConverter::convertLoopBody(const clang::Stmt *body) {
  return convertStmt(body);
}

namespace {

Chunk breakChunk(cil::Arena &a, cil::Location where) {
  Chunk c;
  cil::Stmt *s = cil::mkStmt(a, cil::Stmt::Break);
  s->loc = where;
  c.addStmt(s);
  return c;
}

} // namespace

// `while (c) body` becomes Loop { if (c) {} else break; body }. A `continue` may stay a plain
// Continue, because restarting the loop runs the test again.
Chunk BodyConverter::convertWhile(const clang::WhileStmt *s) {
  cil::Location where = loc(s->getWhileLoc());
  loops_.push_back({true, false, {}, {}});
  Chunk body = convertLoopBody(s->getBody());
  loops_.pop_back();
  cil::currentLoc = where;
  Chunk loopBody = doCondition(s->getCond(), Chunk(), breakChunk(arena, where));
  loopBody.append(std::move(body));
  // Passed on along with the loop, because these labels are inside its body and not on the loop
  // statement itself.
  bool labelled = loopBody.hasLabels();
  cil::Stmt *loop = mkStmtAt(cil::Stmt::Loop, where);
  loop->body = loopBody.toBlock(arena);
  Chunk out;
  out.addStmt(loop, labelled);
  return out;
}

namespace {

// Puts the __Cont label on the piece a `continue` jumps to, and points the
// gotos at it.
void placeContinueLabel(cil::Arena &a, Chunk &piece, const std::string &label,
                        const std::vector<cil::Stmt *> &gotos) {
  cil::Label l;
  l.kind = cil::Label::Named;
  l.name = label;
  l.fromSource = false;
  l.loc = cil::currentLoc;
  // The piece may be empty, as the step of `for (;;)` is; the gotos aim at whatever statement
  // addLabel returns.
  cil::Stmt *target = piece.addLabel(a, std::move(l));
  for (cil::Stmt *g : gotos)
    g->target = target;
}

} // namespace

// `do body while (c)` becomes Loop { body; if (c) {} else break; }. The test is at the bottom, so
// a plain Continue would restart the body without testing; `continue` becomes a goto to the test
// instead.
Chunk BodyConverter::convertDo(const clang::DoStmt *s) {
  cil::Location where = loc(s->getDoLoc());
  loops_.push_back({true, true, {}, {}});
  Chunk body = convertLoopBody(s->getBody());
  // Taken out before the pop, since the label and its gotos are needed once the test exists. The
  // label is empty if no `continue` asked for it.
  LoopState state = std::move(loops_.back());
  loops_.pop_back();
  cil::currentLoc = where;
  Chunk test = doCondition(s->getCond(), Chunk(), breakChunk(arena, where));
  if (!state.contLabel.empty()) placeContinueLabel(arena, test, state.contLabel, state.contGotos);
  body.append(std::move(test));
  bool labelled = body.hasLabels();
  cil::Stmt *loop = mkStmtAt(cil::Stmt::Loop, where);
  loop->body = body.toBlock(arena);
  Chunk out;
  out.addStmt(loop, labelled);
  return out;
}

// `for (i; c; n) body` becomes i; Loop { if (c) {} else break; body; n }. A `continue` has to run
// the step, so it becomes a goto to n.
Chunk BodyConverter::convertFor(const clang::ForStmt *s) {
  cil::Location where = loc(s->getForLoc());
  if (s->getConditionVariable())
    conv.unsupported(s->getBeginLoc(), "a for condition with a declaration");
  Chunk init;
  if (s->getInit()) init = convertStmt(s->getInit());
  cil::currentLoc = where;
  Chunk next;
  if (s->getInc()) next = std::move(convertExp(s->getInc(), Action::drop()).chunk);
  loops_.push_back({true, true, {}, {}});
  Chunk body = convertLoopBody(s->getBody());
  LoopState state = std::move(loops_.back());
  loops_.pop_back();
  cil::currentLoc = where;
  Chunk loopBody;
  // Without a condition no test is made, and the loop ends just by a jump out of it.
  if (s->getCond()) loopBody = doCondition(s->getCond(), Chunk(), breakChunk(arena, where));
  // The label goes on while the step is still a chunk of its own; after the append its start could
  // no longer be told from the body.
  if (!state.contLabel.empty()) placeContinueLabel(arena, next, state.contLabel, state.contGotos);
  loopBody.append(std::move(body));
  loopBody.append(std::move(next));
  bool labelled = loopBody.hasLabels();
  cil::Stmt *loop = mkStmtAt(cil::Stmt::Loop, where);
  loop->body = loopBody.toBlock(arena);
  // The loop follows the initialisation in the same chunk, so the latter runs once.
  init.addStmt(loop, labelled);
  return init;
}

Chunk BodyConverter::convertBreak(const clang::BreakStmt *s) {
  return breakChunk(arena, loc(s->getBreakLoc()));
}

Chunk BodyConverter::convertContinue(const clang::ContinueStmt *s) {
  cil::Location where = loc(s->getContinueLoc());
  for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
    // Switches have entries here too but take no `continue`: in `for (;;) switch (x) { case 1:
    // continue; }` the search passes over the switch and finds the for.
    if (!it->isLoop) continue;
    Chunk out;
    if (!it->continueIsGoto) {
      out.addStmt(mkStmtAt(cil::Stmt::Continue, where));
      return out;
    }
    // The first `continue` of the loop makes the name and later ones share it, so a loop without
    // any gets no label.
    if (it->contLabel.empty())
      it->contLabel = conv.names.announce("label ", "__Cont", /*permanent=*/false);
    cil::Stmt *g = mkStmtAt(cil::Stmt::Goto, where);
    it->contGotos.push_back(g);
    out.addStmt(g);
    return out;
  }
  cil::errorLoc(where, "continue not in a loop");
}

// ---------------------------------------------------------------- switch

Chunk BodyConverter::convertSwitch(const clang::SwitchStmt *s) {
  cil::Location where = loc(s->getSwitchLoc());
  if (s->hasInitStorage() || s->getConditionVariable())
    conv.unsupported(s->getBeginLoc(), "a switch with a declaration");
  // A 64-bit controlling value is compared as such; everything else as int.
  const clang::Expr *cond = stripImplicit(s->getCond());
  const cil::Type *switchType = cil::intType();
  // The type before implicit conversions decides: a char, int or 32-bit unsigned keeps int, while
  // a 64-bit long long is switched on as long long.
  if (conv.ctx.getTypeSize(cond->getType()) > 32) {
    const cil::Type *t = integralPromotion(conv.convertType(cond->getType()));
    if (cil::isIntegralType(t)) switchType = cil::intTypeOfKind(cil::unrollType(t)->ikind);
  }
  Converted c = convertExp(s->getCond(), Action::value(switchType));
  auto [ct, ce] = castTo(c.type, switchType, c.exp);
  (void)ct;
  loops_.push_back({false, false, {}, {}});
  // Each switch has its own list, so the cases of a nested switch do not end up in the outer one.
  // It must be popped after the body, in step with loops_.
  switchCases_.emplace_back();
  Chunk body = convertStmt(s->getBody());
  std::vector<cil::Stmt *> cases = std::move(switchCases_.back());
  switchCases_.pop_back();
  loops_.pop_back();
  cil::Stmt *sw = mkStmtAt(cil::Stmt::Switch, where);
  sw->exp = ce;
  bool labelled = body.hasLabels();
  sw->body = body.toBlock(arena);
  sw->cases = std::move(cases);
  // The side effects of the controlling expression come before the switch statement.
  Chunk out = std::move(c.chunk);
  out.addStmt(sw, labelled);
  return out;
}

Chunk BodyConverter::convertCase(const clang::CaseStmt *s) {
  cil::Location where = loc(s->getCaseLoc());
  if (switchCases_.empty()) cil::errorLoc(where, "Case statement outside of a switch");
  // The labels sit on an empty statement, and the sub-statement follows it. `case 1: case 2: x;`
  // therefore gives two such statements in a row and then x.
  cil::Stmt *target = cil::mkEmptyStmt(arena);
  auto addCase = [&](const cil::Exp *v) {
    cil::Label l;
    l.kind = cil::Label::Case;
    l.exp = v;
    l.loc = where;
    target->labels.push_back(std::move(l));
  };
  // Case values are constants, so whatever statements their conversion yields are not used.
  Chunk discarded;
  const cil::Exp *lo = convertValue(s->getLHS(), discarded);
  if (s->caseStmtIsGNURange()) {
    const cil::Exp *hi = convertValue(s->getRHS(), discarded);
    auto l = cil::isInteger(cil::constFold(arena, true, lo));
    auto h = cil::isInteger(cil::constFold(arena, true, hi));
    if (!l || !h) cil::errorLoc(where, "Cannot understand the constants in case range");
    // Every value becomes a label of its own.
    constexpr long long mostValues = 100000;
    // Bounds of an unsigned 64-bit type are read as such: 9999999999999999999ULL
    // is not a negative number.
    const bool asUnsigned = s->getLHS()->getType()->isUnsignedIntegerType() ||
                            s->getRHS()->getType()->isUnsignedIntegerType();
    // With asUnsigned, a stored -1 widens to 18446744073709551615; otherwise it stays -1.
    auto widen = [&](long long v) {
      return asUnsigned ? __int128{static_cast<unsigned long long>(v)} : __int128{v};
    };
    const __int128 low = widen(*l), high = widen(*h);
    // `3 ... 5` counts 5 - 3 + 1 = 3. The full unsigned 64-bit range counts 2^64, which is why the
    // sum is done in 128 bits.
    __int128 count = high - low + 1;
    if (count > mostValues)
      cil::errorLoc(where, "Case range too large: " +
                               std::to_string(static_cast<unsigned long long>(
                                   std::min<__int128>(count, ULLONG_MAX))) +
                               " values, at most " + std::to_string(mostValues) +
                               " can be expanded");
    // Values beyond int keep a 64-bit kind, so that they print whole.
    for (__int128 v = low; v <= high; ++v)
      addCase(v >= INT_MIN && v <= INT_MAX
                  ? cil::integer(arena, static_cast<long long>(v))
                  : cil::kinteger(arena,
                                  asUnsigned ? cil::IKind::IULongLong : cil::IKind::ILongLong,
                                  static_cast<long long>(v)));
  } else {
    addCase(cil::constFold(arena, false, lo));
  }
  // The statement is listed once however many values it has.
  if (!target->labels.empty()) switchCases_.back().push_back(target);
  Chunk out;
  out.addStmt(target);
  out.append(convertStmt(s->getSubStmt()));
  return out;
}

Chunk BodyConverter::convertDefault(const clang::DefaultStmt *s) {
  cil::Location where = loc(s->getDefaultLoc());
  if (switchCases_.empty()) cil::errorLoc(where, "Default statement outside of a switch");
  cil::Stmt *target = cil::mkEmptyStmt(arena);
  cil::Label l;
  l.kind = cil::Label::Default;
  l.loc = where;
  target->labels.push_back(std::move(l));
  // The same statement goes into the case list and into the chunk, so the list points into the
  // switch's body.
  switchCases_.back().push_back(target);
  Chunk out;
  out.addStmt(target);
  out.append(convertStmt(s->getSubStmt()));
  return out;
}

// ---------------------------------------------------------------- labels and gotos

const std::string &BodyConverter::labelName(const clang::LabelDecl *ld) {
  // The name is fixed at the first request, whether that comes from a goto, a label address or the
  // label itself, and the others then get the same one.
  auto [it, inserted] = labelNames_.try_emplace(ld);
  if (inserted) {
    // A local label (`__label__ L;`) is renamed like CIL's own labels, so
    // that each block that declares it has a label of its own.
    it->second = ld->isGnuLocal()
                     ? conv.names.announce("label ", ld->getName(), /*permanent=*/false)
                     : ld->getName().str();
  }
  return it->second;
}

Chunk BodyConverter::convertLabel(const clang::LabelStmt *s) {
  cil::Location where = loc(s->getIdentLoc());
  // Kept as a copy, because the sub-statement may hold further labels that are added to
  // labelNames_ before this name is used.
  std::string name = labelName(s->getDecl());
  Chunk out = convertStmt(s->getSubStmt());
  cil::Label l;
  l.kind = cil::Label::Named;
  l.name = name;
  l.fromSource = true;
  l.loc = where;
  labels_[name] = out.addLabel(arena, std::move(l));
  return out;
}

Chunk BodyConverter::convertGoto(const clang::GotoStmt *s) {
  cil::Stmt *g = mkStmtAt(cil::Stmt::Goto, loc(s->getGotoLoc()));
  // The label may come later in the function, so the goto is stored with the name and gets its
  // target in resolveGotos.
  pendingGotos_.push_back({g, labelName(s->getLabel())});
  Chunk out;
  out.addStmt(g);
  return out;
}

void BodyConverter::resolveGotos() {
  for (auto &[g, name] : pendingGotos_) {
    auto it = labels_.find(name);
    if (it == labels_.end()) cil::errorLoc(g->loc, "Label " + name + " not found");
    g->target = it->second;
  }
  pendingGotos_.clear();
}

void BodyConverter::resolveGotoCopies() {
  // If an original is itself a copy, it has to be listed earlier, or its target is not yet set
  // when it is read here.
  for (auto &[original, copy] : gotoCopies_)
    copy->target = original->target;
  gotoCopies_.clear();
}

Chunk BodyConverter::convertIndirectGoto(const clang::IndirectGotoStmt *s) {
  cil::Location where = loc(s->getGotoLoc());
  Chunk out;
  const cil::Type *vp = cil::voidPtrType();
  Converted c = convertExp(s->getTarget(), Action::value(vp));
  out.append(std::move(c.chunk));
  // The computed gotos of a function share one variable and one switch. The first places the
  // switch right after its assignment; later ones assign the variable and jump to that switch.
  bool first = compGotoVar_ == nullptr;
  if (first) compGotoVar_ = conv.newLocal("__compgoto", cil::uintType(), where);
  auto [t, e] = castTo(c.type, cil::uintType(), c.exp);
  (void)t;
  out.addInstr(arena, cil::mkSet(arena, cil::var(arena, compGotoVar_), e, where));
  if (first) {
    compGotoSwitch_ = mkStmtAt(cil::Stmt::Switch, where);
    compGotoSwitch_->exp = cil::mkLvalExp(arena, cil::var(arena, compGotoVar_));
    // The body stays empty until fillComputedGoto, because labels further down are not known yet.
    compGotoSwitch_->body = cil::mkBlock(arena, {});
    cil::Label l;
    l.name = "__docompgoto";
    l.fromSource = false;
    l.loc = where;
    compGotoSwitch_->labels.push_back(std::move(l));
    out.addStmt(compGotoSwitch_);
  } else {
    cil::Stmt *g = mkStmtAt(cil::Stmt::Goto, where);
    g->target = compGotoSwitch_;
    out.addStmt(g);
  }
  return out;
}

void BodyConverter::fillComputedGoto() {
  if (!compGotoSwitch_) return;
  cil::Location where = compGotoSwitch_->loc;
  std::vector<cil::Stmt *> stmts;
  const std::vector<std::string> &addressed = fc.addressedLabels;
  // Case n jumps to the label at index n: with addressed labels a and b, the body is `case 0: goto
  // a; case 1: goto b;` and the default. The order of addressedLabels must agree with the numbers
  // convertAddrLabel hands out.
  for (size_t n = 0; n < addressed.size(); ++n) {
    auto it = labels_.find(addressed[n]);
    if (it == labels_.end()) cil::errorLoc(where, "Label " + addressed[n] + " not found");
    cil::Stmt *g = mkStmtAt(cil::Stmt::Goto, where);
    g->target = it->second;
    cil::Label l;
    l.kind = cil::Label::Case;
    l.exp = cil::integer(arena, static_cast<long long>(n));
    l.loc = where;
    g->labels.push_back(std::move(l));
    compGotoSwitch_->cases.push_back(g);
    stmts.push_back(g);
  }
  // default: *((int *)0) = 0;
  const cil::Exp *null = cil::mkCast(arena, cil::intPtrType(), cil::zero());
  // A value that is no label's number ends in this store through null instead of running on past
  // the switch.
  cil::Stmt *crash =
      cil::mkStmtOneInstr(arena, cil::mkSet(arena, cil::mkMem(arena, null), cil::zero(), where));
  cil::Label d;
  d.kind = cil::Label::Default;
  d.loc = where;
  crash->labels.push_back(std::move(d));
  compGotoSwitch_->cases.push_back(crash);
  stmts.push_back(crash);
  compGotoSwitch_->body->bstmts = std::move(stmts);
}

Converted BodyConverter::convertAddrLabel(const clang::AddrLabelExpr *al, const Action &action) {
  // The address of a label is its number cast to void *, so the label at index 1 of
  // addressedLabels is `(void *)1` and the one at index 0 equals null. The number must be that
  // index, as the cases are numbered by it.
  int n = fc.labelNumber(labelName(al->getLabel()));
  const cil::Exp *e = cil::mkCast(arena, cil::voidPtrType(), cil::integer(arena, n));
  return finish(Chunk(), e, cil::voidPtrType(), action);
}

// ---------------------------------------------------------------- return

Chunk BodyConverter::convertReturn(const clang::ReturnStmt *s) {
  cil::Location where = loc(s->getReturnLoc());
  cil::Stmt *ret = mkStmtAt(cil::Stmt::Return, where);
  Chunk out;
  const cil::Type *rt = cil::unrollType(fc.fundec->svar->vtype)->base;
  if (const clang::Expr *value = s->getRetValue()) {
    // `return f();` in a void function still runs the call; the Return after it carries no value.
    if (cil::isVoidType(rt)) {
      out = std::move(convertExp(value, Action::drop()).chunk);
    } else {
      Converted c = convertExp(value, Action::value(rt));
      out = std::move(c.chunk);
      // The side effects in the chunk come before the Return, which holds just the value cast to
      // the declared type. A bare `return;` leaves exp as it was made.
      ret->exp = castTo(c.type, rt, c.exp).second;
    }
  }
  out.addStmt(ret);
  return out;
}

} // namespace Frontc

namespace Frontc {

void convertFunctionBody(Converter &conv, FunctionContext &fc) {
  // A function without a body is left untouched. Otherwise it gets a converter of its own, so
  // labels, pending gotos and loop state do not carry over to the next function.
  if (!fc.decl || !fc.decl->getBody()) return;
  BodyConverter body(conv, fc);
  body.convertBody(fc.decl->getBody());
}

} // namespace Frontc
