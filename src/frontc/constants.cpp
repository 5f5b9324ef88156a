// Expressions in CIL's constant context: array lengths, enumerator values,
// bit-field widths and the leaves of static initialisers. Clang's implicit
// conversions are dropped and CIL's own casts re-applied; binary operations are
// folded as CIL folds them.

#include "frontc/converter.h"
#include "frontc/operators.h"
#include "frontc/transparent.h"

#include <clang/AST/Expr.h>
#include <clang/AST/ExprCXX.h>
#include <clang/Basic/CharInfo.h>
#include <clang/Lex/Lexer.h>
#include <llvm/ADT/APFloat.h>

#include <cctype>
#include <cstring>
#include <span>

namespace Frontc {

namespace {

// Whether an expression names a local variable or a parameter.
bool mentionsLocal(const clang::Stmt *s) {
  // A child slot of a Clang statement may be null, so null counts as mentioning nothing and the
  // recursion need not test for it.
  if (!s) return false;
  if (const auto *ref = llvm::dyn_cast<clang::DeclRefExpr>(s)) {
    // A static local has global storage and so does not count as local here: sizeof of one keeps
    // its expression, while a parameter or an automatic variable gives true.
    if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(ref->getDecl()))
      return !vd->hasGlobalStorage();
    return false;
  }
  for (const clang::Stmt *child : s->children())
    if (mentionsLocal(child)) return true;
  return false;
}

} // namespace

// The enumerator test goes by node address: a value that has been folded, cast or rebuilt is no
// longer found by enumeratorEnum and gets its plain typeOf. Code that wants enum typing must
// therefore pass on the stored node untouched.
const cil::Type *Converter::conversionType(const cil::Exp *e) {
  if (e->kind == cil::Exp::Const && e->constant.kind == cil::Constant::CChr) return cil::charType();
  if (cil::Enuminfo *ei = enumeratorEnum(e)) return cil::mkEnumType(arena, ei);
  return cil::typeOf(e);
}

// When the type signatures agree, e itself comes back, not a copy, so an enumerator's node keeps
// its identity for conversionType. Otherwise the result is either a new literal or an explicit
// cast node.
const cil::Exp *Converter::plainCast(const cil::Exp *e, const cil::Type *to) {
  const cil::Type *from = conversionType(e);
  if (cil::typeSigEqual(from, to)) return e;
  // An integer constant cast to a bare foldable kind becomes a literal of that kind with no cast
  // node. The target is not unrolled here, so a typedef or a type with attributes keeps a visible
  // cast; character constants keep theirs too, being CChr and not CInt64.
  if (to->kind == cil::Type::TInt && to->attrs.empty() && cil::isFoldableKind(to->ikind) &&
      e->kind == cil::Exp::Const && e->constant.kind == cil::Constant::CInt64)
    return cil::kinteger(arena, to->ikind, e->constant.intValue);
  return cil::mkCast(arena, to, e);
}

// For (char)1, which plainCast may have folded to a char literal, the one-byte kind is narrower
// than int, so the operand becomes a char cast around an int 1 and sizeof measures char. Constants
// of int width or more, and anything that is not an integer constant, pass through unchanged.
const cil::Exp *Converter::sizedOperand(const cil::Exp *e) {
  if (e->kind != cil::Exp::Const || e->constant.kind != cil::Constant::CInt64 ||
      cil::bytesSizeOfInt(e->constant.ikind) >= cil::bytesSizeOfInt(cil::IKind::IInt))
    return e;
  // The cast is built with mkCast directly, because plainCast could fold it straight back into the
  // narrow literal being replaced.
  return cil::mkCast(arena, cil::mkIntType(arena, e->constant.ikind),
                     cil::kinteger(arena, cil::IKind::IInt, e->constant.intValue));
}

