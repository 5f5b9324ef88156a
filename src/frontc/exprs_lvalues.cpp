// Variables, enumerators and the lvalue forms: indexing, member access,
// dereference and address-of, with CIL's simplifications (*&lv, *array, &*e,
// &a[0]).

#include "frontc/body.h"

#include "cil/cil.h"

namespace Frontc {

// Turns names and lvalue expressions into CIL expressions. The convert methods with operands run
// those through convertExp first and carry their chunks along, so side effects come before the
// use; each result goes to finish with its type and the caller's Action. Names resolve through
// localVarinfo, which tries the function's own bindings before the file's variables and functions
// and gives null for other declarations. Addresses go through addrOfMarked, which also updates the
// variable's shared Varinfo.
cil::Varinfo *BodyConverter::localVarinfo(const clang::ValueDecl *d) {
  auto it = fc.locals.find(d->getCanonicalDecl());
  if (it != fc.locals.end()) return it->second;
  if (const auto *dd = llvm::dyn_cast<clang::DeclaratorDecl>(d))
    if (llvm::isa<clang::VarDecl>(dd) || llvm::isa<clang::FunctionDecl>(dd))
      return conv.globalVarinfo(dd);
  return nullptr;
}

Converted BodyConverter::convertDeclRef(const clang::DeclRefExpr *ref, const Action &action) {
  const clang::ValueDecl *d = ref->getDecl();
  if (const auto *ec = llvm::dyn_cast<clang::EnumConstantDecl>(d)) {
    auto it = conv.enumValues.find(ec);
    // An enum not converted yet has no entries: enuminfoFor is called for its effect on
    // enumValues, and the lookup is then repeated.
    if (it == conv.enumValues.end()) {
      conv.enuminfoFor(llvm::cast<clang::EnumDecl>(ec->getDeclContext()), {});
      it = conv.enumValues.find(ec);
    }
    if (it == conv.enumValues.end())
      conv.unsupported(ref->getLocation(), "an enumerator used before its enum is complete");
    return finish(Chunk(), it->second.value, cil::mkEnumType(arena, it->second.enuminfo), action);
  }
  cil::Varinfo *vi = localVarinfo(d);
  if (!vi) conv.unsupported(ref->getLocation(), "a reference to " + d->getNameAsString());
  return finish(Chunk(), cil::mkLvalExp(arena, cil::var(arena, vi)), vi->vtype, action);
}

// Looks through one cast at most and drops it, so the result has the lvalue's own type and not the
// cast's. Nothing is returned after errorLoc, so this relies on that call not coming back.
const cil::Lval *BodyConverter::lvalueOf(const cil::Exp *e, const clang::Expr *where) {
  if (e->kind == cil::Exp::Lval) return e->lval;
  if (e->kind == cil::Exp::CastE && e->e1->kind == cil::Exp::Lval) return e->e1->lval;
  cil::errorLoc(loc(where->getBeginLoc()), "Expected lval");
}

// The marking comes before the shortcuts, so that &a[0], which ends up as StartOf and not AddrOf,
// still flags a. Register storage has to go because C forbids taking the address of a register
// variable.
const cil::Exp *BodyConverter::addrOfMarked(const cil::Lval *lv) {
  if (lv->host == cil::Lval::Var) {
    lv->var->vaddrof = true;
    if (lv->var->vstorage == cil::Storage::Register) lv->var->vstorage = cil::Storage::NoStorage;
  }
  // &*p is p itself, provided no field or index follows the dereference.
  if (lv->host == cil::Lval::Mem && lv->offset->kind == cil::Offset::NoOffset) return lv->mem;
  // Only a lone zero index qualifies: &a[0] becomes the start of a, while &a[0][0] and &s.f[0]
  // have longer offsets and keep the plain AddrOf below.
  if (lv->offset->kind == cil::Offset::Index && lv->offset->next->kind == cil::Offset::NoOffset &&
      cil::isZero(lv->offset->index))
    return cil::mkStartOf(arena, cil::mkLval(arena, lv->host, lv->var, lv->mem, cil::noOffset()));
  return cil::mkAddrOf(arena, lv);
}

namespace {

// Looks through typedefs and accepts arrays as well as pointers; null means neither, which the
// callers report as an error.
const cil::Type *pointedType(const cil::Type *t) {
  const cil::Type *u = cil::unrollType(t);
  if (u->kind == cil::Type::TPtr || u->kind == cil::Type::TArray) return u->base;
  return nullptr;
}

} // namespace

Converted BodyConverter::convertMember(const clang::MemberExpr *m, const Action &action) {
  const auto *fd = llvm::dyn_cast<clang::FieldDecl>(m->getMemberDecl());
  if (!fd) conv.unsupported(m->getMemberLoc(), "this member access");
  Converted base = convertExp(m->getBase(), Action::value());
  const cil::Offset *field = cil::mkField(arena, conv.fieldinfoFor(fd));
  const cil::Lval *lv;
  if (m->isArrow()) {
    if (!pointedType(base.type))
      cil::errorLoc(loc(m->getOperatorLoc()), "Expected a struct pointer with ->");
    lv = cil::mkMem(arena, base.exp, field);
  } else {
    // The field goes after the offsets the base already has, so s.a.b stays one lvalue on s with
    // two field offsets.
    lv = cil::addOffsetLval(arena, field, lvalueOf(base.exp, m->getBase()));
  }
  return finish(std::move(base.chunk), cil::mkLvalExp(arena, lv), cil::typeOfLval(lv), action);
}

Converted BodyConverter::convertIndex(const clang::ArraySubscriptExpr *ix, const Action &action) {
  if (ix->getBase()->getType()->isVectorType()) return convertVectorIndex(ix, action);
  // Both sides are converted and their chunks joined in source order, before it is known which one
  // is the pointer.
  Converted l = convertExp(ix->getLHS(), Action::value());
  Converted r = convertExp(ix->getRHS(), Action::value());
  Chunk chunk = std::move(l.chunk);
  chunk.append(std::move(r.chunk));
  const cil::Exp *ptr = l.exp, *index = r.exp;
  const cil::Type *pt = l.type;
  // C allows the index on either side: for 2[a] the left type is an integer, so the operands swap
  // and pt becomes the right one's type.
  if (!cil::isPointerType(pt)) {
    if (!cil::isPointerType(r.type))
      cil::errorLoc(loc(ix->getBeginLoc()), "Expected a pointer or array in an index");
    std::swap(ptr, index);
    pt = r.type;
  }
  if (ix->getType()->isVariablyModifiedType() && ix->getType()->isArrayType()) {
    // A row of a flat variable-length array: where it starts.
    const cil::Type *it = ptr == l.exp ? r.type : l.type;
    // The index type is taken from whichever operand did not become ptr. The result keeps the
    // base's pointer type, since rows of a flat array have no array type of their own here.
    return finish(std::move(chunk), vlaRow(ptr, pt, index, it, ix->getType(), ix->getBeginLoc()),
                  pt, action);
  }
  const cil::Type *elem = cil::unrollType(pt)->base;
  const cil::Lval *lv;
  // A decayed array keeps its lvalue and gains an index offset, so a[3] is still an lvalue on the
  // variable a. Any other pointer p gives a memory lvalue at p + 3.
  if (ptr->kind == cil::Exp::StartOf)
    lv = cil::addOffsetLval(arena, cil::mkIndex(arena, index), ptr->lval);
  else
    lv = cil::mkLval(arena, cil::Lval::Mem, nullptr,
                     cil::mkBinOp(arena, cil::BinOp::IndexPI, ptr, index, pt), cil::noOffset());
  return finish(std::move(chunk), cil::mkLvalExp(arena, lv), elem, action);
}

Converted BodyConverter::convertDeref(const clang::UnaryOperator *u, const Action &action) {
  Converted c = convertExp(u->getSubExpr(), Action::value());
  const cil::Type *t = pointedType(c.type);
  if (!t) cil::errorLoc(loc(u->getOperatorLoc()), "Expecting a pointer type in *");
  // The first row of a flat variable-length array starts where it does.
  if (u->getType()->isVariablyModifiedType() && u->getType()->isArrayType())
    return finish(std::move(c.chunk), c.exp, c.type, action);
  const cil::Lval *lv = cil::mkMem(arena, c.exp);
  return finish(std::move(c.chunk), cil::mkLvalExp(arena, lv), t, action);
}

Converted BodyConverter::convertAddrOf(const clang::UnaryOperator *u, const Action &action) {
  const clang::Expr *sub = stripImplicit(u->getSubExpr());
  // Wider strings fail this test and take the general path below.
  if (const auto *str = llvm::dyn_cast<clang::StringLiteral>(sub);
      str && str->getCharByteWidth() == 1) {
    // The address of the array is that of its first character.
    const cil::Type *t = cil::mkPtrType(arena, conv.convertType(str->getType()));
    return finish(Chunk(), cil::mkCast(arena, t, cil::mkString(arena, str->getString().str())), t,
                  action);
  }
  // Without decay an array operand stays an lvalue, so &arr gets the type pointer to the whole
  // array and not pointer to its first element.
  Converted c = convertExp(sub, Action::noDecay());
  const cil::Exp *e = c.exp;
  if (e->kind == cil::Exp::Lval) {
    const cil::Type *t = cil::mkPtrType(arena, c.type);
    return finish(std::move(c.chunk), addrOfMarked(e->lval), t, action);
  }
  // The address is taken of the lvalue under the cast, then cast to a pointer to the cast's type,
  // so the type the operand was seen with is kept.
  if (e->kind == cil::Exp::CastE && e->e1->kind == cil::Exp::Lval) {
    const cil::Type *t = cil::mkPtrType(arena, e->type);
    return finish(std::move(c.chunk), cil::mkCast(arena, t, addrOfMarked(e->e1->lval)), t, action);
  }
  // An operand that arrives as an array start is typed from its lvalue: for int a[4] the result is
  // a pointer to int[4], not to int.
  if (e->kind == cil::Exp::StartOf) {
    const cil::Type *t = cil::mkPtrType(arena, cil::typeOfLval(e->lval));
    return finish(std::move(c.chunk), addrOfMarked(e->lval), t, action);
  }
  // A function already turned into its address is passed on as it is; another AddrOf would add a
  // pointer level.
  if (e->kind == cil::Exp::AddrOf && cil::isFunctionType(cil::typeOfLval(e->lval)))
    return finish(std::move(c.chunk), e, c.type, action);
  cil::errorLoc(loc(u->getOperatorLoc()), "Expected an lval in &");
}

} // namespace Frontc
