// Local declarations, converted where they stand: locals with their
// initialisers as assignments (every element of a local array, long zero tails
// as a loop), static locals as globals, block externs and prototypes, local
// types at file scope, variable-length arrays as alloca, compound literals as
// locals.

#include "frontc/body.h"

#include "cil/cil.h"
#include "cil/vectors.h"
#include "printer/printer.h"

#include <clang/AST/DeclCXX.h>

namespace Frontc {

namespace {

bool hasLocalConst(const cil::Type *t) {
  if (cil::hasAttribute("const", t->attrs)) return true;
  if (t->kind == cil::Type::TNamed) return hasLocalConst(t->typeinfo->ttype);
  if (t->kind == cil::Type::TArray) return hasLocalConst(t->base);
  return false;
}

// Whether a const member or element lies on the way through the offsets of
// an lvalue whose host has type `t`, leaving out the last offset when
// `butLast`.
bool constOnTheWay(const cil::Type *t, const cil::Offset *o, bool butLast) {
  for (; o->kind != cil::Offset::NoOffset; o = o->next) {
    if (butLast && o->next->kind == cil::Offset::NoOffset) break;
    t = o->kind == cil::Offset::Field ? o->field->ftype : cil::indexedType(t);
    if (hasLocalConst(t)) return true;
  }
  return false;
}

// Longer runs of one shared initialiser at the end of an array are set by a
// loop rather than element by element.
constexpr size_t kLongestUnrolledTail = 16;

} // namespace

const cil::Type *BodyConverter::stripConstForLocal(const cil::Type *t) {
  if (!hasLocalConst(t)) return t;
  switch (t->kind) {
  case cil::Type::TNamed: {
    // The local keeps the typedef's name, as CIL keeps it: a const of the
    // typedef's own type is dropped from the typedef itself.
    cil::Typeinfo *ti = t->typeinfo;
    if (hasLocalConst(ti->ttype)) ti->ttype = stripConstForLocal(ti->ttype);
    return cil::typeWithAttrs(arena, t, cil::dropAttribute("const", t->attrs));
  }
  case cil::Type::TArray:
    return cil::mkArrayType(arena, stripConstForLocal(t->base), t->length,
                            cil::dropAttribute("const", t->attrs));
  default:
    return cil::typeWithAttrs(arena, t, cil::dropAttribute("const", t->attrs));
  }
}

void BodyConverter::makeAssignable(const cil::Type *t) {
  const cil::Type *u = cil::unrollType(t);
  while (u->kind == cil::Type::TArray)
    u = cil::unrollType(u->base);
  if (u->kind != cil::Type::TComp) return;
  for (cil::Fieldinfo *f : u->compinfo->cfields) {
    f->ftype = stripConstForLocal(f->ftype);
    makeAssignable(f->ftype);
  }
}

Chunk BodyConverter::convertDeclStmt(const clang::DeclStmt *ds) {
  Chunk out;
  for (const clang::Decl *d : ds->decls()) {
    if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(d)) {
      out.append(convertLocalVar(vd));
    } else if (const auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d)) {
      if (fd->doesThisDeclarationHaveABody())
        conv.unsupported(fd->getBeginLoc(), "a nested function definition");
      conv.convertPrototype(fd);
    } else if (const auto *td = llvm::dyn_cast<clang::TypedefNameDecl>(d)) {
      if (td->getUnderlyingType()->isVariablyModifiedType())
        out.append(convertVlaTypedef(td));
      else
        conv.convertTypedef(td);
    } else if (const auto *tag = llvm::dyn_cast<clang::TagDecl>(d)) {
      // An anonymous tag of a declaration with declarators comes with them.
      if (tag->getName().empty() && !tag->isFreeStanding()) continue;
      conv.convertTagDecl(tag);
    } else if (llvm::isa<clang::StaticAssertDecl>(d) || llvm::isa<clang::EmptyDecl>(d) ||
               llvm::isa<clang::LabelDecl>(d)) {
      // A local label (`__label__ L;`) is named where it is defined.
      continue;
    } else {
      conv.unsupported(d->getBeginLoc(),
                       std::string("the declaration kind ") + d->getDeclKindName());
    }
  }
  return out;
}