namespace {

using IntegerKinds = std::span<const cil::IKind>;

// The kinds a literal may take, in order, by its suffix and base, as C
// lists them (a long that is no wider than int never holds what int cannot,
// so on i386 the long kinds are passed over).
IntegerKinds literalCandidates(bool isUnsigned, int longs, bool octalOrHex) {
  using K = cil::IKind;
  // The tables are static because the returned span only points at them; an automatic array would
  // be gone when the caller reads it.
  static constexpr K kUnsigned[] = {K::IUInt, K::IULong, K::IULongLong};
  static constexpr K kUnsignedLong[] = {K::IULong, K::IULongLong};
  static constexpr K kUnsignedLongLong[] = {K::IULongLong};
  static constexpr K kIntBased[] = {K::IInt,   K::IUInt,     K::ILong,
                                    K::IULong, K::ILongLong, K::IULongLong};
  // Without a suffix, a decimal literal passes over the unsigned kinds until the last resort,
  // while an octal or hexadecimal one tries the unsigned kind of each width right after the signed
  // one.
  static constexpr K kInt[] = {K::IInt, K::ILong, K::ILongLong, K::IULongLong};
  static constexpr K kLongBased[] = {K::ILong, K::IULong, K::ILongLong, K::IULongLong};
  static constexpr K kLong[] = {K::ILong, K::ILongLong, K::IULongLong};
  static constexpr K kLongLong[] = {K::ILongLong, K::IULongLong};
  if (isUnsigned && longs == 0) return kUnsigned;
  if (isUnsigned && longs == 1) return kUnsignedLong;
  if (isUnsigned) return kUnsignedLongLong;
  // Both arms are wrapped in spans because the two arrays differ in length and so have no common
  // type of their own.
  if (longs == 0) return octalOrHex ? IntegerKinds(kIntBased) : IntegerKinds(kInt);
  if (longs == 1) return octalOrHex ? IntegerKinds(kLongBased) : IntegerKinds(kLong);
  return kLongLong;
}

} // namespace

// The spelling of a number token. Most are plain characters of their
// buffer, read directly; the lexer spells the others (line splices, digit
// separators, exponent signs, characters beyond ASCII).
llvm::StringRef Converter::numberSpelling(clang::SourceLocation at,
                                          llvm::SmallVectorImpl<char> &buffer, bool *invalid) {
  // On the direct path the result points into the file's buffer and the caller's buffer stays
  // unused; on the lexer's path it may point into the caller's buffer. The caller must keep that
  // buffer alive for as long as it reads the spelling.
  const char *start = at.isValid() ? characterData(at) : nullptr;
  if (start && clang::isDigit(*start)) {
    const char *p = start;
    while (clang::isAsciiIdentifierContinue(*p) || *p == '.')
      ++p;
    // The character that stopped the scan decides whether the token really ended. In 12+3 the plus
    // follows a digit, so the token is 12; in 1e+3 it follows an e and belongs to the number. A
    // backslash or question mark may begin a line splice, and an apostrophe may separate digits.
    // Reading p[-1] is valid because the scan has passed at least the first digit.
    const char next = *p;
    const bool exponentSign = (next == '+' || next == '-') && std::strchr("eEpP", p[-1]);
    if (next != '\\' && next != '?' && next != '\'' && clang::isASCII(next) && !exponentSign) {
      *invalid = false;
      return {start, static_cast<std::size_t>(p - start)};
    }
  }
  return clang::Lexer::getSpelling(at, buffer, sm, ctx.getLangOpts(), invalid);
}

// Literals in a row mostly come from one file: its buffer is kept.
const char *Converter::characterData(clang::SourceLocation at) {
  // The cached file starts out as an invalid FileID, which would compare equal to the invalid one
  // of a bad location. The separate isInvalid test makes such a location go through getBufferData
  // instead of reading an empty cache.
  auto [fid, offset] = sm.getDecomposedLoc(at);
  if (fid != spelledFile_ || fid.isInvalid()) {
    bool invalid = false;
    llvm::StringRef data = sm.getBufferData(fid, &invalid);
    // Leaving before the two assignments keeps the cached file and its data a matching pair when a
    // buffer cannot be read.
    if (invalid) return nullptr;
    spelledFile_ = fid;
    spelledData_ = data;
  }
  // Buffers end with a null character, which ends every token.
  return offset <= spelledData_.size() ? spelledData_.data() + offset : nullptr;
}

