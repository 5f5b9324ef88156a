// Clang types into model types: qualifiers become attributes, typedef sugar
// stays as TNamed, tags become compinfos and enuminfos named and announced as
// CIL does, GCC attributes are placed by CIL's classes.

#include "frontc/converter.h"

#include <clang/AST/Attr.h>
#include <clang/AST/DeclCXX.h>
#include <clang/Lex/Lexer.h>

#include <unordered_set>

namespace Frontc {

namespace {

// The position defineRecord gives to a field without a name, in place of one taken from the
// source.
const cil::Location kCabsLocUnknown{-10, cil::internFileName("cabs loc unknown"), -10};

cil::Attribute attr(std::string name, std::vector<const cil::AttrParam *> params = {}) {
  return cil::Attribute{std::move(name), std::move(params)};
}

// Where an attribute ends up in DeclAttrs. ByPosition leaves the choice to declAttributes, which
// compares the attribute's place in the source with that of the declared name.
enum class AttrClass { Name, FunctionType, Type, ByPosition };

// Expects the name already stripped of its outer underscores: `__section__` would match neither
// set and fall through to ByPosition. `aconst` and `const` land in different classes, so the
// function attribute must be renamed before it gets here.
AttrClass classify(const std::string &name) {
  static const std::unordered_set<std::string> nameAttrs = {"section",    "constructor",
                                                            "destructor", "unused",
                                                            "weak",       "no_instrument_function",
                                                            "alias",      "no_check_memory_usage",
                                                            "exception",  "model",
                                                            "aconst",     "asm",
                                                            "thread",     "naked",
                                                            "dllimport",  "dllexport",
                                                            "noreturn",   "selectany",
                                                            "allocate",   "nothrow",
                                                            "novtable",   "property",
                                                            "uuid"};
  static const std::unordered_set<std::string> funAttrs = {"format",  "regparm", "longcall",
                                                           "stdcall", "cdecl",   "fastcall"};
  if (nameAttrs.count(name)) return AttrClass::Name;
  if (funAttrs.count(name)) return AttrClass::FunctionType;
  if (name == "const" || name == "volatile" || name == "restrict" || name == "mode")
    return AttrClass::Type;
  return AttrClass::ByPosition;
}

// Rebuilds `t` with `extra` added to its innermost non-derived type.
const cil::Type *addToBaseType(cil::Arena &a, const cil::Type *t, const cil::Attributes &extra) {
  // Each derived layer is rebuilt with its own attributes around the new base, since nodes are
  // shared and must not be changed in place. For `int *a[3]` the result is an array of pointers to
  // an int with `extra`. A typedef use ends the descent: the attributes go on that use, not on the
  // type it names.
  switch (t->kind) {
  case cil::Type::TPtr:
    return cil::mkPtrType(a, addToBaseType(a, t->base, extra), t->attrs);
  case cil::Type::TArray:
    return cil::mkArrayType(a, addToBaseType(a, t->base, extra), t->length, t->attrs);
  case cil::Type::TFun:
    return cil::mkFunType(a, addToBaseType(a, t->base, extra), t->params, t->isVarArg, t->attrs);
  default:
    return cil::typeWithAttrs(a, t, cil::addAttributes(t->attrs, extra));
  }
}

} // namespace

// Touches only the two ends: `__warn_unused_result__` gives `warn_unused_result`. A name made of
// underscores alone gives an empty string, because the second loop stops at `b`.
std::string stripUnderscores(std::string_view name) {
  size_t b = 0, e = name.size();
  while (b < e && name[b] == '_')
    ++b;
  while (e > b && name[e - 1] == '_')
    --e;
  return std::string(name.substr(b, e - b));
}

bool isGccTypeKeyword(llvm::StringRef name) {
  // glibc typedefs these for compilers that lack them; GCC has them as
  // keywords, so the printed program must not define them.
  return name == "_Float16" || name == "_Float32" || name == "_Float64" || name == "_Float128" ||
         name == "_Float32x" || name == "_Float64x" || name == "_Float128x";
}

// Yields only the three names that TypeCache::qualified has a bit for, so convertType's qualified
// types can be cached. Anything else a clang::Qualifiers may hold, such as an address space, is
// left out.
cil::Attributes Converter::qualifierAttrs(clang::Qualifiers q) {
  cil::Attributes out;
  if (q.hasConst()) cil::addAttribute(out, attr("const"));
  if (q.hasVolatile()) cil::addAttribute(out, attr("volatile"));
  if (q.hasRestrict()) cil::addAttribute(out, attr("restrict"));
  return out;
}

// Takes off the qualifiers of the outermost layer, converts the rest and puts them back as
// attributes: for `const T` with a typedef `T`, const goes on this use and the typedef's own node
// stays plain. `hint` travels down to name an anonymous struct, union or enum met for the first
// time.
const cil::Type *Converter::convertType(clang::QualType qt, std::string_view hint) {
  if (qt.isNull()) return cil::intType();
  clang::SplitQualType split = qt.split();
  const cil::Type *t = convertTypeNoQuals(split.Ty, hint);
  cil::Attributes quals = qualifierAttrs(split.Quals);
  if (quals.empty()) return t;
  return types_.qualified(t, quals);
}

namespace {

// The type location under sugar that the model does not keep.
clang::TypeLoc skipLocSugar(clang::TypeLoc tl) {
  // The wrappers nest in any order, so peeling goes on until none applies. For an adjusted type
  // this goes to the location as written: a parameter `int a[3]` leads to the array's location
  // although its type is a pointer, which withParameterNames has to allow for.
  for (;;) {
    if (auto q = tl.getAs<clang::QualifiedTypeLoc>())
      tl = q.getUnqualifiedLoc();
    else if (auto p = tl.getAs<clang::ParenTypeLoc>())
      tl = p.getInnerLoc();
    else if (auto a = tl.getAs<clang::AttributedTypeLoc>())
      tl = a.getModifiedLoc();
    else if (auto m = tl.getAs<clang::MacroQualifiedTypeLoc>())
      tl = m.getInnerLoc();
    else if (auto e = tl.getAs<clang::ElaboratedTypeLoc>())
      tl = e.getNamedTypeLoc();
    else if (auto d = tl.getAs<clang::AdjustedTypeLoc>())
      tl = d.getOriginalLoc();
    else
      return tl;
  }
}

} // namespace

// Function types in Clang carry no parameter names; only the written form does. This walks the
// model type and its location in step and copies the names over, such as `fd` in `int (*cb)(int
// fd)`. It stops where the two shapes differ, and returns `t` itself when nothing was added, so
// callers can compare pointers to see a change.
const cil::Type *Converter::withParameterNames(const cil::Type *t, clang::TypeLoc tl) {
  if (tl.isNull()) return t;
  tl = skipLocSugar(tl);
  switch (t->kind) {
  case cil::Type::TPtr: {
    clang::TypeLoc pointee;
    if (auto p = tl.getAs<clang::PointerTypeLoc>())
      pointee = p.getPointeeLoc();
    else if (auto a = tl.getAs<clang::ArrayTypeLoc>()) // a decayed array parameter
      pointee = a.getElementLoc();
    else if (tl.getAs<clang::FunctionTypeLoc>()) // a decayed function parameter
      pointee = tl;
    else
      return t;
    const cil::Type *base = withParameterNames(t->base, pointee);
    // Built directly, not through types_.pointerTo, which would lose the attributes of `t`, such
    // as a const on the pointer itself.
    return base == t->base ? t : cil::mkPtrType(arena, base, t->attrs);
  }
  case cil::Type::TArray: {
    auto a = tl.getAs<clang::ArrayTypeLoc>();
    if (!a) return t;
    const cil::Type *elem = withParameterNames(t->base, a.getElementLoc());
    return elem == t->base ? t : cil::mkArrayType(arena, elem, t->length, t->attrs);
  }
  case cil::Type::TFun: {
    auto f = tl.getAs<clang::FunctionProtoTypeLoc>();
    // Names are matched by index, so both sides need a prototype with the same number of
    // parameters. A function type without a prototype has no list in the model and is returned as
    // it is.
    if (!f || !t->params || f.getNumParams() != t->params->size()) return t;
    bool changed = false;
    const cil::Type *ret = withParameterNames(t->base, f.getReturnLoc());
    changed = ret != t->base;
    // Changes go into a copy, because `t` may be in use elsewhere.
    std::vector<cil::Param> params = *t->params;
    for (unsigned i = 0; i < f.getNumParams(); ++i) {
      const clang::ParmVarDecl *pd = f.getParam(i);
      // A location can lack the declaration of a parameter; that entry then stays unnamed.
      if (!pd) continue;
      cil::Param &p = params[i];
      if (p.name.empty() && !pd->getName().empty()) {
        p.name = pd->getName().str();
        changed = true;
      }
      // A parameter may itself be a pointer to a function with named parameters, so each one is
      // walked with its own location.
      if (const clang::TypeSourceInfo *tsi = pd->getTypeSourceInfo()) {
        const cil::Type *named = withParameterNames(p.type, tsi->getTypeLoc());
        changed |= named != p.type;
        p.type = named;
      }
    }
    if (!changed) return t;
    return cil::mkFunType(arena, ret, std::move(params), t->isVarArg, t->attrs);
  }
  // Typedef uses also end here: names written inside a typedef belong to the typedef's own type,
  // not to its uses.
  default:
    return t;
  }
}

// The type alone has no names for the parameters of function pointers, so they are added from the
// declaration's source information. A declaration without it keeps the plain converted type.
const cil::Type *Converter::convertDeclType(const clang::DeclaratorDecl *d, std::string_view hint) {
  const cil::Type *t = convertType(d->getType(), hint);
  if (const clang::TypeSourceInfo *tsi = d->getTypeSourceInfo())
    t = withParameterNames(t, tsi->getTypeLoc());
  return t;
}

// Makes a new node on each call, so these must be recognised by kind and not by address.
const cil::Type *Converter::vaListType() {
  auto *va = arena.make<cil::Type>();
  va->kind = cil::Type::TBuiltin_va_list;
  return va;
}

// Where the target's va_list is not an array, getAsArrayType gives null and the answer is false
// for every type. Qualifiers on the element are ignored.
bool Converter::isVaListElement(clang::QualType t) const {
  const clang::ArrayType *va = ctx.getAsArrayType(ctx.getBuiltinVaListType());
  return va && ctx.hasSameUnqualifiedType(va->getElementType(), t);
}

// Recognises what a va_list becomes as a parameter: a pointer to the array's element. getAs looks
// through typedefs on the way to the pointer.
bool Converter::isAdjustedVaList(clang::QualType t) const {
  const auto *p = t->getAs<clang::PointerType>();
  return p && isVaListElement(p->getPointeeType());
}

// Such a parameter is a plain pointer, 8 bytes on x86_64, but convertType would turn it into a
// va_list, which has 24. `void *` keeps the size that of a pointer.
const cil::Type *Converter::sizedType(clang::QualType t) {
  return isAdjustedVaList(t) ? cil::voidPtrType() : convertType(t);
}

// Handles one layer and goes back through convertType for what lies beneath, so qualifiers on
// inner layers are kept. It is not free of side effects: a tag met for the first time pushes its
// global, so the order in which types are converted shapes the list of globals.
const cil::Type *Converter::convertTypeNoQuals(const clang::Type *t, std::string_view hint) {
  using clang::Type;
  switch (t->getTypeClass()) {
  case Type::Builtin: {
    auto *bt = llvm::cast<clang::BuiltinType>(t);
    switch (bt->getKind()) {
    case clang::BuiltinType::Void:
      return cil::voidType();
    case clang::BuiltinType::Bool:
      return cil::intTypeOfKind(cil::IKind::IBool);
    // Clang chooses between these two by the target and its flags; both are the one plain char of
    // the model, which stays distinct from signed char and unsigned char.
    case clang::BuiltinType::Char_S:
    case clang::BuiltinType::Char_U:
      return cil::intTypeOfKind(cil::IKind::IChar);
    case clang::BuiltinType::SChar:
      return cil::intTypeOfKind(cil::IKind::ISChar);
    case clang::BuiltinType::UChar:
      return cil::intTypeOfKind(cil::IKind::IUChar);
    case clang::BuiltinType::Short:
      return cil::intTypeOfKind(cil::IKind::IShort);
    case clang::BuiltinType::UShort:
      return cil::intTypeOfKind(cil::IKind::IUShort);
    case clang::BuiltinType::Int:
      return cil::intTypeOfKind(cil::IKind::IInt);
    case clang::BuiltinType::UInt:
      return cil::intTypeOfKind(cil::IKind::IUInt);
    case clang::BuiltinType::Long:
      return cil::intTypeOfKind(cil::IKind::ILong);
    case clang::BuiltinType::ULong:
      return cil::intTypeOfKind(cil::IKind::IULong);
    case clang::BuiltinType::LongLong:
      return cil::intTypeOfKind(cil::IKind::ILongLong);
    case clang::BuiltinType::ULongLong:
      return cil::intTypeOfKind(cil::IKind::IULongLong);
    case clang::BuiltinType::Float:
      return cil::floatTypeOfKind(cil::FKind::FFloat);
    case clang::BuiltinType::Double:
      return cil::floatTypeOfKind(cil::FKind::FDouble);
    case clang::BuiltinType::LongDouble:
      return cil::floatTypeOfKind(cil::FKind::FLongDouble);
    case clang::BuiltinType::Int128:
      return cil::intTypeOfKind(cil::IKind::IInt128);
    case clang::BuiltinType::UInt128:
      return cil::intTypeOfKind(cil::IKind::IUInt128);
    default: {
      clang::PrintingPolicy policy(ctx.getLangOpts());
      unsupported(clang::SourceLocation(), "the type " + std::string(bt->getName(policy)));
    }
    }
  }
  case Type::Pointer: {
    clang::QualType pointee = llvm::cast<clang::PointerType>(t)->getPointeeType();
    // On x86_64 a va_list is an array of one __va_list_tag; as a parameter,
    // or passed on, it is a pointer to its element. The model keeps it a
    // va_list, as GCC reads the printed __builtin_va_list.
    if (isVaListElement(pointee)) return vaListType();
    // The hint ends here, while arrays pass it on: an anonymous struct first met behind a pointer
    // gets a number only, such as `__anonstruct_5`.
    return types_.pointerTo(convertType(pointee));
  }
  case Type::ConstantArray: {
    auto *at = llvm::cast<clang::ConstantArrayType>(t);
    const cil::Type *elem = convertType(at->getElementType(), hint);
    // A written size is converted from its expression. Without one, as in `int a[] = {1, 2, 3};`,
    // the length is the count Clang worked out, here 3.
    const cil::Exp *length = nullptr;
    if (const clang::Expr *size = at->getSizeExpr())
      length = plainCast(convertConstExpr(size), cil::intType());
    else
      length = cil::kinteger(arena, cil::IKind::IInt, at->getSize().getSExtValue());
    return cil::mkArrayType(arena, elem, length);
  }
  case Type::IncompleteArray:
    // A null length marks an array whose size is not given, as in `extern int a[];`.
    return cil::mkArrayType(
        arena, convertType(llvm::cast<clang::IncompleteArrayType>(t)->getElementType(), hint),
        nullptr);
  case Type::VariableArray: {
    auto *vt = llvm::cast<clang::VariableArrayType>(t);
    unsupported(vt->getSizeExpr() ? vt->getSizeExpr()->getExprLoc() : clang::SourceLocation(),
                "a variable-length array type here");
  }
  case Type::FunctionProto:
  case Type::FunctionNoProto:
    // No declaration is known at this point, so the parameters come out unnamed;
    // withParameterNames can fill them in later from a location.
    return convertFunctionType(llvm::cast<clang::FunctionType>(t), nullptr);
  case Type::Typedef: {
    auto *tt = llvm::cast<clang::TypedefType>(t);
    const clang::TypedefNameDecl *td = tt->getDecl();
    // Tested before typeinfoFor, so that va_list becomes its own kind of type and not a use of a
    // typedef. The name is compared as well as the declaration, which also catches a different
    // declaration of that name.
    if (td == ctx.getBuiltinVaListDecl() || td->getName() == "__builtin_va_list")
      return vaListType();
    // The use is replaced by the underlying type, so the typedef is never asked for through this
    // path.
    if (isGccTypeKeyword(td->getName())) return convertType(td->getUnderlyingType(), hint);
    // A local typedef of a variably sized type has no global of its own.
    if (td->getUnderlyingType()->isVariablyModifiedType())
      return convertType(td->getUnderlyingType(), hint);
    return types_.named(typeinfoFor(td));
  }
  case Type::Record:
    return types_.comp(compinfoFor(llvm::cast<clang::RecordType>(t)->getDecl(), hint));
  case Type::Enum:
    return types_.enumType(enuminfoFor(llvm::cast<clang::EnumType>(t)->getDecl(), hint));
  case Type::Elaborated:
    return convertType(llvm::cast<clang::ElaboratedType>(t)->getNamedType(), hint);
  case Type::Paren:
    return convertType(llvm::cast<clang::ParenType>(t)->getInnerType(), hint);
  case Type::Decayed:
  // The type after adjustment is the one used: a parameter written `int a[3]` is converted as `int
  // *`.
  case Type::Adjusted:
    return convertType(llvm::cast<clang::AdjustedType>(t)->getAdjustedType(), hint);
  // This sugar leaves no trace in the model. One layer comes off per call, and going through
  // convertType keeps qualifiers found beneath it, as in `__typeof__(const int)`.
  case Type::TypeOfExpr:
  case Type::TypeOf:
  case Type::Attributed:
  case Type::MacroQualified:
  case Type::BTFTagAttributed:
  case Type::CountAttributed:
  case Type::Using:
    return convertType(t->getLocallyUnqualifiedSingleStepDesugaredType(), hint);
  case Type::Complex: {
    // The element type is made canonical and unrolled so that no typedef hides its float kind,
    // which complexKindOf then maps to the complex kind.
    const cil::Type *part = cil::unrollType(
        convertType(llvm::cast<clang::ComplexType>(t)->getElementType().getCanonicalType()));
    if (part->kind != cil::Type::TFloat)
      unsupported(clang::SourceLocation(), "complex integer types (_Complex int)");
    return cil::mkFloatType(arena, cil::complexKindOf(part->fkind));
  }
  case Type::Vector:
  case Type::ExtVector:
    return convertVectorType(llvm::cast<clang::VectorType>(t));
  case Type::BitInt:
    // This case relies on unsupported not returning; otherwise control would run on into the
    // message for _Atomic.
    unsupported(clang::SourceLocation(), "_BitInt types");
  case Type::Atomic:
    unsupported(clang::SourceLocation(), "_Atomic types");
  default:
    unsupported(clang::SourceLocation(), std::string("the type class ") + t->getTypeClassName());
  }
}

const cil::Type *Converter::functionType(const clang::FunctionDecl *fd) {
  const clang::Type *t = fd->getType().getTypePtr();
  // Look through sugar (parentheses, attributes, typedefs of function types).
  const auto *ft = t->getAs<clang::FunctionType>();
  // Passing `fd` along is what brings in the parameters' names and attributes; the function type
  // alone has neither.
  return convertFunctionType(ft, fd);
}

const cil::Type *Converter::convertFunctionType(const clang::FunctionType *ft,
                                                const clang::FunctionDecl *named) {
  // The function's name is the hint for its return type only: an anonymous struct first met there
  // becomes, say, `__anonstruct_f_3` for a function `f`. Each parameter uses its own name below.
  std::string hint = named ? named->getName().str() : std::string();
  const cil::Type *ret = convertType(ft->getReturnType(), hint);
  // The result may itself be a pointer to a function with named parameters, and those names are
  // found only in the declaration's location.
  if (named)
    if (clang::FunctionTypeLoc loc = named->getFunctionTypeLoc())
      ret = withParameterNames(ret, loc.getReturnLoc());
  cil::Attributes fattrs;
  clang::FunctionType::ExtInfo info = ft->getExtInfo();
  // Clang keeps regparm and the calling convention in the function type itself, so they are read
  // from there and become attributes of the model's function type.
  if (info.getHasRegParm())
    cil::addAttribute(fattrs, attr("regparm", {[&] {
                                     auto *p = arena.make<cil::AttrParam>();
                                     p->kind = cil::AttrParam::AInt;
                                     p->intValue = info.getRegParm();
                                     return static_cast<const cil::AttrParam *>(p);
                                   }()}));
  switch (info.getCC()) {
  case clang::CC_X86StdCall:
    cil::addAttribute(fattrs, attr("stdcall"));
    break;
  case clang::CC_X86FastCall:
    cil::addAttribute(fattrs, attr("fastcall"));
    break;
  default:
    break;
  }
  auto *proto = llvm::dyn_cast<clang::FunctionProtoType>(ft);
  // No list at all means `f()` without a prototype, whose parameters are unknown; `f(void)` gets
  // an empty list instead. Code that reads the parameters must keep the two apart.
  if (!proto) return cil::mkFunType(arena, ret, std::nullopt, false, fattrs);
  std::vector<cil::Param> params;
  params.reserve(proto->getNumParams());
  for (unsigned i = 0; i < proto->getNumParams(); ++i) {
    cil::Param p;
    // The prototype decides how many parameters there are; the declaration, where it has one at
    // this index, adds the name, the attributes and the type as declared.
    const clang::ParmVarDecl *pd =
        named && i < named->getNumParams() ? named->getParamDecl(i) : nullptr;
    if (pd) p.name = pd->getName().str();
    clang::QualType pt = pd ? pd->getType() : proto->getParamType(i);
    // A transparent union passes as its first field.
    if (const auto *rt = pt->getAsUnionType())
      if (const clang::RecordDecl *rd = rt->getDecl()->getDefinition())
        if (rd->hasAttr<clang::TransparentUnionAttr>() && !rd->field_empty())
          pt = rd->field_begin()->getType();
    const cil::Type *ptype = convertType(pt, p.name);
    if (pd && pd->getTypeSourceInfo())
      ptype = withParameterNames(ptype, pd->getTypeSourceInfo()->getTypeLoc());
    // A const on the parameter itself is not part of the function's type in C: `int f(const int
    // n)` and `int f(int n)` declare the same function. The prototype's type has it dropped
    // already, but the declaration's type still has it. Only the outermost const goes, so `const
    // char *s` keeps the one on char.
    if (cil::hasAttribute("const", ptype->attrs))
      ptype = cil::typeWithAttrs(arena, ptype, cil::dropAttribute("const", ptype->attrs));
    p.type = ptype;
    if (pd) p.attrs = declAttributes(pd).name;
    params.push_back(std::move(p));
  }
  return cil::mkFunType(arena, ret, std::move(params), proto->isVariadic(), fattrs);
}

// ---------------------------------------------------------------- typedefs

cil::Typeinfo *Converter::typeinfoFor(const clang::TypedefNameDecl *td) {
  // Redeclarations of a typedef have one canonical declaration, so they all lead to the same
  // Typeinfo.
  const clang::Decl *key = td->getCanonicalDecl();
  if (auto it = typeinfos_.find(key); it != typeinfos_.end()) return it->second;
  // A typedef used before the walk met it (implicit ones): convert it now.
  convertTypedef(td);
  // convertTypedef must have entered the typedef under this key by now; `at` throws if it has not.
  return typeinfos_.at(key);
}

// ---------------------------------------------------------------- structs and unions

cil::Compinfo *Converter::compinfoFor(const clang::RecordDecl *rd, std::string_view hint) {
  // A named struct seen before its definition gets an empty Compinfo and a GCompTagDecl;
  // defineRecord later fills that same object, so types already built on it need no change. An
  // anonymous one has no name by which it could be declared ahead, so it is defined at once.
  const clang::Decl *key = rd->getCanonicalDecl();
  if (auto it = compinfos_.find(key); it != compinfos_.end()) return it->second;
  if (rd->getName().empty()) {
    const clang::RecordDecl *def = rd->getDefinition();
    defineRecord(def ? def : rd, hint);
    return compinfos_.at(key);
  }
  // A reference: reuse any compinfo of that name, else declare a new one.
  std::string name = rd->getName().str();
  // The prefix is `struct ` for unions too, since both draw on C's single name space of tags.
  // defineRecord must build its keys in the same way or the lookups miss.
  std::string spaced = "struct " + name;
  if (auto it = compsByName_.find(spaced); it != compsByName_.end()) {
    // Entered under this declaration as well, so the next lookup succeeds by key without the name.
    compinfos_[key] = it->second;
    return it->second;
  }
  auto *ci = arena.make<cil::Compinfo>();
  ci->cstruct = !rd->isUnion();
  ci->cname = name;
  numberComp(ci);
  compinfos_[key] = ci;
  compsByName_[spaced] = ci;
  cil::Global *g = pushGlobal(cil::Global::GCompTagDecl, cil::currentLoc);
  g->compinfo = ci;
  return ci;
}

// Fills in the Compinfo of a struct or union and pushes its GCompTag; once that is done for a
// Compinfo, another call returns at once. The global is pushed last, after the fields are
// converted, so a type defined on the way, such as the anonymous struct of a field held by value,
// comes before it.
void Converter::defineRecord(const clang::RecordDecl *def, std::string_view hint) {
  const clang::Decl *key = def->getCanonicalDecl();
  cil::Compinfo *ci = nullptr;
  if (auto it = compinfos_.find(key); it != compinfos_.end()) ci = it->second;
  if (ci && definedComps_.count(ci)) return;
  std::string kind = def->isUnion() ? "union" : "struct";
  std::string name;
  if (def->getName().empty()) {
    // With the hint `pt` and the counter at 3 this gives `__anonstruct_pt_4`. Enums draw on the
    // same counter.
    name = "__anon" + kind + "_" + (hint.empty() ? "" : std::string(hint) + "_") +
           std::to_string(++anonCounter);
  } else {
    name = names.announce("struct ", def->getName());
    if (!ci) {
      // A Compinfo left by an earlier reference is taken over only while it is undefined. A second
      // struct of the same name, say in an inner scope, must not overwrite the first one's fields
      // and gets an object of its own.
      if (auto it = compsByName_.find("struct " + name);
          it != compsByName_.end() && !definedComps_.count(it->second))
        ci = it->second;
    }
  }
  // Only a new object is numbered; one made by compinfoFor has its number already.
  if (!ci) {
    ci = arena.make<cil::Compinfo>();
    numberComp(ci);
  }
  ci->cstruct = !def->isUnion();
  ci->cname = name;
  compinfos_[key] = ci;
  // Entered under the name as written, which is what compinfoFor searches by, and not under the
  // announced one. From here on a reference by that name reaches this definition.
  if (!def->getName().empty()) compsByName_["struct " + def->getName().str()] = ci;
  // Marked first: a field pointing back at this struct needs no declaration.
  definedComps_.insert(ci);
  ci->cdefined = true;
  for (const clang::Attr *a : def->attrs()) {
    if (const auto *pack = llvm::dyn_cast<clang::MaxFieldAlignmentAttr>(a)) {
      ci->packAlign = static_cast<int>(pack->getAlignment() / 8);
      continue;
    }
  }
  // A tag has no declarator whose base type could take the type attributes, so both groups are
  // joined on the Compinfo.
  ci->cattr = declAttributes(def).name;
  for (const cil::Attribute &at : declAttributes(def).type)
    cil::addAttribute(ci->cattr, at);

  std::vector<cil::Fieldinfo *> fields;
  for (const clang::Decl *member : def->decls()) {
    // The walk covers all members, not just fields, because a named struct or enum defined between
    // the braces is a member too and must be defined before the field that uses it. An unnamed one
    // is skipped here and defined when its field is converted, which supplies the hint: `struct {
    // int x; } pos;` becomes `__anonstruct_pos_1` if the counter was at 0.
    if (const auto *nested = llvm::dyn_cast<clang::RecordDecl>(member)) {
      if (nested->isThisDeclarationADefinition() && !nested->getName().empty())
        defineRecord(nested, {});
      continue;
    }
    if (const auto *nested = llvm::dyn_cast<clang::EnumDecl>(member)) {
      if (nested->isThisDeclarationADefinition() && !nested->getName().empty())
        defineEnum(nested, {});
      continue;
    }
    const auto *fd = llvm::dyn_cast<clang::FieldDecl>(member);
    // Clang also lists the members of an anonymous struct as indirect fields of the outer one;
    // these are not FieldDecls and get no Fieldinfo here.
    if (!fd) continue;
    auto *f = arena.make<cil::Fieldinfo>();
    f->fcomp = ci;
    // Two kinds of field have no name. Bit-fields such as `int : 3;` only pad, and share one fixed
    // name; an anonymous struct or union member gets a numbered name, so that several in one
    // struct stay distinct.
    bool unnamed = fd->getName().empty();
    if (unnamed && fd->isBitField())
      f->fname = "___missing_field_name";
    else if (unnamed)
      f->fname = "__annonCompField" + std::to_string(++anonFieldCounter);
    else
      f->fname = fd->getName().str();
    // The made-up name is not used as a hint: the type of such a field is numbered only, as in
    // `__anonstruct_7`.
    f->ftype = convertDeclType(fd, unnamed ? std::string_view() : f->fname);
    // CIL declares a field of a function-pointer typedef with the pointer type.
    if (f->ftype->kind == cil::Type::TNamed && f->ftype->attrs.empty()) {
      const cil::Type *u = cil::unrollType(f->ftype);
      if (u->kind == cil::Type::TPtr && cil::isFunctionType(u->base)) f->ftype = u;
    }
    if (fd->isBitField()) f->fbitfield = static_cast<int>(fd->getBitWidthValue(ctx));
    DeclAttrs attrs = declAttributes(fd);
    f->fattr = attrs.name;
    // Type attributes belong to what stands before the declarator: in `T *p` they go on `T` and
    // not on the pointer.
    if (!attrs.type.empty()) f->ftype = addToBaseType(arena, f->ftype, attrs.type);
    f->floc = unnamed ? kCabsLocUnknown : location(fd->getLocation());
    fieldinfos_[fd] = f;
    fields.push_back(f);
  }
  // Set only now: while the field types are being converted, `cdefined` is already true but the
  // list is still empty, so code reached from the loop must not rely on it.
  ci->cfields = std::move(fields);
  cil::Global *g = pushGlobal(cil::Global::GCompTag, cil::currentLoc);
  g->compinfo = ci;
}

// Fields are entered only by defineRecord. On a miss the parent is looked up, which defines it if
// it is anonymous and new, and the search is repeated. A named parent that is merely declared
// still has no fields and ends in the error.
cil::Fieldinfo *Converter::fieldinfoFor(const clang::FieldDecl *fd) {
  if (auto it = fieldinfos_.find(fd); it != fieldinfos_.end()) return it->second;
  compinfoFor(fd->getParent(), {});
  if (auto it = fieldinfos_.find(fd); it != fieldinfos_.end()) return it->second;
  unsupported(fd->getLocation(), "a member of a structure that is not defined");
}

// ---------------------------------------------------------------- enums

cil::Enuminfo *Converter::enuminfoFor(const clang::EnumDecl *ed, std::string_view hint) {
  const clang::Decl *key = ed->getCanonicalDecl();
  if (auto it = enuminfos_.find(key); it != enuminfos_.end()) return it->second;
  // Unlike compinfoFor, this also defines a named enum at once when `ed` is the definition itself.
  // Any other declaration of a named enum falls through to the lookup by name.
  if (ed->getName().empty() || ed->getDefinition() == ed) {
    if (const clang::EnumDecl *def = ed->getDefinition()) {
      defineEnum(def, hint);
      return enuminfos_.at(key);
    }
  }
  std::string spaced = "enum " + ed->getName().str();
  if (auto it = enumsByName_.find(spaced); it != enumsByName_.end()) {
    enuminfos_[key] = it->second;
    return it->second;
  }
  // An enum known by name only: it is declared now, and defineEnum fills the same object if the
  // definition follows.
  auto *ei = arena.make<cil::Enuminfo>();
  ei->ename = ed->getName().str();
  enuminfos_[key] = ei;
  enumsByName_[spaced] = ei;
  cil::Global *g = pushGlobal(cil::Global::GEnumTagDecl, cil::currentLoc);
  g->enuminfo = ei;
  return ei;
}

// Runs once per Enuminfo, as defineRecord does for structs, and pushes GEnumTag after the items
// are complete. Enumerator values are kept as expressions and not just as numbers.
void Converter::defineEnum(const clang::EnumDecl *def, std::string_view hint) {
  const clang::Decl *key = def->getCanonicalDecl();
  cil::Enuminfo *ei = nullptr;
  if (auto it = enuminfos_.find(key); it != enuminfos_.end()) ei = it->second;
  if (ei && definedEnums_.count(ei)) return;
  std::string name;
  if (def->getName().empty())
    name = "__anonenum_" + (hint.empty() ? "" : std::string(hint) + "_") +
           std::to_string(++anonCounter);
  else
    name = names.announce("enum ", def->getName());
  if (!ei) {
    // Only an enum still undefined is taken over by name; one that has its items already belongs
    // to another definition and is left alone.
    if (auto it = enumsByName_.find("enum " + name);
        it != enumsByName_.end() && !definedEnums_.count(it->second))
      ei = it->second;
    else
      ei = arena.make<cil::Enuminfo>();
  }
  ei->ename = name;
  enuminfos_[key] = ei;
  if (!def->getName().empty()) enumsByName_["enum " + def->getName().str()] = ei;
  definedEnums_.insert(ei);
  DeclAttrs attrs = declAttributes(def);
  ei->eattr = cil::addAttributes(attrs.name, attrs.type);

  // The last item's value, from which an item without an initialiser is derived. In `enum { A, B =
  // 'a', C }`, A is 0 and C folds to 98. After a constant of another kind, such as an unsigned
  // one, the next item is the unfolded sum of that value and 1, and further items build on that
  // sum in turn.
  const cil::Exp *previous = nullptr;
  std::vector<cil::EnumItem> items;
  for (const clang::EnumConstantDecl *item : def->enumerators()) {
    const cil::Exp *value;
    if (const clang::Expr *init = item->getInitExpr()) {
      value = convertConstExpr(init);
    } else if (!previous) {
      value = cil::zero();
    } else if (previous->kind == cil::Exp::Const &&
               ((previous->constant.kind == cil::Constant::CInt64 &&
                 previous->constant.ikind == cil::IKind::IInt) ||
                previous->constant.kind == cil::Constant::CChr)) {
      // The implicit +1 folds only after an int or character constant.
      value = cil::kinteger(arena, cil::IKind::IInt, *cil::isInteger(previous) + 1);
    } else {
      value = cil::mkBinOp(arena, cil::BinOp::PlusA, previous, cil::one(), cil::typeOf(previous));
    }
    // Each item gets its own node: uses of the item are recognised by it
    // and typed as the enum, as CIL types them when it decides casts.
    if (value->kind == cil::Exp::Const) value = cil::mkConst(arena, value->constant);
    // The map is keyed by the node's address, so this has to come after the copy above; the item
    // and enumValues then refer to that same node.
    enumeratorTypes_[value] = ei;
    previous = value;
    // Announced without a prefix, because enumerators share C's name space with variables and
    // functions and not with tags.
    std::string itemName = names.announce("", item->getName());
    items.push_back({itemName, value, location(item->getLocation())});
    enumValues[item] = {value, ei};
  }
  ei->eitems = std::move(items);
  cil::Global *g = pushGlobal(cil::Global::GEnumTag, cil::currentLoc);
  g->enuminfo = ei;
}

// ---------------------------------------------------------------- attributes

std::optional<cil::Attribute> Converter::attributeAsWritten(const clang::Attr *a) {
  // Reads an attribute back from its source text, for kinds whose arguments declAttributes does
  // not take from Clang. It gives up at the first doubt, and the caller then falls back on the
  // name alone or drops the attribute. Other syntaxes, such as `[[...]]`, are refused here.
  if (a->getSyntax() != clang::AttributeCommonInfo::AS_GNU) return std::nullopt;
  // Written in the file itself: text from a macro body may name its
  // parameters instead of the arguments.
  clang::SourceLocation begin = a->getRange().getBegin(), end = a->getRange().getEnd();
  if (begin.isInvalid() || end.isInvalid() || !begin.isFileID() || !end.isFileID() ||
      sm.getFileID(begin) != sm.getFileID(end) || sm.isBeforeInTranslationUnit(end, begin))
    return std::nullopt;
  bool invalid = false;
  llvm::StringRef text = clang::Lexer::getSourceText(
      clang::CharSourceRange::getTokenRange(begin, end), sm, ctx.getLangOpts(), &invalid);
  if (invalid || text.empty()) return std::nullopt;
  std::optional<cil::Attribute> parsed = parseAttribute(arena, text);
  // Only a text that is this very attribute: `name` or `name(args)`.
  if (!parsed || stripUnderscores(parsed->name) != stripUnderscores(a->getSpelling()))
    return std::nullopt;
  // An argument naming a macro would not mean the same once printed.
  std::vector<const cil::AttrParam *> pending(parsed->params.begin(), parsed->params.end());
  // Arguments can nest, so a work list is used: for `name(f(MAX))` the search passes through `f`
  // and still finds MAX.
  while (!pending.empty()) {
    const cil::AttrParam *p = pending.back();
    pending.pop_back();
    if (p->kind == cil::AttrParam::ACons && !p->text.empty()) {
      auto id = ctx.Idents.find(p->text);
      if (id != ctx.Idents.end() && id->second->hasMacroDefinition()) return std::nullopt;
    }
    pending.insert(pending.end(), p->params.begin(), p->params.end());
  }
  return parsed;
}

// Sorts the attributes of a declaration into those of the name, of the function type and of the
// type. Inside the loop a case either fills `at` and breaks, which leads to the sorting at the
// bottom, or uses `continue`, which drops the attribute.
Converter::DeclAttrs Converter::declAttributes(const clang::Decl *d) {
  DeclAttrs out;
  // `__thread` is a storage class to Clang and not in its attribute list, so it is added before
  // the early return for declarations without attributes.
  if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(d))
    if (vd->getTLSKind() != clang::VarDecl::TLS_None) cil::addAttribute(out.name, attr("thread"));
  addUnknownAttributes(d, out);
  if (!d->hasAttrs()) return out;
  auto intParam = [&](long long v) {
    auto *p = arena.make<cil::AttrParam>();
    p->kind = cil::AttrParam::AInt;
    p->intValue = v;
    return static_cast<const cil::AttrParam *>(p);
  };
  auto strParam = [&](std::string s) {
    auto *p = arena.make<cil::AttrParam>();
    p->kind = cil::AttrParam::AStr;
    p->text = std::move(s);
    return static_cast<const cil::AttrParam *>(p);
  };
  auto consParam = [&](std::string s) {
    auto *p = arena.make<cil::AttrParam>();
    p->kind = cil::AttrParam::ACons;
    p->text = std::move(s);
    return static_cast<const cil::AttrParam *>(p);
  };
  clang::SourceLocation nameLoc = d->getLocation();
  for (const clang::Attr *a : d->attrs()) {
    // Clang attaches attributes of its own, for instance to library functions it knows; only what
    // the source wrote is carried over.
    if (a->isImplicit()) continue;
    cil::Attribute at;
    switch (a->getKind()) {
    // The packing is read by defineRecord instead, and Clang has already applied a mode to the
    // declared type, so repeating either would be redundant.
    case clang::attr::MaxFieldAlignment:
    case clang::attr::Mode:
    case clang::attr::Availability:
      continue;
    case clang::attr::Aligned: {
      const auto *al = llvm::cast<clang::AlignedAttr>(a);
      at = attr("aligned");
      // The alignment comes in bits: `aligned(16)` is reported as 128 and divided back to 16. A
      // bare `aligned` has no expression and stays without a parameter.
      if (al->isAlignmentExpr() && al->getAlignmentExpr())
        at.params.push_back(intParam(al->getAlignment(ctx) / 8));
      break;
    }
    case clang::attr::Section:
      at = attr("section", {strParam(llvm::cast<clang::SectionAttr>(a)->getName().str())});
      break;
    case clang::attr::Alias:
      at = attr("alias", {strParam(llvm::cast<clang::AliasAttr>(a)->getAliasee().str())});
      break;
    case clang::attr::AsmLabel:
      at = attr("asm", {strParam(llvm::cast<clang::AsmLabelAttr>(a)->getLabel().str())});
      break;
    case clang::attr::Visibility: {
      const auto *v = llvm::cast<clang::VisibilityAttr>(a);
      at = attr("visibility",
                {strParam(clang::VisibilityAttr::ConvertVisibilityTypeToStr(v->getVisibility()))});
      break;
    }
    case clang::attr::Format: {
      const auto *f = llvm::cast<clang::FormatAttr>(a);
      std::string type = f->getType() ? f->getType()->getName().str() : "printf";
      // The archetype is a name and not a string, as in `format(printf, 1, 2)`. Both indices are
      // passed on as Clang holds them.
      at = attr("format",
                {consParam(type), intParam(f->getFormatIdx()), intParam(f->getFirstArg())});
      break;
    }
    case clang::attr::NonNull: {
      const auto *nn = llvm::cast<clang::NonNullAttr>(a);
      at = attr("nonnull");
      // getSourceIndex counts from 1, as the source does. A `nonnull` without arguments gives an
      // empty list and stays bare, which applies it to all pointer parameters.
      for (const clang::ParamIdx &idx : nn->args())
        at.params.push_back(intParam(idx.getSourceIndex()));
      break;
    }
    case clang::attr::NoReturn:
    case clang::attr::C11NoReturn:
    case clang::attr::CXX11NoReturn:
      at = attr("noreturn");
      break;
    case clang::attr::NoThrow:
      at = attr("nothrow");
      break;
    case clang::attr::Const:
      // `const` in attribute position is CIL's name attribute `aconst`
      // (printed __attribute__((__const__))), never a type qualifier.
      at = attr("aconst");
      break;
    case clang::attr::AllocSize: {
      const auto *as = llvm::cast<clang::AllocSizeAttr>(a);
      // The second index is optional: a function like malloc has `alloc_size(1)`, one like calloc
      // `alloc_size(1, 2)`.
      at = attr("alloc_size", {intParam(as->getElemSizeParam().getSourceIndex())});
      if (as->getNumElemsParam().isValid())
        at.params.push_back(intParam(as->getNumElemsParam().getSourceIndex()));
      break;
    }
    case clang::attr::Target: {
      // Functions of the intrinsics headers are compiled for the instruction
      // sets they name; without it GCC neither knows their built-ins nor
      // passes their vectors in the same registers. Clang's `evex512`
      // switches are its own.
      std::string features;
      llvm::SmallVector<llvm::StringRef, 4> parts;
      llvm::cast<clang::TargetAttr>(a)->getFeaturesStr().split(parts, ',');
      for (llvm::StringRef part : parts) {
        llvm::StringRef f = part.trim();
        if (f.empty() || f == "evex512" || f == "no-evex512") continue;
        if (!features.empty()) features += ',';
        features += f.str();
      }
      // `avx512f,evex512` is cut down to `avx512f`, but an attribute that held nothing except
      // Clang's own switches is left out, as an empty feature list would say nothing.
      if (features.empty()) continue;
      at = attr("target", {strParam(features)});
      break;
    }
    case clang::attr::AllocAlign:
      at = attr("alloc_align",
                {intParam(llvm::cast<clang::AllocAlignAttr>(a)->getParamIndex().getSourceIndex())});
      break;
    default: {
      // Other attributes are kept only when they take no arguments: the
      // model would lose arguments it cannot read back from Clang.
      static const std::unordered_set<std::string> bare = {"unused",
                                                           "used",
                                                           "weak",
                                                           "leaf",
                                                           "pure",
                                                           "const",
                                                           "malloc",
                                                           "warn_unused_result",
                                                           "always_inline",
                                                           "noinline",
                                                           "gnu_inline",
                                                           "artificial",
                                                           "returns_twice",
                                                           "cold",
                                                           "hot",
                                                           "packed",
                                                           "transparent_union",
                                                           "may_alias",
                                                           "constructor",
                                                           "destructor",
                                                           "returns_nonnull",
                                                           "naked",
                                                           "flatten",
                                                           "no_instrument_function",
                                                           "nocommon",
                                                           "common",
                                                           "noclone",
                                                           "deprecated",
                                                           "sentinel"};
      // Any other attribute is read back from its source text, arguments
      // included, when that text is at hand; otherwise it is kept only
      // when it takes no arguments.
      std::string name = stripUnderscores(a->getSpelling());
      // The text is tried first even for names in `bare`, so `constructor(101)` keeps its
      // priority. The list serves when the text cannot be used, for example because the attribute
      // came from a macro.
      if (std::optional<cil::Attribute> written = attributeAsWritten(a)) {
        at = std::move(*written);
        // The stripped name replaces the written one, so that classify sees `packed` where the
        // source has `__packed__`.
        at.name = name;
        break;
      }
      if (!bare.count(name)) continue;
      at = attr(name);
      break;
    }
    }
    if (at.name.empty()) continue;
    switch (classify(at.name)) {
    case AttrClass::Name:
      cil::addAttribute(out.name, std::move(at));
      break;
    case AttrClass::FunctionType:
      cil::addAttribute(out.function, std::move(at));
      break;
    case AttrClass::Type:
      cil::addAttribute(out.type, std::move(at));
      break;
    case AttrClass::ByPosition: {
      // Written before the declarator: the base type's; after it: the name's.
      clang::SourceLocation where = sm.getExpansionLoc(a->getLocation());
      // In `__attribute__((aligned(8))) int x;` the attribute goes to the type, in `int x
      // __attribute__((aligned(8)));` to the name. Expansion locations make an attribute from a
      // macro count where the macro is used. If either location is invalid, the name gets it.
      bool before = where.isValid() && nameLoc.isValid() &&
                    sm.isBeforeInTranslationUnit(where, sm.getExpansionLoc(nameLoc));
      cil::addAttribute(before ? out.type : out.name, std::move(at));
      break;
    }
    }
  }
  return out;
}

const cil::Type *addAttributesToBase(cil::Arena &a, const cil::Type *t,
                                     const cil::Attributes &extra) {
  // Without this test addToBaseType would rebuild every layer for nothing and the result would no
  // longer be the shared node.
  return extra.empty() ? t : addToBaseType(a, t, extra);
}

} // namespace Frontc
