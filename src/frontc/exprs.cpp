// Expressions: the dispatch over Clang's expression nodes, CIL's finishExp
// (decay, then what the action asks for), constants, comma, sizeof/alignof and
// statement expressions. Clang's implicit conversions are dropped: CIL applies
// its own where it converts.

#include "frontc/body.h"

#include "cil/cil.h"

namespace Frontc {

const clang::Expr *stripImplicit(const clang::Expr *e) {
  for (;;) {
    e = stripParens(e);
    if (const auto *ic = llvm::dyn_cast<clang::ImplicitCastExpr>(e))
      e = ic->getSubExpr();
    else
      return e;
  }
}

namespace {

// Whether Clang reads the value of the lvalue under e's implicit nodes.
bool loadsValue(const clang::Expr *e) {
  for (;;) {
    if (const auto *ic = llvm::dyn_cast<clang::ImplicitCastExpr>(e)) {
      if (ic->getCastKind() == clang::CK_LValueToRValue) return true;
      e = ic->getSubExpr();
    } else if (const clang::Expr *inner = stripParens(e); inner != e) {
      e = inner;
    } else {
      return false;
    }
  }
}

} // namespace

std::pair<const cil::Exp *, const cil::Type *> BodyConverter::decay(const cil::Exp *e,
                                                                    const cil::Type *t) {
  const cil::Type *u = cil::unrollType(t);
  if (u->kind == cil::Type::TArray) {
    const cil::Lval *lv = nullptr;
    if (e->kind == cil::Exp::Lval)
      lv = e->lval;
    else if (e->kind == cil::Exp::CastE && e->e1->kind == cil::Exp::Lval)
      lv = e->e1->lval;
    if (!lv) return {e, t};
    if (lv->host == cil::Lval::Var) lv->var->vaddrof = true;
    return {cil::mkStartOf(arena, lv), cil::mkPtrType(arena, u->base, u->attrs)};
  }
  if (u->kind == cil::Type::TFun && e->kind == cil::Exp::Lval)
    return {addrOfMarked(e->lval), cil::mkPtrType(arena, t)};
  return {e, t};
}

Converted BodyConverter::finish(Chunk &&chunk, const cil::Exp *e, const cil::Type *t,
                                const Action &action) {
  switch (action.kind) {
  case Action::Drop:
  case Action::ValueNoDecay:
    return {std::move(chunk), e, t};
  case Action::Value: {
    auto [de, dt] = decay(e, t);
    return {std::move(chunk), de, dt};
  }
  case Action::Set: {
    if (e->kind == cil::Exp::Lval && e->lval == action.lv) return {std::move(chunk), e, t};
    auto [de, dt] = decay(e, t);
    auto [ct, ce] = castTo(dt, action.lvType, de);
    chunk.addInstr(arena, cil::mkSet(arena, action.lv, ce, cil::currentLoc));
    return {std::move(chunk), ce, ct};
  }
  }
  return {std::move(chunk), e, t};
}

const cil::Exp *BodyConverter::convertValue(const clang::Expr *e, Chunk &into,
                                            const cil::Type **type, const cil::Type *expected) {
  Converted c = convertExp(e, Action::value(expected));
  into.append(std::move(c.chunk));
  if (type) *type = c.type;
  return c.exp;
}

Converted BodyConverter::convertExp(const clang::Expr *expr, const Action &action) {
  const clang::Expr *e = stripImplicit(expr);
  switch (e->getStmtClass()) {
  case clang::Stmt::DeclRefExprClass:
    return convertDeclRef(llvm::cast<clang::DeclRefExpr>(e), action);
  case clang::Stmt::IntegerLiteralClass: {
    const cil::Exp *c = conv.integerLiteral(llvm::cast<clang::IntegerLiteral>(e));
    return finish(Chunk(), c, cil::typeOf(c), action);
  }
  case clang::Stmt::ImaginaryLiteralClass: {
    const cil::Exp *c = conv.imaginaryLiteral(llvm::cast<clang::ImaginaryLiteral>(e));
    return finish(Chunk(), c, cil::typeOf(c), action);
  }
  case clang::Stmt::CharacterLiteralClass:
  case clang::Stmt::FloatingLiteralClass: {
    const cil::Exp *c = conv.convertConstExpr(e);
    return finish(Chunk(), c, conv.conversionType(c), action);
  }
  case clang::Stmt::StringLiteralClass:
    return convertString(llvm::cast<clang::StringLiteral>(e), action);
  case clang::Stmt::PredefinedExprClass: {
    std::string name = fc.fundec->svar->vname;
    if (const auto *fd = fc.decl) name = fd->getName().str();
    return finish(Chunk(), cil::mkString(arena, name), cil::stringLiteralType(), action);
  }
  case clang::Stmt::UnaryOperatorClass: {
    const auto *u = llvm::cast<clang::UnaryOperator>(e);
    switch (u->getOpcode()) {
    case clang::UO_Deref:
      return convertDeref(u, action);
    case clang::UO_AddrOf:
      return convertAddrOf(u, action);
    case clang::UO_PreInc:
    case clang::UO_PreDec:
    case clang::UO_PostInc:
    case clang::UO_PostDec:
      return convertIncDec(u, action);
    case clang::UO_LNot:
      return convertLogical(u, action);
    case clang::UO_Plus:
      // Unary plus is its operand, for whatever the operand is wanted
      // (a call's result goes straight where the value goes).
      return convertExp(u->getSubExpr(), action);
    case clang::UO_Minus:
    case clang::UO_Not:
      return convertUnaryArith(u, action);
    case clang::UO_Real:
    case clang::UO_Imag:
      return convertComplexPart(u, action, u->isGLValue() && !loadsValue(expr));
    default:
      conv.unsupported(u->getOperatorLoc(),
                       std::string("the operator ") +
                           clang::UnaryOperator::getOpcodeStr(u->getOpcode()).str());
    }
  }
  case clang::Stmt::BinaryOperatorClass: {
    const auto *b = llvm::cast<clang::BinaryOperator>(e);
    switch (b->getOpcode()) {
    case clang::BO_Assign:
      return convertAssign(b, action);
    case clang::BO_Comma: {
      Chunk first = std::move(convertExp(b->getLHS(), Action::drop()).chunk);
      Converted second = convertExp(b->getRHS(), action);
      first.append(std::move(second.chunk));
      second.chunk = std::move(first);
      return second;
    }
    case clang::BO_LAnd:
    case clang::BO_LOr:
      return convertLogical(b, action);
    default:
      return convertBinary(b, action);
    }
  }
  case clang::Stmt::CompoundAssignOperatorClass:
    return convertCompoundAssign(llvm::cast<clang::CompoundAssignOperator>(e), action);
  case clang::Stmt::ConditionalOperatorClass:
  case clang::Stmt::BinaryConditionalOperatorClass:
    return convertConditional(llvm::cast<clang::AbstractConditionalOperator>(e), action);
  case clang::Stmt::CallExprClass:
    return convertCall(llvm::cast<clang::CallExpr>(e), action);
  case clang::Stmt::CStyleCastExprClass:
    return convertExplicitCast(llvm::cast<clang::CStyleCastExpr>(e), action);
  case clang::Stmt::MemberExprClass:
    return convertMember(llvm::cast<clang::MemberExpr>(e), action);
  case clang::Stmt::ArraySubscriptExprClass:
    return convertIndex(llvm::cast<clang::ArraySubscriptExpr>(e), action);
  case clang::Stmt::UnaryExprOrTypeTraitExprClass:
    return convertSizeOf(llvm::cast<clang::UnaryExprOrTypeTraitExpr>(e), action);
  case clang::Stmt::TypeTraitExprClass:
  case clang::Stmt::OffsetOfExprClass: {
    const cil::Exp *c = conv.convertConstExpr(e);
    return finish(Chunk(), c, cil::typeOf(c), action);
  }
  case clang::Stmt::StmtExprClass:
    return convertStmtExpr(llvm::cast<clang::StmtExpr>(e), action);
  case clang::Stmt::CompoundLiteralExprClass:
    return convertCompoundLiteral(llvm::cast<clang::CompoundLiteralExpr>(e), action);
  case clang::Stmt::AtomicExprClass:
    return convertAtomic(llvm::cast<clang::AtomicExpr>(e), action);
  case clang::Stmt::ShuffleVectorExprClass:
    return convertShuffleVector(llvm::cast<clang::ShuffleVectorExpr>(e), action);
  case clang::Stmt::ConvertVectorExprClass:
    return convertConvertVector(llvm::cast<clang::ConvertVectorExpr>(e), action);
  case clang::Stmt::VAArgExprClass:
    return convertVAArg(llvm::cast<clang::VAArgExpr>(e), action);
  case clang::Stmt::AddrLabelExprClass:
    return convertAddrLabel(llvm::cast<clang::AddrLabelExpr>(e), action);
  case clang::Stmt::OpaqueValueExprClass:
    return convertExp(llvm::cast<clang::OpaqueValueExpr>(e)->getSourceExpr(), action);
  case clang::Stmt::ImplicitValueInitExprClass: {
    const cil::Type *t = conv.convertType(e->getType());
    const cil::Init *z = conv.zeroInit(t);
    if (z->kind != cil::Init::SingleInit)
      conv.unsupported(e->getBeginLoc(), "an aggregate zero value");
    return finish(Chunk(), z->exp, t, action);
  }
  default:
    break;
  }
  conv.unsupported(e->getBeginLoc(), std::string("the expression ") + e->getStmtClassName());
}

// ---------------------------------------------------------------- strings

Converted BodyConverter::convertString(const clang::StringLiteral *s, const Action &action) {
  if (s->getCharByteWidth() == 1)
    return finish(Chunk(), cil::mkString(arena, s->getString().str()), cil::stringLiteralType(),
                  action);
  // A wide literal is an array global of its own, initialised with its
  // characters; the literal is that array.
  cil::Varinfo *vi = conv.wideStringGlobal(s);
  const cil::Type *at = vi->vtype;
  const cil::Lval *lv = cil::var(arena, vi);
  if (action.kind == Action::ValueNoDecay)
    return finish(Chunk(), cil::mkLvalExp(arena, lv), at, action);
  return finish(Chunk(), cil::mkStartOf(arena, lv), cil::mkPtrType(arena, cil::intType()), action);
}

// ---------------------------------------------------------------- sizeof, alignof

Converted BodyConverter::convertSizeOf(const clang::UnaryExprOrTypeTraitExpr *s,
                                       const Action &action) {
  bool isSize = s->getKind() == clang::UETT_SizeOf;
  bool isAlign =
      s->getKind() == clang::UETT_AlignOf || s->getKind() == clang::UETT_PreferredAlignOf;
  if (!isSize && !isAlign) conv.unsupported(s->getBeginLoc(), "this type trait");
  const cil::Exp *result;
  if (s->isArgumentType()) {
    clang::QualType at = s->getArgumentType();
    if (isSize && at->isVariablyModifiedType() && at->isArrayType()) {
      result = vlaByteSize(at, s->getBeginLoc());
    } else {
      if (at->isVariablyModifiedType())
        conv.unsupported(s->getBeginLoc(), "sizeof of a variable-length array type");
      const cil::Type *t = conv.convertType(at);
      result = isSize ? cil::mkSizeOf(arena, t) : cil::mkAlignOf(arena, t);
    }
  } else {
    const clang::Expr *arg = stripParens(s->getArgumentExpr());
    if (const auto *str = llvm::dyn_cast<clang::StringLiteral>(arg);
        str && isSize && str->getCharByteWidth() == 1) {
      result = cil::mkSizeOfStr(arena, str->getString().str());
    } else if (const auto *ref = llvm::dyn_cast<clang::DeclRefExpr>(arg);
               ref && isSize && vlaSizes.count(ref->getDecl()->getCanonicalDecl())) {
      result = vlaSizes[ref->getDecl()->getCanonicalDecl()];
    } else if (isSize && arg->getType()->isVariablyModifiedType() &&
               arg->getType()->isArrayType()) {
      // A row of a variable-length array; the operand is not evaluated.
      result = vlaByteSize(arg->getType(), arg->getBeginLoc());
    } else {
      // The operand's code is thrown away; its temporaries stay, and take
      // their names, as they do in CIL.
      Converted c = convertExp(arg, Action::noDecay());
      const cil::Exp *v = conv.sizedOperand(c.exp);
      if (!isSize && v->kind == cil::Exp::StartOf) v = cil::mkLvalExp(arena, v->lval);
      result = isSize ? cil::mkSizeOfE(arena, v) : cil::mkAlignOfE(arena, v);
      if (conv.isAdjustedVaList(arg->getType()))
        result = isSize ? cil::mkSizeOf(arena, cil::voidPtrType())
                        : cil::mkAlignOf(arena, cil::voidPtrType());
    }
  }
  return finish(Chunk(), result, cil::typeOfSizeOf(), action);
}

// ---------------------------------------------------------------- statement expressions

Converted BodyConverter::convertStmtExpr(const clang::StmtExpr *se, const Action &action) {
  const clang::CompoundStmt *cs = se->getSubStmt();
  Chunk out;
  if (action.kind == Action::Drop || cs->body_empty()) {
    out = convertCompound(cs);
    return finish(std::move(out), cil::zero(), cil::intType(), action);
  }
  auto last = cs->body_end() - 1;
  for (auto it = cs->body_begin(); it != last; ++it)
    out.append(convertStmt(*it));
  // The value is the last statement's, looking through its labels.
  const clang::Stmt *tail = *last;
  std::vector<const clang::LabelStmt *> labels;
  while (const auto *l = llvm::dyn_cast<clang::LabelStmt>(tail)) {
    labels.push_back(l);
    tail = l->getSubStmt();
  }
  const auto *valueExpr = llvm::dyn_cast<clang::Expr>(tail);
  if (!valueExpr) {
    out.append(convertStmt(*last));
    return finish(std::move(out), cil::zero(), cil::intType(), action);
  }
  cil::currentLoc = loc(valueExpr->getBeginLoc());
  Converted value = convertExp(valueExpr, action);
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
    const std::string &name = labelName((*it)->getDecl());
    cil::Label l;
    l.name = name;
    l.loc = loc((*it)->getIdentLoc());
    labels_[name] = value.chunk.addLabel(arena, std::move(l));
  }
  out.append(std::move(value.chunk));
  value.chunk = std::move(out);
  return value;
}

} // namespace Frontc