Chunk BodyConverter::convertLocalVar(const clang::VarDecl *vd) {
  std::string name = vd->getName().str();
  if (vd->hasExternalStorage()) {
    conv.convertGlobalVar(vd);
    return {};
  }
  if (vd->isStaticLocal()) {
    // A global of its own, announced for the rest of the file: any later
    // local, static local or typedef of the same name gets a ___N suffix.
    Converter::DeclAttrs attrs = conv.declAttributes(vd);
    auto *vi = arena.make<cil::Varinfo>();
    vi->vname = conv.names.announce("", name);
    conv.staticLocals[vi->vname] = vi;
    vi->vtype = addAttributesToBase(arena, conv.convertType(vd->getType(), name), attrs.type);
    vi->vattr = attrs.name;
    vi->vstorage = cil::Storage::Static;
    vi->vglob = true;
    vi->vdecl = loc(vd->getLocation());
    numberVar(vi);
    fc.bindLocal(vd->getCanonicalDecl(), vi);
    const cil::Init *init = nullptr;
    if (const clang::Expr *e = vd->getInit()) {
      cil::Global *decl = conv.pushGlobal(cil::Global::GVarDecl, cil::currentLoc);
      decl->varinfo = fc.fundec->svar;
      const cil::Type *t = vi->vtype;
      init = conv.convertInit(e, t, /*staticStorage=*/true);
      vi->vtype = t;
    }
    cil::Global *g = conv.pushGlobal(cil::Global::GVar, cil::currentLoc);
    g->varinfo = vi;
    g->init = init;
    return {};
  }

  Chunk out;
  Converter::DeclAttrs attrs = conv.declAttributes(vd);
  if (vd->getType()->isVariablyModifiedType() && vd->getType()->isArrayType()) {
    if (vd->getInit())
      cil::errorLoc(loc(vd->getLocation()), "Variable-length array with an initialiser");
    convertVariableLengthArray(vd, attrs.name, out);
    return out;
  }

  const cil::Type *t = conv.convertType(vd->getType(), name);
  // CIL declares a local of a function-pointer typedef with the pointer type.
  if (t->kind == cil::Type::TNamed && t->attrs.empty()) {
    const cil::Type *u = cil::unrollType(t);
    if (u->kind == cil::Type::TPtr && cil::isFunctionType(u->base)) t = u;
  }
  t = stripConstForLocal(addAttributesToBase(arena, t, attrs.type));
  cil::Varinfo *vi = conv.newLocal(name, t, loc(vd->getLocation()));
  vi->vattr = attrs.name;
  if (vd->getStorageClass() == clang::SC_Register) vi->vstorage = cil::Storage::Register;
  fc.bindLocal(vd->getCanonicalDecl(), vi);
  if (const clang::Expr *e = vd->getInit()) {
    auto leaf = [&](const clang::Expr *x, const cil::Type *to) {
      Converted c = convertExp(x, Action::value(to));
      out.append(std::move(c.chunk));
      return mkCastT(c.exp, c.type, to);
    };
    const cil::Type *vt = vi->vtype;
    const cil::Init *init = conv.convertInit(e, vt, /*staticStorage=*/false, leaf);
    vi->vtype = vt;
    if (init->kind == cil::Init::SingleInit) makeAssignable(vt);
    emitInit(cil::var(arena, vi), init, vt, out);
  }
  return out;
}

// The widest member of a union whose initialiser sets a narrower one.
const cil::Fieldinfo *BodyConverter::unionFillerMember(const cil::Type *t, const cil::Init *init) {
  const cil::Type *u = cil::unrollType(t);
  if (u->kind != cil::Type::TComp || u->compinfo->cstruct || init->entries.size() != 1 ||
      init->entries[0].offset->kind != cil::Offset::Field)
    return nullptr;
  try {
    const cil::Fieldinfo *widest = nullptr;
    int widestBits = 0;
    for (const cil::Fieldinfo *f : u->compinfo->cfields) {
      if (f->fbitfield) continue;
      int bits = cil::bitsSizeOf(f->ftype);
      if (bits > widestBits) widest = f, widestBits = bits;
    }
    const cil::Fieldinfo *set = init->entries[0].offset->field;
    if (!widest || widest == set) return nullptr;
    if (!set->fbitfield && cil::bitsSizeOf(set->ftype) >= widestBits) return nullptr;
    return widest;
  } catch (const cil::SizeOfError &) {
    return nullptr;
  }
}