// The kind is found again from the suffix and base as written, and is the first candidate that can
// hold the value. With a 32-bit int and long, 4294967295 fails int and long and becomes long long,
// while 0xFFFFFFFF fails int and becomes unsigned int.
const cil::Exp *Converter::integerLiteral(const clang::IntegerLiteral *lit) {
  llvm::SmallString<32> buffer;
  bool invalid = false;
  // The spelling location is used so that a literal that comes from a macro is read where its
  // characters stand, not where the macro is expanded.
  llvm::StringRef spelling =
      numberSpelling(sm.getSpellingLoc(lit->getLocation()), buffer, &invalid);
  unsigned long long value = lit->getValue().getZExtValue();
  // A plain 0 also counts as octal here, which changes nothing since it fits the first candidate
  // of either list.
  bool octalOrHex = !invalid && !spelling.empty() && spelling[0] == '0';
  int longs = 0;
  bool isUnsigned = false;
  if (!invalid) {
    // The suffix is read backwards until a character that is neither u nor l: 10UL gives one l,
    // then u, and stops at the 0. Neither letter is a hexadecimal digit, so digits are not
    // mistaken for a suffix.
    for (size_t i = spelling.size(); i > 0; --i) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(spelling[i - 1])));
      if (c == 'u')
        isUnsigned = true;
      else if (c == 'l')
        ++longs;
      else
        break;
    }
  } else {
    // Without a spelling only the signedness is known, from Clang's type; the literal is then
    // treated as a decimal one without l suffixes.
    isUnsigned = lit->getType()->isUnsignedIntegerType();
  }
  using K = cil::IKind;
  const IntegerKinds candidates = literalCandidates(isUnsigned, longs, octalOrHex);
  for (K k : candidates) {
    const int bits = 8 * cil::bytesSizeOfInt(k);
    // The unsigned 64-bit kind is accepted before the shift is evaluated, since shifting a 64-bit
    // one by 64 is undefined. A signed kind gives up one bit to the sign, so a 32-bit int takes
    // values below 2 to the 31st.
    const bool fits = (bits == 64 && !cil::isSignedKind(k)) ||
                      value < (1ULL << (cil::isSignedKind(k) ? bits - 1 : bits));
    if (fits) return cil::kinteger(arena, k, static_cast<long long>(value));
  }
  // Each candidate list ends with IULongLong, which accepts any value when it has 64 bits, so the
  // loop normally returns first.
  return cil::kinteger(arena, K::IULongLong, static_cast<long long>(value));
}

