// GCC's complex kinds: imaginary literals, __real__ and __imag__, and the
// arithmetic conversion when an operand is complex.

#include "frontc/body.h"

#include "cil/cil.h"

#include <clang/Lex/Lexer.h>
#include <llvm/ADT/APFloat.h>

namespace Frontc {

namespace {

// Rank of a real or complex kind by its real part; integers rank below float.
int realRank(const cil::Type *u) {
  if (u->kind != cil::Type::TFloat) return -1;
  return static_cast<int>(cil::realKindOf(u->fkind));
}

} // namespace

const cil::Type *complexConversion(const cil::Type *t1, const cil::Type *t2) {
  if (!cil::isComplexType(t1) && !cil::isComplexType(t2)) return nullptr;
  const cil::Type *u1 = cil::unrollType(t1), *u2 = cil::unrollType(t2);
  int rank = std::max({realRank(u1), realRank(u2), static_cast<int>(cil::FKind::FFloat)});
  cil::FKind k = cil::complexKindOf(static_cast<cil::FKind>(rank));
  if (u1->kind == cil::Type::TFloat && u1->fkind == k) return t1;
  if (u2->kind == cil::Type::TFloat && u2->fkind == k) return t2;
  return cil::floatTypeOfKind(k);
}

const cil::Type *operandType(const cil::Type *operand, const cil::Type *result) {
  if (!cil::isComplexType(result) || cil::isComplexType(operand)) return result;
  return cil::floatTypeOfKind(cil::realKindOf(cil::unrollType(result)->fkind));
}

const cil::Exp *Converter::imaginaryLiteral(const clang::ImaginaryLiteral *lit) {
  const cil::Type *t = convertType(lit->getType());
  cil::Constant c;
  c.kind = cil::Constant::CReal;
  c.fkind = cil::unrollType(t)->fkind;
  const clang::Expr *part = lit->getSubExpr();
  if (const auto *fl = llvm::dyn_cast<clang::FloatingLiteral>(part))
    c.realValue = fl->getValueAsApproximateDouble();
  else if (const auto *il = llvm::dyn_cast<clang::IntegerLiteral>(part))
    c.realValue = static_cast<double>(il->getValue().getZExtValue());
  llvm::SmallString<32> buffer;
  bool invalid = false;
  llvm::StringRef spelling = clang::Lexer::getSpelling(sm.getSpellingLoc(lit->getBeginLoc()),
                                                       buffer, sm, ctx.getLangOpts(), &invalid);
  if (!invalid) {
    c.text = cil::SharedText(std::string_view(spelling));
    // As for real literals, the value is the spelling read as a double.
    llvm::APFloat value(llvm::APFloat::IEEEdouble());
    auto status =
        value.convertFromString(spelling.rtrim("fFlLiIjJ"), llvm::APFloat::rmNearestTiesToEven);
    if (status)
      c.realValue = value.convertToDouble();
    else
      llvm::consumeError(status.takeError());
  }
  return cil::mkConst(arena, c);
}

Converted BodyConverter::convertComplexPart(const clang::UnaryOperator *u, const Action &action,
                                            bool asLvalue) {
  const bool imag = u->getOpcode() == clang::UO_Imag;
  Converted c = convertExp(u->getSubExpr(), Action::value());
  const cil::Type *whole = cil::unrollType(c.type);
  if (!cil::isComplexType(whole)) {
    // Of a real value, the real part is the value itself.
    if (!imag) return finish(std::move(c.chunk), c.exp, c.type, action);
    return finish(std::move(c.chunk), cil::mkUnOp(arena, cil::UnOp::Imag, c.exp, c.type), c.type,
                  action);
  }
  const cil::FKind realKind = cil::realKindOf(whole->fkind);
  if (!asLvalue) {
    const cil::Type *t = cil::floatTypeOfKind(realKind);
    const cil::Exp *e = cil::mkUnOp(arena, imag ? cil::UnOp::Imag : cil::UnOp::Real, c.exp, t);
    return finish(std::move(c.chunk), e, t, action);
  }
  // The parts lie in memory as an array of two, real part first.
  const cil::Lval *lv = lvalueOf(c.exp, u->getSubExpr());
  const cil::Type *partType = cil::mkFloatType(arena, realKind, whole->attrs);
  const cil::Type *ptrType = cil::mkPtrType(arena, partType);
  const cil::Exp *addr = cil::mkCast(arena, ptrType, addrOfMarked(lv));
  if (imag) addr = cil::mkBinOp(arena, cil::BinOp::PlusPI, addr, cil::one(), ptrType);
  const cil::Lval *part = cil::mkMem(arena, addr);
  return finish(std::move(c.chunk), cil::mkLvalExp(arena, part), partType, action);
}

} // namespace Frontc