void BodyConverter::emitInit(const cil::Lval *lv, const cil::Init *init, const cil::Type *t,
                             Chunk &out) {
  if (init->kind == cil::Init::SingleInit) {
    // A const member keeps its type (its struct is shared): it is
    // initialised through a pointer without the const. So is a member or
    // element of a const member; for a bit-field, whose address cannot be
    // taken, that pointer is to the struct that holds it (gcc accepts the
    // assignment of a const bit-field itself).
    const cil::Lval *target = lv;
    auto [rest, last] = cil::removeOffset(arena, lv->offset);
    bool bitfield = last->kind == cil::Offset::Field && last->field->fbitfield;
    const cil::Lval *written = bitfield ? cil::mkLval(arena, lv->host, lv->var, lv->mem, rest) : lv;
    const cil::Type *writtenType = bitfield ? cil::typeOfLval(written) : t;
    const cil::Type *hostType =
        cil::typeOfLval(cil::mkLval(arena, lv->host, lv->var, lv->mem, cil::noOffset()));
    if (written->offset->kind != cil::Offset::NoOffset &&
        constOnTheWay(hostType, lv->offset, bitfield)) {
      const cil::Type *writable = cil::mkPtrType(arena, stripConstForLocal(writtenType));
      target = cil::mkMem(arena, cil::mkCast(arena, writable, addrOfMarked(written)));
      if (bitfield) target = cil::addOffsetLval(arena, last, target);
    }
    // Already converted to the subobject's type.
    out.addInstr(arena, cil::mkSet(arena, target, init->exp, cil::currentLoc));
    return;
  }
  const auto &entries = init->entries;
  size_t end = entries.size();
  if (const cil::Fieldinfo *widest = unionFillerMember(t, init)) {
    // GCC zeroes what the initialised member of a union does not cover.
    const cil::Lval *all = cil::addOffsetLval(arena, cil::mkField(arena, widest), lv);
    emitInit(all, cil::makeZeroInit(arena, widest->ftype, cil::d_type), cil::typeOfLval(all), out);
  }
  // A long tail of one shared initialiser (the zero filler) becomes a loop.
  size_t tail = end;
  if (cil::unrollType(t)->kind == cil::Type::TArray && end > 0) {
    while (tail > 0 && entries[tail - 1].init == entries[end - 1].init)
      --tail;
    if (end - tail <= kLongestUnrolledTail) tail = end;
  }
  for (size_t i = 0; i < tail; ++i) {
    const cil::Lval *sub = cil::addOffsetLval(arena, entries[i].offset, lv);
    emitInit(sub, entries[i].init, cil::typeOfLval(sub), out);
  }
  if (tail == end) return;
  cil::Location where = cil::currentLoc;
  cil::Varinfo *idx = newTemp(cil::intType());
  const cil::Lval *idxLv = cil::var(arena, idx);
  const cil::Exp *idxExp = cil::mkLvalExp(arena, idxLv);
  out.addInstr(arena,
               cil::mkSet(arena, idxLv, cil::integer(arena, static_cast<long long>(tail)), where));
  Chunk body;
  Chunk stop;
  cil::Stmt *brk = mkStmtAt(cil::Stmt::Break, where);
  stop.addStmt(brk);
  cil::Stmt *test = mkStmtAt(cil::Stmt::If, where);
  test->exp = cil::mkBinOp(arena, cil::BinOp::Lt, idxExp,
                           cil::integer(arena, static_cast<long long>(end)), cil::intType());
  test->body = cil::mkBlock(arena, {});
  test->elseBlock = stop.toBlock(arena);
  body.addStmt(test);
  const cil::Lval *elem = cil::addOffsetLval(arena, cil::mkIndex(arena, idxExp), lv);
  emitInit(elem, entries[end - 1].init, cil::typeOfLval(elem), body);
  body.addInstr(
      arena, cil::mkSet(arena, idxLv,
                        cil::mkBinOp(arena, cil::BinOp::PlusA, idxExp, cil::one(), cil::intType()),
                        where));
  cil::Stmt *loop = mkStmtAt(cil::Stmt::Loop, where);
  loop->body = body.toBlock(arena);
  out.addStmt(loop);
}

// ---------------------------------------------------------------- compound literals

Converted BodyConverter::convertCompoundLiteral(const clang::CompoundLiteralExpr *cl,
                                                const Action &action) {
  static const cil::Location cabsLu{-10, cil::internFileName("cabs lu"), -10};
  std::string name = "__constr_expr_" + std::to_string(fc.compoundLiteralCounter++);
  const cil::Type *t = stripConstForLocal(conv.convertType(cl->getType()));
  cil::Varinfo *vi = conv.newLocal(name, t, cabsLu);
  Chunk out;
  auto leaf = [&](const clang::Expr *x, const cil::Type *to) {
    Converted c = convertExp(x, Action::value(to));
    out.append(std::move(c.chunk));
    return mkCastT(c.exp, c.type, to);
  };
  const cil::Type *vt = vi->vtype;
  const cil::Init *init = conv.convertInit(cl->getInitializer(), vt, /*staticStorage=*/false, leaf);
  vi->vtype = vt;
  emitInit(cil::var(arena, vi), init, vt, out);
  return finish(std::move(out), cil::mkLvalExp(arena, cil::var(arena, vi)), vt, action);
}

Converted BodyConverter::convertUnionCast(const clang::CStyleCastExpr *c, const cil::Type *to,
                                          const Action &action) {
  static const cil::Location cabsLu{-10, cil::internFileName("cabs lu"), -10};
  Converted v = convertExp(c->getSubExpr(), Action::value());
  const cil::Compinfo *ci = cil::unrollType(to)->compinfo;
  const cil::Fieldinfo *field = nullptr;
  for (const cil::Fieldinfo *f : ci->cfields)
    if (cil::typeSigEqual(cil::typeRemoveAttributes(arena, {"const", "volatile"}, f->ftype),
                          cil::typeRemoveAttributes(arena, {"const", "volatile"}, v.type))) {
      field = f;
      break;
    }
  if (!field)
    conv.unsupported(c->getBeginLoc(), "a cast to a union from a type none of its members has");
  std::string name = "__constr_expr_" + std::to_string(fc.compoundLiteralCounter++);
  cil::Varinfo *vi = conv.newLocal(name, stripConstForLocal(to), cabsLu);
  const cil::Lval *lv = cil::addOffsetLval(arena, cil::mkField(arena, field), cil::var(arena, vi));
  v.chunk.addInstr(
      arena, cil::mkSet(arena, lv, castTo(v.type, field->ftype, v.exp).second, cil::currentLoc));
  return finish(std::move(v.chunk), cil::mkLvalExp(arena, cil::var(arena, vi)), vi->vtype, action);
}

} // namespace Frontc