// Node kinds are tried one after another, and a branch either returns a node or raises through
// unsupported, so the result is not null-checked by its users. Operands are converted first, and
// the types that operators work in are then derived from the CIL operands through conversionType,
// not from Clang's types. Lvalues are handed to convertConstLval, which calls back here for
// pointers and indices.
const cil::Exp *Converter::convertConstExpr(const clang::Expr *expr) {
  const clang::Expr *e = stripParens(expr);

  if (const auto *ic = llvm::dyn_cast<clang::ImplicitCastExpr>(e)) {
    switch (ic->getCastKind()) {
    case clang::CK_ArrayToPointerDecay: {
      const clang::Expr *sub = stripParens(ic->getSubExpr());
      // A string constant already stands for a pointer to its characters, and a wide one becomes
      // the start of its global array, so neither needs a further decay.
      if (llvm::isa<clang::StringLiteral>(sub)) return convertConstExpr(sub);
      const cil::Lval *lv = convertConstLval(sub);
      // Decay exposes the array's address, so the variable is marked as having its address taken;
      // the plain load below leaves the mark alone.
      if (lv->host == cil::Lval::Var && lv->var) lv->var->vaddrof = true;
      return cil::mkStartOf(arena, lv);
    }
    case clang::CK_FunctionToPointerDecay: {
      const cil::Lval *lv = convertConstLval(ic->getSubExpr());
      if (lv->host == cil::Lval::Var && lv->var) lv->var->vaddrof = true;
      return cil::mkAddrOf(arena, lv);
    }
    case clang::CK_LValueToRValue:
      return cil::mkLvalExp(arena, convertConstLval(ic->getSubExpr()));
    default:
      // Numeric and other implicit conversions leave no trace: the operand keeps its own type, and
      // the enclosing operator adds the casts it needs.
      return convertConstExpr(ic->getSubExpr());
    }
  }

  if (const auto *lit = llvm::dyn_cast<clang::IntegerLiteral>(e)) return integerLiteral(lit);
  if (const auto *lit = llvm::dyn_cast<clang::ImaginaryLiteral>(e)) return imaginaryLiteral(lit);

  if (const auto *ch = llvm::dyn_cast<clang::CharacterLiteral>(e)) {
    unsigned value = ch->getValue();
    // Clang sign-extends a one-byte literal of (signed) plain char.
    if (value >= 0xFFFFFF80u) value &= 0xFFu;
    if (ch->getKind() == clang::CharacterLiteralKind::Ascii ||
        ch->getKind() == clang::CharacterLiteralKind::UTF8) {
      cil::Constant c;
      if (value < 256) {
        c.kind = cil::Constant::CChr;
        // '\xff' arrives as 0xFFFFFFFF, is masked to 255 above and is stored as -1, the value of a
        // signed plain char.
        c.intValue = static_cast<signed char>(value);
        c.ikind = cil::IKind::IChar;
        return cil::mkConst(arena, c);
      }
      // Only a constant of several characters gets this far. With 'ab' the value is 0x6162, or
      // 24930, which is below 65536 and so becomes an unsigned short; 'abc' becomes an unsigned
      // long.
      return cil::kinteger(arena, value < 65536 ? cil::IKind::IUShort : cil::IKind::IULong, value);
    }
    return cil::kinteger(arena, cil::IKind::IInt, value);
  }

  if (const auto *fl = llvm::dyn_cast<clang::FloatingLiteral>(e)) {
    llvm::SmallString<32> buffer;
    bool invalid = false;
    llvm::StringRef spelling = clang::Lexer::getSpelling(sm.getSpellingLoc(fl->getLocation()),
                                                         buffer, sm, ctx.getLangOpts(), &invalid);
    cil::Constant c;
    c.kind = cil::Constant::CReal;
    const cil::Type *t = convertType(fl->getType());
    c.fkind = t->kind == cil::Type::TFloat ? t->fkind : cil::FKind::FDouble;
    // This value stands when the spelling cannot be read or parsed; otherwise the parse below
    // replaces it.
    c.realValue = fl->getValueAsApproximateDouble();
    if (!invalid) {
      c.text = cil::SharedText(std::string_view(spelling));
      // The value is the spelling read as a double, whatever the suffix.
      llvm::StringRef digits = spelling.rtrim("fFlL");
      // For 0.1f the kind is still float, but the stored value is the double nearest to 0.1, not
      // the float nearest to it widened to double. The suffix has to go first because the parser
      // accepts digits only.
      llvm::APFloat value(llvm::APFloat::IEEEdouble());
      auto status = value.convertFromString(digits, llvm::APFloat::rmNearestTiesToEven);
      // The Expected has to be tested, and its error consumed on failure, or LLVM aborts in builds
      // that check for unhandled errors.
      if (status)
        c.realValue = value.convertToDouble();
      else
        llvm::consumeError(status.takeError());
    }
    return cil::mkConst(arena, c);
  }

  if (const auto *str = llvm::dyn_cast<clang::StringLiteral>(e)) {
    if (str->getCharByteWidth() != 1)
      return cil::mkStartOf(arena, cil::var(arena, wideStringGlobal(str)));
    return cil::mkString(arena, str->getString().str());
  }

  if (const auto *ref = llvm::dyn_cast<clang::DeclRefExpr>(e)) {
    if (const auto *ec = llvm::dyn_cast<clang::EnumConstantDecl>(ref->getDecl())) {
      auto it = enumValues.find(ec);
      // An enumerator can be met before its enum was converted. Converting the enum may fill
      // enumValues, so the lookup is repeated; if the entry is still missing, the enum is being
      // used inside its own unfinished definition or otherwise has no value yet.
      if (it == enumValues.end()) {
        enuminfoFor(llvm::cast<clang::EnumDecl>(ec->getDeclContext()), {});
        it = enumValues.find(ec);
      }
      if (it == enumValues.end())
        unsupported(ref->getLocation(), "an enumerator used before its enum is complete");
      // The stored node is returned as it is, since enumeratorEnum recognises enumerators by that
      // very pointer.
      return it->second.value;
    }
    return cil::mkLvalExp(arena, convertConstLval(ref));
  }

  if (const auto *cast = llvm::dyn_cast<clang::CStyleCastExpr>(e)) {
    const cil::Type *to = convertType(cast->getTypeAsWritten());
    const cil::Exp *sub = convertConstExpr(cast->getSubExpr());
    if (cil::unrollType(to)->kind == cil::Type::TVoid) return sub;
    const cil::Type *from = conversionType(sub);
    if (cil::typeSigEqual(from, to)) return sub;
    const cil::Type *target = cil::unrollType(to);
    const cil::Type *ufrom = cil::unrollType(from);
    // Two integer types of one kind need no cast even when their signatures differ, for instance
    // through attributes, so the operand is returned as it is.
    if (ufrom->kind == cil::Type::TInt && target->kind == cil::Type::TInt &&
        ufrom->ikind == target->ikind)
      return sub;
    // An explicit cast names the unrolled type: `(size_t)i` is
    // `(unsigned int)i`, as in the assignment conversion.
    if (target->kind == cil::Type::TComp)
      unsupported(cast->getBeginLoc(), "a cast to a structure or union type");
    return plainCast(sub, target);
  }

  if (const auto *un = llvm::dyn_cast<clang::UnaryOperator>(e)) {
    switch (un->getOpcode()) {
    case clang::UO_Plus:
      return convertConstExpr(un->getSubExpr());
    case clang::UO_Minus: {
      const cil::Exp *sub = convertConstExpr(un->getSubExpr());
      const cil::Type *t = conversionType(sub);
      if (sub->kind == cil::Exp::Const && sub->constant.kind == cil::Constant::CInt64) {
        // Negated in the promoted type: -(unsigned char)1 is -1.
        const cil::Type *p = cil::unrollType(integralPromotion(arena, t));
        // Subtracting from an unsigned zero wraps, so negating the smallest long long does not
        // overflow a signed type.
        return cil::kinteger(arena, p->kind == cil::Type::TInt ? p->ikind : cil::IKind::IInt,
                             static_cast<long long>(0ULL - sub->constant.intValue));
      }
      // Character constants come here, not to the branch above, because they are CChr: -'a' is a
      // negation of 'a' cast to int. Floating operands skip the promotion and are negated in their
      // own type.
      if (cil::isIntegralType(t)) {
        const cil::Type *p = integralPromotion(arena, t);
        return cil::mkUnOp(arena, cil::UnOp::Neg, plainCast(sub, p), p);
      }
      return cil::mkUnOp(arena, cil::UnOp::Neg, sub, t);
    }
    case clang::UO_Not: {
      const cil::Exp *sub = convertConstExpr(un->getSubExpr());
      const cil::Type *p = integralPromotion(arena, conversionType(sub));
      return cil::mkUnOp(arena, cil::UnOp::BNot, plainCast(sub, p), p);
    }
    case clang::UO_LNot: {
      const cil::Exp *sub = cil::constFold(arena, true, convertConstExpr(un->getSubExpr()));
      if (auto v = cil::isInteger(sub)) return cil::integer(arena, *v == 0 ? 1 : 0);
      const cil::Exp *notE =
          cil::mkUnOp(arena, cil::UnOp::LNot, plainCast(sub, cil::intType()), cil::intType());
      return cil::mkBinOp(arena, cil::BinOp::Ne, notE, cil::zero(), cil::intType());
    }
    case clang::UO_AddrOf: {
      const clang::Expr *sub = stripParens(un->getSubExpr());
      // &*e is e.
      if (const auto *inner = llvm::dyn_cast<clang::UnaryOperator>(sub);
          inner && inner->getOpcode() == clang::UO_Deref)
        return convertConstExpr(inner->getSubExpr());
      // The address of a string's array is that of its first character.
      if (const auto *str = llvm::dyn_cast<clang::StringLiteral>(sub);
          str && str->getCharByteWidth() == 1)
        return cil::mkCast(arena, cil::mkPtrType(arena, convertType(str->getType())),
                           cil::mkString(arena, str->getString().str()));
      const cil::Lval *lv = convertConstLval(sub);
      if (lv->host == cil::Lval::Var && lv->var) lv->var->vaddrof = true;
      // &a[0] is written as the start of a. The test looks at the first offset only, so &s.a[0],
      // whose first offset is a field, keeps its address-of form.
      if (lv->offset->kind == cil::Offset::Index &&
          lv->offset->next->kind == cil::Offset::NoOffset) {
        if (auto idx = cil::isInteger(lv->offset->index); idx && *idx == 0)
          return cil::mkStartOf(arena,
                                cil::mkLval(arena, lv->host, lv->var, lv->mem, cil::noOffset()));
      }
      // The address of a dereference without offset is the pointer itself: for a pointer p, &p[2]
      // yields p + 2.
      if (lv->host == cil::Lval::Mem && lv->offset->kind == cil::Offset::NoOffset) return lv->mem;
      return cil::mkAddrOf(arena, lv);
    }
    case clang::UO_Deref:
      return cil::mkLvalExp(arena, convertConstLval(un));
    case clang::UO_Real:
    case clang::UO_Imag: {
      const cil::Exp *sub = convertConstExpr(un->getSubExpr());
      const cil::Type *t = cil::unrollType(conversionType(sub));
      bool imag = un->getOpcode() == clang::UO_Imag;
      // The real part of a real operand is the operand, while its imaginary part stays an Imag
      // operation in the operand's type. For a complex operand the result has the type of its real
      // part.
      if (!cil::isComplexType(t) && !imag) return sub;
      if (cil::isComplexType(t)) t = cil::floatTypeOfKind(cil::realKindOf(t->fkind));
      return cil::mkUnOp(arena, imag ? cil::UnOp::Imag : cil::UnOp::Real, sub, t);
    }
    default:
      unsupported(un->getOperatorLoc(), "this operator in a constant expression");
    }
  }

  if (const auto *bin = llvm::dyn_cast<clang::BinaryOperator>(e)) {
    clang::BinaryOperatorKind k = bin->getOpcode();
    if (k == clang::BO_LAnd || k == clang::BO_LOr) {
      const cil::Exp *l = cil::constFold(arena, true, convertConstExpr(bin->getLHS()));
      auto lv = cil::isInteger(l);
      // When the left side settles the answer, the right side is not converted at all, so 0 && x
      // is accepted even if x could not be held in a constant context.
      if (lv && ((k == clang::BO_LAnd && *lv == 0) || (k == clang::BO_LOr && *lv != 0)))
        return cil::integer(arena, k == clang::BO_LOr ? 1 : 0);
      const cil::Exp *r = cil::constFold(arena, true, convertConstExpr(bin->getRHS()));
      auto rv = cil::isInteger(r);
      // The left side has not decided here, so it is nonzero for && and zero for ||; in both cases
      // the answer is the truth of the right side, as in 1 && 5 giving 1.
      if (lv && rv) return cil::integer(arena, *rv != 0 ? 1 : 0);
      unsupported(bin->getOperatorLoc(), "a logical operator that does not fold to a constant");
    }
    if (k == clang::BO_Comma || bin->isAssignmentOp())
      unsupported(bin->getOperatorLoc(), "this operator in a constant expression");
    const cil::Exp *l = convertConstExpr(bin->getLHS());
    const cil::Exp *r = convertConstExpr(bin->getRHS());
    const cil::Type *lt = conversionType(l), *rt = conversionType(r);
    cil::BinOp op = binopOf(k);
    bool lptr = cil::isPointerType(lt), rptr = cil::isPointerType(rt);
    const cil::Exp *result;
    if (op == cil::BinOp::Shiftlt || op == cil::BinOp::Shiftrt) {
      // The operands of a shift are promoted separately and the result takes the left one's type;
      // the usual arithmetic conversion would let a wide shift count widen the result.
      const cil::Type *pl = integralPromotion(arena, lt), *pr = integralPromotion(arena, rt);
      result = cil::mkBinOp(arena, op, plainCast(l, pl), plainCast(r, pr), pl);
    } else if ((op == cil::BinOp::PlusA || op == cil::BinOp::MinusA) && (lptr || rptr)) {
      if (lptr && rptr) {
        result = cil::mkBinOp(arena, cil::BinOp::MinusPP, l, plainCast(r, lt), cil::ptrdiffType());
      } else {
        // The pointer is put first whichever side it was written on, so 2 + p becomes PlusPI of p
        // and 2, with the pointer's type as the result.
        const cil::Exp *p = lptr ? l : r, *i = lptr ? r : l;
        const cil::Type *pt = lptr ? lt : rt;
        const cil::Type *it = integralPromotion(arena, conversionType(i));
        result =
            cil::mkBinOp(arena, op == cil::BinOp::PlusA ? cil::BinOp::PlusPI : cil::BinOp::MinusPI,
                         p, plainCast(i, it), pt);
      }
    } else if (isComparison(op) && (lptr || rptr)) {
      // When either side is a pointer, both are compared as integers of pointer width, so a
      // pointer against a literal 0 needs no common pointer type.
      result = cil::mkBinOp(arena, op, plainCast(l, cil::upointType()),
                            plainCast(r, cil::upointType()), cil::intType());
    } else {
      const cil::Type *t = arithmeticConversion(arena, lt, rt);
      result =
          cil::mkBinOp(arena, op, plainCast(l, operandType(lt, t)),
                       plainCast(r, operandType(rt, t)), isComparison(op) ? cil::intType() : t);
    }
    // Folding happens at each level as the recursion returns, so an enclosing operator sees
    // operands that have already been folded.
    return cil::constFold(arena, false, result);
  }

  if (const auto *cond = llvm::dyn_cast<clang::BinaryConditionalOperator>(e)) {
    // `c ?: b`: c itself when it is not zero.
    const cil::Exp *c = cil::constFold(arena, true, convertConstExpr(cond->getCommon()));
    auto v = cil::isInteger(c);
    if (!v) unsupported(cond->getBeginLoc(), "a conditional whose condition is not constant");
    // The folded form serves only to test the condition; the value returned comes from a second
    // conversion and keeps its unfolded form.
    return *v ? convertConstExpr(cond->getCommon()) : convertConstExpr(cond->getFalseExpr());
  }

  if (const auto *cond = llvm::dyn_cast<clang::ConditionalOperator>(e)) {
    const cil::Exp *c = cil::constFold(arena, true, convertConstExpr(cond->getCond()));
    auto v = cil::isInteger(c);
    if (!v) unsupported(cond->getBeginLoc(), "a conditional whose condition is not constant");
    // Only the chosen arm is converted, so the other may hold something that a constant context
    // would reject.
    return convertConstExpr(*v ? cond->getTrueExpr() : cond->getFalseExpr());
  }

  if (const auto *sz = llvm::dyn_cast<clang::UnaryExprOrTypeTraitExpr>(e)) {
    bool isSize = sz->getKind() == clang::UETT_SizeOf;
    bool isAlign =
        sz->getKind() == clang::UETT_AlignOf || sz->getKind() == clang::UETT_PreferredAlignOf;
    if (!isSize && !isAlign) unsupported(sz->getBeginLoc(), "this type trait");
    if (sz->isArgumentType()) {
      const cil::Type *t = convertType(sz->getArgumentType());
      return isSize ? cil::mkSizeOf(arena, t) : cil::mkAlignOf(arena, t);
    }
    const clang::Expr *arg = stripParens(sz->getArgumentExpr());
    if (const auto *str = llvm::dyn_cast<clang::StringLiteral>(arg);
        str && isSize && str->getCharByteWidth() == 1)
      return cil::mkSizeOfStr(arena, str->getString().str());
    // A static local's initialiser is printed at file scope, where the
    // function's locals are not visible: `sizeof local` is the size of its type.
    if (mentionsLocal(arg)) {
      const cil::Type *t = sizedType(arg->getType());
      return isSize ? cil::mkSizeOf(arena, t) : cil::mkAlignOf(arena, t);
    }
    const cil::Exp *value;
    // An lvalue is measured without decay, so sizeof of an array gives the whole array. Other
    // operands go through sizedOperand to keep a narrow type.
    if (arg->isGLValue())
      value = cil::mkLvalExp(arena, convertConstLval(arg));
    else
      value = sizedOperand(convertConstExpr(arg));
    return isSize ? cil::mkSizeOfE(arena, value) : cil::mkAlignOfE(arena, value);
  }

  // __builtin_types_compatible_p: the answer, as a constant.
  if (const auto *trait = llvm::dyn_cast<clang::TypeTraitExpr>(e)) {
    if (trait->isValueDependent() || !trait->getType()->isIntegerType())
      unsupported(trait->getBeginLoc(), "this type trait");
    return cil::integer(arena, trait->getValue() ? 1 : 0);
  }

  if (const auto *off = llvm::dyn_cast<clang::OffsetOfExpr>(e)) {
    // offsetof(T, f) as CIL reads GCC's macro: (unsigned int)&((T *)0)->f.
    const cil::Type *t = convertType(off->getTypeSourceInfo()->getType());
    const cil::Offset *path = cil::noOffset();
    std::vector<const cil::Offset *> steps;
    // Components run from the outermost inwards and each is appended at the end of the path:
    // offsetof(T, a[2].b) gives field a, then index 2, then field b. An index must itself convert
    // in this context.
    for (unsigned i = 0; i < off->getNumComponents(); ++i) {
      const clang::OffsetOfNode &node = off->getComponent(i);
      if (node.getKind() == clang::OffsetOfNode::Field)
        path = cil::addOffset(arena, cil::mkField(arena, fieldinfoFor(node.getField())), path);
      else if (node.getKind() == clang::OffsetOfNode::Array)
        path = cil::addOffset(
            arena,
            cil::mkIndex(arena, convertConstExpr(off->getIndexExpr(node.getArrayExprIndex()))),
            path);
      else
        unsupported(off->getBeginLoc(), "this form of offsetof");
    }
    const cil::Exp *base = cil::mkCast(arena, cil::mkPtrType(arena, t), cil::zero());
    return cil::mkCast(arena, cil::typeOfSizeOf(),
                       cil::mkAddrOf(arena, cil::mkMem(arena, base, path)));
  }

  if (llvm::isa<clang::ArraySubscriptExpr>(e) || llvm::isa<clang::MemberExpr>(e))
    return cil::mkLvalExp(arena, convertConstLval(e));

  // `&&L` in a static local's initialiser: the label's number, as in the body.
  if (const auto *al = llvm::dyn_cast<clang::AddrLabelExpr>(e); al && currentFunction) {
    // Asking for a number may assign it: &&A, &&B, &&A in a fresh function give 0, 1, 0. At file
    // level there is no function to number labels in, and the expression is rejected below.
    int n = currentFunction->labelNumber(al->getLabel()->getName().str());
    return cil::mkCast(arena, cil::voidPtrType(), cil::integer(arena, n));
  }

  unsupported(e->getBeginLoc(),
              std::string("the expression ") + e->getStmtClassName() + " in a constant context");
}

