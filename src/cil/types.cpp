// Types: the predefined types, type makers, unrolling, typeOf and the type
// predicates.

#include "cil/cil.h"
#include "cil/equality.h"
#include "cil/machine.h"
#include "cil/vectors.h"

#include <array>
#include <mutex>
#include <unordered_map>

namespace cil {

// Read at each call of stringLiteralType, so a change affects the types typeOf gives from then on,
// not those already stored in nodes.
bool stringLiteralIsConst = true;

namespace {

Type make(Type::Kind kind) {
  Type t{};
  t.kind = kind;
  return t;
}

Type makeInt(IKind k, Attributes attrs = {}) {
  Type t = make(Type::TInt);
  t.ikind = k;
  t.attrs = std::move(attrs);
  return t;
}

Type makeFloat(FKind k) {
  Type t = make(Type::TFloat);
  t.fkind = k;
  return t;
}

Type makePtr(const Type *base, Attributes attrs = {}) {
  Type t = make(Type::TPtr);
  t.base = base;
  t.attrs = std::move(attrs);
  return t;
}

// Both counts rely on the named enumerator being the last and on the kinds running from 0 without
// gaps. A kind added after it would index past the end of the tables below.
constexpr int kIKinds = static_cast<int>(IKind::IUInt128) + 1;
constexpr int kFKinds = static_cast<int>(FKind::FComplexLongDouble) + 1;

// Built once, on first use; the language makes that initialisation safe between threads. The
// entries never move, so each integer kind without attributes has one address for the whole run,
// and callers may keep pointers to it.
const std::array<Type, kIKinds> &intKindTypes() {
  static const std::array<Type, kIKinds> types = [] {
    std::array<Type, kIKinds> ts;
    for (int k = 0; k < kIKinds; ++k)
      ts[k] = makeInt(static_cast<IKind>(k));
    return ts;
  }();
  return types;
}

const std::array<Type, kFKinds> &floatKindTypes() {
  static const std::array<Type, kFKinds> types = [] {
    std::array<Type, kFKinds> ts;
    for (int k = 0; k < kFKinds; ++k)
      ts[k] = makeFloat(static_cast<FKind>(k));
    return ts;
  }();
  return types;
}

Attributes constAttr() {
  return Attributes{Attribute{"const", {}}};
}

// Types that typeOf has to make (pointers to a given type, no attributes):
// one per pointee, kept for the whole process. A cached pointer type refers
// to its pointee by address, so it stays right even if the pointee's arena
// dies and another type takes its place.
const Type *pointerTo(const Type *base) {
  // The arena is static like the map, so the pointer types made here outlive the arenas of the
  // files that asked for them.
  static Arena arena;
  static std::unordered_map<const Type *, const Type *> made;
  // Files are converted on several threads at once.
  static std::mutex lock;
  std::lock_guard<std::mutex> held(lock);
  // One lookup both finds and reserves the entry. A null value is seen only by the thread holding
  // the lock, which fills it before returning.
  auto [it, fresh] = made.try_emplace(base, nullptr);
  if (fresh) it->second = arena.make<Type>(makePtr(base));
  return it->second;
}

} // namespace

// ------------------------------------------------------------ predefined types

const Type *voidType() {
  static const Type t = make(Type::TVoid);
  return &t;
}
const Type *intTypeOfKind(IKind k) {
  return &intKindTypes()[static_cast<int>(k)];
}
const Type *floatTypeOfKind(FKind k) {
  return &floatKindTypes()[static_cast<int>(k)];
}
const Type *intType() {
  return intTypeOfKind(IKind::IInt);
}
const Type *uintType() {
  return intTypeOfKind(IKind::IUInt);
}
const Type *longType() {
  return intTypeOfKind(IKind::ILong);
}
const Type *ulongType() {
  return intTypeOfKind(IKind::IULong);
}
const Type *charType() {
  return intTypeOfKind(IKind::IChar);
}
const Type *boolType() {
  return intTypeOfKind(IKind::IBool);
}
const Type *doubleType() {
  return floatTypeOfKind(FKind::FDouble);
}
const Type *charPtrType() {
  return pointerTo(charType());
}
// Does not go through pointerTo because the pointee needs the const attribute and so cannot be the
// shared plain char.
const Type *charConstPtrType() {
  // Static as well, since the pointer type below keeps its address.
  static const Type constChar = makeInt(IKind::IChar, constAttr());
  static const Type t = makePtr(&constChar);
  return &t;
}
const Type *voidPtrType() {
  return pointerTo(voidType());
}
const Type *intPtrType() {
  return pointerTo(intType());
}
const Type *uintPtrType() {
  return pointerTo(uintType());
}
// This and ptrdiffType ask the machine description at each call rather than caching the answer, so
// they follow the machine in force at that moment.
const Type *typeOfSizeOf() {
  return intTypeOfKind(machine().sizeType);
}
const Type *ptrdiffType() {
  return intTypeOfKind(machine().ptrdiffType);
}
const Type *upointType() {
  return machine().pointerBytes == 8 ? ulongType() : uintType();
}
const Type *stringLiteralType() {
  return stringLiteralIsConst ? charConstPtrType() : charPtrType();
}

// ------------------------------------------------------------ makers

const Type *mkIntType(Arena &a, IKind k, Attributes attrs) {
  // Without attributes the shared predefined type is returned and the arena is not touched. The
  // result may therefore be used far outside this arena's file and must not be modified.
  // mkFloatType and mkVoidType do the same.
  if (attrs.empty()) return intTypeOfKind(k);
  return a.make<Type>(makeInt(k, std::move(attrs)));
}

const Type *mkFloatType(Arena &a, FKind k, Attributes attrs) {
  if (attrs.empty()) return floatTypeOfKind(k);
  Type t = makeFloat(k);
  t.attrs = std::move(attrs);
  return a.make<Type>(std::move(t));
}

const Type *mkVoidType(Arena &a, Attributes attrs) {
  if (attrs.empty()) return voidType();
  Type t = make(Type::TVoid);
  t.attrs = std::move(attrs);
  return a.make<Type>(std::move(t));
}

// Unlike the makers above, this one and those that follow make a new node at each call. Two equal
// types from them have different addresses, so compare them with typeSigEqual and not by pointer.
const Type *mkBuiltinVaListType(Arena &a, Attributes attrs) {
  Type t = make(Type::TBuiltin_va_list);
  t.attrs = std::move(attrs);
  return a.make<Type>(std::move(t));
}

// Does not share nodes with pointerTo, even when attrs is empty: this node lives in the caller's
// arena and goes with it.
const Type *mkPtrType(Arena &a, const Type *base, Attributes attrs) {
  return a.make<Type>(makePtr(base, std::move(attrs)));
}

// A null length stands for an array whose length is not given; typeSigEqual matches it only with
// another such array.
const Type *mkArrayType(Arena &a, const Type *elem, const Exp *length, Attributes attrs) {
  Type t = make(Type::TArray);
  t.base = elem;
  t.length = length;
  t.attrs = std::move(attrs);
  return a.make<Type>(std::move(t));
}

// params without a value means that no parameter list is known, which is not the same as an empty
// list: typeSigEqual keeps the two apart.
const Type *mkFunType(Arena &a, const Type *ret, std::optional<std::vector<Param>> params,
                      bool isVarArg, Attributes attrs) {
  Type t = make(Type::TFun);
  t.base = ret;
  t.params = std::move(params);
  t.isVarArg = isVarArg;
  t.attrs = std::move(attrs);
  return a.make<Type>(std::move(t));
}

const Type *mkNamedType(Arena &a, Typeinfo *ti, Attributes attrs) {
  Type t = make(Type::TNamed);
  t.typeinfo = ti;
  t.attrs = std::move(attrs);
  return a.make<Type>(std::move(t));
}

const Type *mkCompType(Arena &a, Compinfo *ci, Attributes attrs) {
  Type t = make(Type::TComp);
  t.compinfo = ci;
  t.attrs = std::move(attrs);
  return a.make<Type>(std::move(t));
}

const Type *mkEnumType(Arena &a, Enuminfo *ei, Attributes attrs) {
  Type t = make(Type::TEnum);
  t.enuminfo = ei;
  t.attrs = std::move(attrs);
  return a.make<Type>(std::move(t));
}

// Replaces the attributes instead of adding to them; a caller that wants to keep the old ones must
// pass them in. The copy is shallow, so pointee, struct and typedef records are shared with t.
const Type *typeWithAttrs(Arena &a, const Type *t, Attributes attrs) {
  Type copy = *t;
  copy.attrs = std::move(attrs);
  return a.make<Type>(std::move(copy));
}

// ------------------------------------------------------------ unrolling

const Type *unrollType(const Type *t) {
  while (t->kind == Type::TNamed)
    t = t->typeinfo->ttype;
  return t;
}

// Unrolls inside pointers, arrays and functions too. A level is rebuilt only when something below
// it changed: int * comes back as the same object, while a pointer to a typedef of int becomes a
// new pointer to int. Structs are not entered, which is what makes this end for a struct that
// points to itself.
const Type *unrollTypeDeep(Arena &a, const Type *t) {
  t = unrollType(t);
  switch (t->kind) {
  case Type::TPtr: {
    const Type *base = unrollTypeDeep(a, t->base);
    return base == t->base ? t : mkPtrType(a, base, t->attrs);
  }
  case Type::TArray: {
    const Type *elem = unrollTypeDeep(a, t->base);
    return elem == t->base ? t : mkArrayType(a, elem, t->length, t->attrs);
  }
  case Type::TFun: {
    bool changed = false;
    const Type *ret = unrollTypeDeep(a, t->base);
    changed = ret != t->base;
    // A working copy, handed to the new type if something changed and dropped otherwise; t itself
    // stays as it was.
    std::optional<std::vector<Param>> params = t->params;
    if (params)
      for (Param &p : *params) {
        const Type *pt = unrollTypeDeep(a, p.type);
        changed |= pt != p.type;
        p.type = pt;
      }
    return changed ? mkFunType(a, ret, std::move(params), t->isVarArg, t->attrs) : t;
  }
  default:
    return t;
  }
}

// ------------------------------------------------------------ typeOf

const Type *typeOf(const Exp *e) {
  switch (e->kind) {
  case Exp::Const:
    switch (e->constant.kind) {
    case Constant::CInt64:
      return intTypeOfKind(e->constant.ikind);
    // In C a character constant has type int, not char.
    case Constant::CChr:
      return intType();
    case Constant::CStr:
      return stringLiteralType();
    case Constant::CReal:
      return floatTypeOfKind(e->constant.fkind);
    }
    break;
  case Exp::Lval:
    return typeOfLval(e->lval);
  case Exp::SizeOf:
  case Exp::SizeOfE:
  case Exp::SizeOfStr:
  case Exp::AlignOf:
  case Exp::AlignOfE:
    return typeOfSizeOf();
  // Operators and casts carry their result type in the node, so the operands are not looked at.
  case Exp::UnOp:
  case Exp::BinOp:
  case Exp::CastE:
    return e->type;
  case Exp::AddrOf:
    return pointerTo(typeOfLval(e->lval));
  // An array used as a pointer to its first element: for int a[3] the result is int *, whereas
  // AddrOf gives a pointer to the whole array. The type is unrolled first because the array may be
  // hidden behind a typedef.
  case Exp::StartOf: {
    const Type *t = unrollType(typeOfLval(e->lval));
    if (t->kind != Type::TArray) Errormsg::bug("typeOf: StartOf on a non-array");
    return pointerTo(t->base);
  }
  }
  Errormsg::bug("typeOf: unknown expression kind");
}

// Starts from the variable's type, or from what the address expression points to, and lets
// typeOffset follow the offsets from there. typeOf and this function call each other, one level of
// the expression at a time.
const Type *typeOfLval(const Lval *lv) {
  if (lv->host == Lval::Var) return typeOffset(lv->var->vtype, lv->offset);
  // The address may have a typedef'd pointer type, whose own node has no base to read.
  const Type *t = unrollType(typeOf(lv->mem));
  if (t->kind != Type::TPtr) bug("typeOfLval: Mem on a non-pointer");
  return typeOffset(t->base, lv->offset);
}

// Walks the chain up to its NoOffset end marker, which must be there: next is never tested for
// null. For int a[3][4], one Index gives int[4] and a second gives int. A Field step takes the
// type from the field itself and does not check that base is the struct holding it.
const Type *typeOffset(const Type *base, const Offset *off) {
  for (; off->kind != Offset::NoOffset; off = off->next) {
    if (off->kind == Offset::Index) {
      // Covers arrays and vectors, and follows typedefs; null means that base is neither.
      const Type *elem = indexedType(base);
      if (!elem) Errormsg::bug("typeOffset: Index on a non-array");
      base = elem;
    } else {
      base = off->field->ftype;
    }
  }
  return base;
}

// ------------------------------------------------------------ existsType

bool existsType(const std::function<ExistsAction(const Type *)> &f, const Type *t) {
  // Each struct/union is entered at most once per call.
  std::vector<const Compinfo *> seen;
  // Asks f first and looks inside a type only on Maybe: No closes off that branch, Yes ends the
  // whole search. It is a std::function because the lambda has to call itself.
  std::function<bool(const Type *)> loop = [&](const Type *t) -> bool {
    switch (f(t)) {
    case ExistsAction::Yes:
      return true;
    case ExistsAction::No:
      return false;
    case ExistsAction::Maybe:
      break;
    }
    switch (t->kind) {
    case Type::TNamed:
      return loop(t->typeinfo->ttype);
    case Type::TComp: {
      const Compinfo *ci = t->compinfo;
      // A struct met again has been searched or is being searched further up, so false loses
      // nothing: a hit there still ends the search. Without this, a list node that points to
      // itself would loop for ever.
      for (const Compinfo *s : seen)
        if (s == ci) return false;
      seen.push_back(ci);
      for (const Fieldinfo *fi : ci->cfields)
        if (loop(fi->ftype)) return true;
      return false;
    }
    case Type::TArray:
    case Type::TPtr:
      return loop(t->base);
    case Type::TFun:
      if (loop(t->base)) return true;
      if (t->params)
        for (const Param &p : *t->params)
          if (loop(p.type)) return true;
      return false;
    default:
      return false;
    }
  };
  return loop(t);
}

// ------------------------------------------------------------ predicates

bool isPointerType(const Type *t) {
  return unrollType(t)->kind == Type::TPtr;
}
bool isArrayType(const Type *t) {
  return unrollType(t)->kind == Type::TArray;
}
bool isFunctionType(const Type *t) {
  return unrollType(t)->kind == Type::TFun;
}
bool isVoidType(const Type *t) {
  return unrollType(t)->kind == Type::TVoid;
}
// Unrolls twice, since the pointer and what it points to may each be a typedef.
bool isVoidPtrType(const Type *t) {
  const Type *u = unrollType(t);
  return u->kind == Type::TPtr && isVoidType(u->base);
}
// Enums count as integral. A vector is an integer or floating node with an attribute, so an
// integer vector passes here, and any vector passes isArithmeticType; ask isVectorType first where
// the difference matters.
bool isIntegralType(const Type *t) {
  Type::Kind k = unrollType(t)->kind;
  return k == Type::TInt || k == Type::TEnum;
}
bool isArithmeticType(const Type *t) {
  Type::Kind k = unrollType(t)->kind;
  return k == Type::TInt || k == Type::TEnum || k == Type::TFloat;
}
bool isComplexKind(FKind k) {
  return k == FKind::FComplexFloat || k == FKind::FComplexDouble || k == FKind::FComplexLongDouble;
}
// FComplexDouble gives FDouble; a kind that is already real comes back unchanged. complexKindOf
// goes the other way, and also returns kinds it has no partner for as they are.
FKind realKindOf(FKind k) {
  switch (k) {
  case FKind::FComplexFloat:
    return FKind::FFloat;
  case FKind::FComplexDouble:
    return FKind::FDouble;
  case FKind::FComplexLongDouble:
    return FKind::FLongDouble;
  default:
    return k;
  }
}
FKind complexKindOf(FKind k) {
  switch (k) {
  case FKind::FFloat:
    return FKind::FComplexFloat;
  case FKind::FDouble:
    return FKind::FComplexDouble;
  case FKind::FLongDouble:
    return FKind::FComplexLongDouble;
  default:
    return k;
  }
}
bool isComplexType(const Type *t) {
  const Type *u = unrollType(t);
  return u->kind == Type::TFloat && isComplexKind(u->fkind);
}
// Tries to compute the size and takes a SizeOfError as the answer no. Other exceptions pass
// through to the caller.
bool isCompleteType(const Type *t) {
  try {
    bitsSizeOf(t);
    return true;
  } catch (const SizeOfError &) {
    return false;
  }
}

bool isSignedKind(IKind k) {
  switch (k) {
  // Plain char counts as signed here, whatever the machine.
  case IKind::IChar:
  case IKind::ISChar:
  case IKind::IShort:
  case IKind::IInt:
  case IKind::ILong:
  case IKind::ILongLong:
  case IKind::IInt128:
    return true;
  default:
    return false;
  }
}

bool isFoldableKind(IKind k) {
  return k != IKind::IInt128 && k != IKind::IUInt128;
}

// Only long depends on the machine description; the other widths are fixed. The last return is
// reached only for a value outside the enumeration.
int bytesSizeOfInt(IKind k) {
  switch (k) {
  case IKind::IChar:
  case IKind::ISChar:
  case IKind::IUChar:
  case IKind::IBool:
    return 1;
  case IKind::IShort:
  case IKind::IUShort:
    return 2;
  case IKind::IInt:
  case IKind::IUInt:
    return 4;
  case IKind::ILong:
  case IKind::IULong:
    return machine().longBytes;
  case IKind::ILongLong:
  case IKind::IULongLong:
    return 8;
  case IKind::IInt128:
  case IKind::IUInt128:
    return 16;
  }
  return 4;
}

// ------------------------------------------------------------ type signatures

namespace {

// A type with the typedefs unrolled and the uses' attributes gathered, as
// CIL's typeSig sees it, without building the signature.
struct Sig {
  const Type *type; // never TNamed
  Attributes attrs; // the type's own attributes plus those of typedef uses
};

// Collects the attributes of each typedef use on the way down, then those of the final type. For a
// struct the attributes of its definition are added too; an enum's are not.
Sig sigOf(const Type *t) {
  Attributes attrs;
  while (t->kind == Type::TNamed) {
    attrs = addAttributes(t->attrs, attrs);
    t = t->typeinfo->ttype;
  }
  attrs = addAttributes(attrs, t->attrs);
  if (t->kind == Type::TComp) attrs = addAttributes(t->compinfo->cattr, attrs);
  return {t, std::move(attrs)};
}

} // namespace

// Compares two types by structure, seeing through typedefs. Structs and enums match by identity or
// by name, without a look at their fields or items, so separate definitions of the same name are
// equal and recursive types cannot loop. Parameter names and the attributes stored beside a
// parameter are ignored; only the parameter types are compared.
bool typeSigEqual(const Type *a, const Type *b) {
  // Iterates along pointer/array chains; recurses only into function parts.
  while (true) {
    // Shared nodes end the comparison at once, which is common because the predefined types have
    // one address each.
    if (a == b) return true;
    Sig sa = sigOf(a), sb = sigOf(b);
    const Type *x = sa.type, *y = sb.type;
    if (x->kind != y->kind || !attributesEqual(sa.attrs, sb.attrs)) return false;
    switch (x->kind) {
    case Type::TVoid:
    case Type::TBuiltin_va_list:
      return true;
    case Type::TInt:
      return x->ikind == y->ikind;
    case Type::TFloat:
      return x->fkind == y->fkind;
    case Type::TComp:
      return x->compinfo == y->compinfo || (x->compinfo->cstruct == y->compinfo->cstruct &&
                                            x->compinfo->cname == y->compinfo->cname);
    case Type::TEnum:
      return x->enuminfo == y->enuminfo || x->enuminfo->ename == y->enuminfo->ename;
    case Type::TPtr:
      a = x->base;
      b = y->base;
      continue;
    case Type::TArray:
      // int[] differs from int[3]. When both have lengths, expEqual compares the expressions.
      if ((x->length == nullptr) != (y->length == nullptr)) return false;
      if (x->length && !expEqual(x->length, y->length)) return false;
      a = x->base;
      b = y->base;
      continue;
    case Type::TFun:
      // An absent parameter list and an empty one are different signatures.
      if (x->isVarArg != y->isVarArg || x->params.has_value() != y->params.has_value())
        return false;
      if (x->params) {
        if (x->params->size() != y->params->size()) return false;
        for (std::size_t i = 0; i < x->params->size(); ++i)
          if (!typeSigEqual((*x->params)[i].type, (*y->params)[i].type)) return false;
      }
      // The parts checked so far agree, so the loop goes on with the return types.
      a = x->base;
      b = y->base;
      continue;
    case Type::TNamed:
      return false; // unreachable: sigOf unrolls
    }
    return false;
  }
}

} // namespace cil
