// Variable-length arrays, as a later CIL lowers them, so that the printed C
// stays right with its locals declared at the top: a pointer local to memory
// from alloca, with each variable length computed once into a local of its own
// (`__lengthofa`). Lengths and byte counts are computed in size_t (unsigned
// long on x86_64), as GCC computes them. An array of several dimensions is laid out flat: the
// pointer points to its innermost elements of fixed size, and indexing a
// dimension that is still variably sized moves the pointer by the number of
// elements of one row.

#include "frontc/body.h"

#include "cil/cil.h"

namespace Frontc {

namespace {

const cil::Type *sizeType() {
  return cil::typeOfSizeOf();
}

const cil::Exp *times(cil::Arena &a, const cil::Exp *l, const cil::Exp *r) {
  if (!l) return r;
  return cil::mkBinOp(a, cil::BinOp::Mult, l, r, sizeType());
}

} // namespace

clang::QualType BodyConverter::vlaElementType(clang::QualType t) {
  while (t->isVariablyModifiedType() && t->isArrayType())
    t = conv.ctx.getAsArrayType(t)->getElementType();
  return t;
}

const cil::Exp *BodyConverter::vlaElementCount(clang::QualType t, clang::SourceLocation where) {
  const cil::Exp *count = nullptr;
  while (t->isVariablyModifiedType() && t->isArrayType()) {
    if (const auto *vla = conv.ctx.getAsVariableArrayType(t)) {
      auto it = vlaLengths.find(vla->getSizeExpr());
      if (it == vlaLengths.end())
        conv.unsupported(where, "a variably sized type not declared here");
      count = times(arena, count, it->second);
      t = vla->getElementType();
    } else if (const auto *ca = conv.ctx.getAsConstantArrayType(t)) {
      count = times(arena, count,
                    cil::kinteger(arena, sizeType()->ikind,
                                  static_cast<long long>(ca->getSize().getZExtValue())));
      t = ca->getElementType();
    } else {
      conv.unsupported(where, "an array of unknown size with a variable-length element");
    }
  }
  return count;
}

void BodyConverter::convertVariableLengthArray(const clang::VarDecl *vd,
                                               const cil::Attributes &nameAttrs, Chunk &out) {
  std::string name = vd->getName().str();
  cil::Location where = loc(vd->getLocation());
  const cil::Type *elem = stripConstForLocal(conv.convertType(vlaElementType(vd->getType())));
  cil::Varinfo *vi = conv.newLocal(name, cil::mkPtrType(arena, elem), where);
  vi->vattr = nameAttrs;
  fc.bindLocal(vd->getCanonicalDecl(), vi);
  computeVlaLengths(vd->getType(), name, vd->getLocation(), out);
  auto byteSize = [&] {
    return cil::mkBinOp(
        arena, cil::BinOp::Mult,
        cil::mkSizeOfE(
            arena,
            cil::mkLvalExp(arena, cil::mkMem(arena, cil::mkLvalExp(arena, cil::var(arena, vi))))),
        vlaElementCount(vd->getType(), vd->getLocation()), sizeType());
  };
  const cil::Exp *bytes = byteSize();
  vlaSizes[vd->getCanonicalDecl()] = bytes;
  auto *alloca = arena.make<cil::Varinfo>();
  alloca->vname = "__builtin_alloca";
  alloca->vtype = cil::mkFunType(arena, cil::voidPtrType(),
                                 std::vector<cil::Param>{{"len", sizeType(), {}}}, false);
  alloca->vglob = true;
  numberVar(alloca);
  const cil::Instr *allocate =
      cil::mkCall(arena, cil::var(arena, vi), cil::mkLvalExp(arena, cil::var(arena, alloca)),
                  {bytes}, cil::currentLoc);
  bool again = !labels_.empty();
  for (const LoopState &l : loops_)
    again = again || l.isLoop;
  if (!again) {
    out.addInstr(arena, allocate);
    return;
  }
  // A declaration met again (in a loop, after a label) would take new stack
  // each time, where C frees the old array: its memory is reused while it is
  // large enough.
  cil::Varinfo *room = conv.newLocal("__roomof" + name, sizeType(), where);
  const cil::Lval *roomLv = cil::var(arena, room);
  vlaRoomInits_.addInstr(
      arena, cil::mkSet(arena, roomLv, cil::kinteger(arena, sizeType()->ikind, 0), where));
  Chunk grow;
  grow.addInstr(arena, allocate);
  grow.addInstr(arena, cil::mkSet(arena, roomLv, byteSize(), where));
  cil::Stmt *test = mkStmtAt(cil::Stmt::If, where);
  test->exp = cil::mkBinOp(arena, cil::BinOp::Lt, cil::mkLvalExp(arena, roomLv), byteSize(),
                           cil::intType());
  test->body = grow.toBlock(arena);
  test->elseBlock = cil::mkBlock(arena, {});
  out.addStmt(test);
}

void BodyConverter::computeVlaLengths(clang::QualType t, const std::string &name,
                                      clang::SourceLocation where, Chunk &out) {
  for (; t->isVariablyModifiedType() && t->isArrayType();
       t = conv.ctx.getAsArrayType(t)->getElementType()) {
    const auto *vla = conv.ctx.getAsVariableArrayType(t);
    if (!vla) continue;
    if (!vla->getSizeExpr()) conv.unsupported(where, "an array of unspecified size");
    if (typedefLengths.count(vla->getSizeExpr())) continue;
    cil::Varinfo *len = conv.newLocal("__lengthof" + name, sizeType(), loc(where));
    Converted size = convertExp(vla->getSizeExpr(), Action::value(cil::intType()));
    out.append(std::move(size.chunk));
    const cil::Lval *lenLv = cil::var(arena, len);
    out.addInstr(arena, cil::mkSet(arena, lenLv, size.exp, cil::currentLoc));
    vlaLengths[vla->getSizeExpr()] = cil::mkLvalExp(arena, lenLv);
  }
}

Chunk BodyConverter::convertVlaTypedef(const clang::TypedefNameDecl *td) {
  clang::QualType t = td->getUnderlyingType();
  if (!t->isArrayType())
    conv.unsupported(td->getBeginLoc(), "a typedef of a variably modified type");
  Chunk out;
  computeVlaLengths(t, td->getName().str(), td->getLocation(), out);
  for (; t->isVariablyModifiedType() && t->isArrayType();
       t = conv.ctx.getAsArrayType(t)->getElementType())
    if (const auto *vla = conv.ctx.getAsVariableArrayType(t))
      typedefLengths.insert(vla->getSizeExpr());
  return out;
}

const cil::Exp *BodyConverter::vlaByteSize(clang::QualType t, clang::SourceLocation where) {
  const cil::Exp *count = vlaElementCount(t, where);
  return cil::mkBinOp(arena, cil::BinOp::Mult,
                      cil::mkSizeOf(arena, conv.convertType(vlaElementType(t))), count, sizeType());
}

const cil::Exp *BodyConverter::vlaRow(const cil::Exp *ptr, const cil::Type *pt,
                                      const cil::Exp *index, const cil::Type *indexType,
                                      clang::QualType rowType, clang::SourceLocation where) {
  const cil::Exp *offset =
      cil::mkBinOp(arena, cil::BinOp::Mult, mkCastT(index, indexType, sizeType()),
                   vlaElementCount(rowType, where), sizeType());
  return cil::mkBinOp(arena, cil::BinOp::PlusPI, ptr, offset, pt);
}

Chunk BodyConverter::parameterArraySizes() {
  // A parameter declared as an array of variable size evaluates the size on
  // entry, though the parameter is a pointer: only side effects are left.
  Chunk out;
  for (const clang::ParmVarDecl *pd : fc.decl->parameters()) {
    clang::QualType t = pd->getOriginalType();
    while (t->isVariablyModifiedType()) {
      if (const auto *vla = conv.ctx.getAsVariableArrayType(t)) {
        const clang::Expr *size = vla->getSizeExpr();
        if (size && size->HasSideEffects(conv.ctx))
          out.append(std::move(convertExp(size, Action::drop()).chunk));
        t = vla->getElementType();
      } else if (t->isArrayType()) {
        t = conv.ctx.getAsArrayType(t)->getElementType();
      } else if (t->isPointerType()) {
        t = t->getPointeeType();
      } else {
        break;
      }
    }
  }
  return out;
}

} // namespace Frontc