// Variables become a host with no offset, and member accesses and subscripts extend the offset of
// the lvalue beneath them. Access through a pointer is first simplified when the pointer is a
// known address, so a memory dereference remains only for other pointer values.
const cil::Lval *Converter::convertConstLval(const clang::Expr *expr) {
  const clang::Expr *e = stripParens(expr);
  if (const auto *cl = llvm::dyn_cast<clang::CompoundLiteralExpr>(e)) {
    // Inside a function, a literal that is not at file scope has automatic storage and cannot back
    // a static object.
    if (currentFunction && !cl->isFileScope())
      unsupported(cl->getBeginLoc(), "a compound literal in a static initialiser");
    return cil::var(arena, fileScopeCompoundLiteral(cl));
  }
  if (const auto *str = llvm::dyn_cast<clang::StringLiteral>(e);
      str && str->getCharByteWidth() != 1)
    return cil::var(arena, wideStringGlobal(str));
  // Only conversions that do nothing at run time, such as added qualifiers, are looked through;
  // any other implicit cast does not name an object and is rejected at the end.
  if (const auto *ic = llvm::dyn_cast<clang::ImplicitCastExpr>(e);
      ic && ic->getCastKind() == clang::CK_NoOp)
    return convertConstLval(ic->getSubExpr());
  if (const auto *ref = llvm::dyn_cast<clang::DeclRefExpr>(e)) {
    const clang::ValueDecl *d = ref->getDecl();
    // The function's own bindings come first, keyed by canonical declaration, so that a local is
    // not taken for a global and sent to globalVarinfo.
    if (currentFunction)
      if (auto it = currentFunction->locals.find(d->getCanonicalDecl());
          it != currentFunction->locals.end())
        return cil::var(arena, it->second);
    if (const auto *dd = llvm::dyn_cast<clang::DeclaratorDecl>(d))
      if (llvm::isa<clang::VarDecl>(dd) || llvm::isa<clang::FunctionDecl>(dd))
        return cil::var(arena, globalVarinfo(dd));
    unsupported(ref->getLocation(), "a reference to this declaration in a constant expression");
  }
  if (const auto *mem = llvm::dyn_cast<clang::MemberExpr>(e)) {
    const auto *fd = llvm::dyn_cast<clang::FieldDecl>(mem->getMemberDecl());
    if (!fd) unsupported(mem->getMemberLoc(), "this member access");
    const cil::Offset *field = cil::mkField(arena, fieldinfoFor(fd));
    if (mem->isArrow()) {
      const cil::Exp *base = convertConstExpr(mem->getBase());
      // (&s)->f is reduced to s.f, and for an array a, a->f becomes a[0].f. Other bases stay a
      // dereference followed by the field.
      if (base->kind == cil::Exp::AddrOf) return cil::addOffsetLval(arena, field, base->lval);
      if (base->kind == cil::Exp::StartOf)
        return cil::addOffsetLval(arena, cil::mkIndex(arena, cil::zero(), field), base->lval);
      return cil::mkMem(arena, base, field);
    }
    return cil::addOffsetLval(arena, field, convertConstLval(mem->getBase()));
  }
  if (const auto *sub = llvm::dyn_cast<clang::ArraySubscriptExpr>(e)) {
    const cil::Exp *l = convertConstExpr(sub->getLHS());
    const cil::Exp *r = convertConstExpr(sub->getRHS());
    // C allows the index on the left, as in 2[a]; after the swap l is the pointer and r the index.
    if (!cil::isPointerType(conversionType(l))) std::swap(l, r);
    // Indexing an array adds an index to its own lvalue, so a[i] stays an array access; indexing
    // any other pointer dereferences the sum of pointer and index.
    if (l->kind == cil::Exp::StartOf)
      return cil::addOffsetLval(arena, cil::mkIndex(arena, r), l->lval);
    return cil::mkMem(arena, cil::mkBinOp(arena, cil::BinOp::IndexPI, l, r, conversionType(l)));
  }
  if (const auto *un = llvm::dyn_cast<clang::UnaryOperator>(e);
      un && un->getOpcode() == clang::UO_Deref) {
    const cil::Exp *addr = convertConstExpr(un->getSubExpr());
    // *&x is x again, and *a for an array a becomes a[0].
    if (addr->kind == cil::Exp::AddrOf) return addr->lval;
    if (addr->kind == cil::Exp::StartOf)
      return cil::addOffsetLval(arena, cil::mkIndex(arena, cil::zero()), addr->lval);
    return cil::mkMem(arena, addr);
  }
  unsupported(e->getBeginLoc(),
              std::string("the lvalue ") + e->getStmtClassName() + " in a constant context");
}

} // namespace Frontc
