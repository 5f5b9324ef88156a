// Initialisers: Clang's semantic initialiser lists (brace elision and
// designators already resolved, GNU ranges expanded) normalised into CIL's
// init: every struct field, one union member, array elements from index 0,
// strings exploded into character constants.

#include "frontc/converter.h"

#include "cil/vectors.h"

#include <clang/AST/Expr.h>

namespace Frontc {

namespace {

// Peels ParenExpr and ConstantExpr wrappers in whatever nesting they come. Implicit casts stay on,
// because the callers accept different casts.
const clang::Expr *skipParens(const clang::Expr *e) {
  for (;;) {
    if (const auto *p = llvm::dyn_cast<clang::ParenExpr>(e))
      e = p->getSubExpr();
    else if (const auto *c = llvm::dyn_cast<clang::ConstantExpr>(e))
      e = c->getSubExpr();
    else
      return e;
  }
}

// The string literal initialising a character array, if `e` is one (a
// literal, possibly in braces).
const clang::StringLiteral *stringInitialiser(const clang::Expr *e) {
  e = skipParens(e);
  // Only a one-element list is opened, so `{'a', 'b'}` stays a list and the last cast returns
  // null.
  if (const auto *list = llvm::dyn_cast<clang::InitListExpr>(e); list && list->getNumInits() == 1)
    e = skipParens(list->getInit(0));
  if (const auto *ic = llvm::dyn_cast<clang::ImplicitCastExpr>(e)) e = skipParens(ic->getSubExpr());
  return llvm::dyn_cast<clang::StringLiteral>(e);
}

// The compound literal whose value `e` is, if it is one.
const clang::CompoundLiteralExpr *compoundLiteralValue(const clang::Expr *e) {
  // Parentheses and casts can alternate, so both are peeled on each round. Any cast other than an
  // lvalue read or a no-op ends the loop, and the result is then null, since a cast node is left
  // on top.
  for (;;) {
    e = skipParens(e);
    const auto *ic = llvm::dyn_cast<clang::ImplicitCastExpr>(e);
    if (!ic ||
        (ic->getCastKind() != clang::CK_LValueToRValue && ic->getCastKind() != clang::CK_NoOp))
      break;
    e = ic->getSubExpr();
  }
  return llvm::dyn_cast<clang::CompoundLiteralExpr>(e);
}

bool isCharKind(cil::IKind k) {
  return k == cil::IKind::IChar || k == cil::IKind::ISChar || k == cil::IKind::IUChar;
}

// No value means the array has no length to count up to. convertInit then takes the length from
// the initialiser, while zeroInit lists no elements.
std::optional<long long> arrayLength(const cil::Type *t) {
  if (!t->length) return std::nullopt;
  return cil::isInteger(t->length);
}

} // namespace

// Builds the zero value recursively: a scalar becomes a single expression, a struct, union or
// array a compound init. The choice goes by the unrolled type, but a compound init records `t` as
// passed, so a typedef name is kept.
const cil::Init *Converter::zeroInit(const cil::Type *t) {
  if (cil::isVectorType(t)) return zeroVector(t);
  auto *init = arena.make<cil::Init>();
  const cil::Type *u = cil::unrollType(t);
  switch (u->kind) {
  case cil::Type::TInt:
    init->exp = cil::kinteger(arena, u->ikind, 0);
    return init;
  case cil::Type::TFloat: {
    cil::Constant c;
    c.kind = cil::Constant::CReal;
    c.fkind = u->fkind;
    c.realValue = 0.0;
    init->exp = cil::mkConst(arena, c);
    return init;
  }
  case cil::Type::TEnum:
    init->exp = cil::zero();
    return init;
  case cil::Type::TPtr:
    // The cast names the unrolled pointer type, as in CIL.
    init->exp = cil::mkCast(arena, u, cil::zero());
    return init;
  case cil::Type::TBuiltin_va_list:
  case cil::Type::TFun:
    init->exp = cil::mkCast(arena, t, cil::zero());
    return init;
  case cil::Type::TComp: {
    init->kind = cil::Init::CompoundInit;
    init->type = t;
    for (cil::Fieldinfo *f : u->compinfo->cfields) {
      if (f->fname == "___missing_field_name") continue;
      init->entries.push_back({cil::mkField(arena, f), zeroInit(f->ftype)});
      // The break follows the push, so a union gets its first field that was not skipped above,
      // and no other.
      if (!u->compinfo->cstruct) break;
    }
    return init;
  }
  case cil::Type::TArray: {
    init->kind = cil::Init::CompoundInit;
    init->type = t;
    if (auto len = arrayLength(u)) {
      init->entries.reserve(static_cast<size_t>(*len));
      // One zero init is built and its pointer put in every entry, so it must not be changed
      // through one of them. BodyConverter::emitInit compares these pointers to find a long zero
      // tail: for `int a[100]` all 100 entries match and become a loop.
      const cil::Init *elem = zeroInit(u->base);
      for (long long i = 0; i < *len; ++i)
        init->entries.push_back({cil::mkIndex(arena, cil::integer(arena, i)), elem});
    }
    return init;
  }
  default:
    init->exp = cil::zero();
    return init;
  }
}

cil::Varinfo *Converter::fileScopeCompoundLiteral(const clang::CompoundLiteralExpr *cl) {
  static const cil::Location cabsLu{-10, cil::internFileName("cabs lu"), -10};
  auto *vi = arena.make<cil::Varinfo>();
  vi->vname = names.announce("", "__constr_expr_" + std::to_string(compoundLiteralCounter++));
  vi->vstorage = cil::Storage::Static;
  vi->vglob = true;
  vi->vdecl = cabsLu;
  // The id is taken before the initialiser is converted, so variables numbered during that
  // conversion get higher ids.
  numberVar(vi);
  const cil::Type *t = convertType(cl->getType());
  const cil::Init *init = convertInit(cl->getInitializer(), t, /*staticStorage=*/true);
  // This has to follow convertInit, which takes `t` by reference and may complete it: `(int[]){1,
  // 2}` arrives without a length and leaves as an array of 2.
  vi->vtype = cil::unrollType(t);
  cil::Global *g = pushGlobal(cil::Global::GVar, cil::currentLoc);
  g->varinfo = vi;
  g->init = init;
  return vi;
}

cil::Varinfo *Converter::wideStringGlobal(const clang::StringLiteral *s) {
  if (s->getCharByteWidth() != 4) unsupported(s->getBeginLoc(), "a 16-bit string literal");
  // The extra element is the terminating zero: L"ab" has length 2 and gives an array of 3.
  long long len = static_cast<long long>(s->getLength()) + 1;
  const cil::Type *t = cil::mkArrayType(arena, cil::intType(), cil::integer(arena, len));
  auto *vi = arena.make<cil::Varinfo>();
  vi->vname = "wide_string" + std::to_string(anonCounter++);
  vi->vtype = t;
  vi->vstorage = cil::Storage::Static;
  vi->vglob = true;
  vi->vdecl = cil::locUnknown;
  numberVar(vi);
  auto *init = arena.make<cil::Init>();
  init->kind = cil::Init::CompoundInit;
  init->type = t;
  init->entries.reserve(static_cast<size_t>(len));
  for (long long i = 0; i < len; ++i) {
    auto *single = arena.make<cil::Init>();
    // The last index is past the literal's own units, so it gets 0 without a read. With len 3,
    // indices 0 and 1 read the literal and index 2 does not.
    long long c = i + 1 < len ? static_cast<long long>(s->getCodeUnit(static_cast<size_t>(i))) : 0;
    single->exp = cil::kinteger(arena, cil::IKind::IInt, c);
    init->entries.push_back({cil::mkIndex(arena, cil::integer(arena, i)), single});
  }
  cil::Global *g = pushGlobal(cil::Global::GVar, cil::currentLoc);
  g->varinfo = vi;
  g->init = init;
  return vi;
}

// Walks the initialiser and the type together, recursing for each subobject. `t` is both input and
// output: an array without a length is replaced by one with the length found, so callers must read
// it back. `leaf` converts the expressions that are not lists; `staticStorage` decides whether an
// array's trailing zeros are listed.
const cil::Init *Converter::convertInit(const clang::Expr *expr, const cil::Type *&t,
                                        bool staticStorage, const InitLeafConverter &leafIn) {
  InitLeafConverter defaultLeaf = [this](const clang::Expr *e, const cil::Type *to) {
    return plainCast(convertConstExpr(e), to);
  };
  // defaultLeaf is a named local, so this reference stays valid through the recursion. Nested
  // calls are handed `leaf` and so use the same conversion as the outermost one.
  const InitLeafConverter &leaf = leafIn ? leafIn : defaultLeaf;

  const clang::Expr *e = skipParens(expr);
  const cil::Type *u = cil::unrollType(t);

  if (llvm::isa<clang::ImplicitValueInitExpr>(e) || llvm::isa<clang::NoInitExpr>(e))
    return zeroInit(t);

  // Character arrays from string literals: one character constant per
  // element, the terminating zero included when the array has room for it
  // or no length.
  if (u->kind == cil::Type::TArray) {
    const cil::Type *elem = cil::unrollType(u->base);
    // The element type is tested before looking for a string. In `char a[2][3] = {"ab"}` the outer
    // element is an array, so the list is walked below and the string is met one level down.
    if (elem->kind == cil::Type::TInt) {
      if (const clang::StringLiteral *str = stringInitialiser(e)) {
        auto *init = arena.make<cil::Init>();
        init->kind = cil::Init::CompoundInit;
        std::optional<long long> size = arrayLength(u);
        std::vector<const cil::Exp *> values;
        if (str->getCharByteWidth() == 1) {
          if (!isCharKind(elem->ikind))
            cil::errorLoc(location(str->getBeginLoc()),
                          "String literal initialising an array of non-characters");
          llvm::StringRef bytes = str->getString();
          for (char c : bytes) {
            cil::Constant k;
            k.kind = cil::Constant::CChr;
            // Going through signed char makes a byte such as 0xFF the value -1 whatever the sign
            // of the host's char.
            k.intValue = static_cast<signed char>(c);
            k.ikind = cil::IKind::IChar;
            values.push_back(cil::mkConst(arena, k));
          }
          // The test is strict: "abc" in `char a[3]` has 3 < 3 false and gets no zero, while `char
          // a[4]` gets one.
          if (!size || static_cast<long long>(bytes.size()) < *size) {
            cil::Constant nul;
            nul.kind = cil::Constant::CChr;
            values.push_back(cil::mkConst(arena, nul));
          }
        } else {
          for (unsigned i = 0; i < str->getLength(); ++i)
            values.push_back(cil::kinteger(arena, cil::IKind::IInt, str->getCodeUnit(i)));
          values.push_back(cil::kinteger(arena, cil::IKind::IInt, 0));
        }
        // Cuts what does not fit. The wide branch adds its zero unconditionally, so L"ab" for an
        // array of 2 has three values here and drops the last.
        if (size && static_cast<long long>(values.size()) > *size)
          values.resize(static_cast<size_t>(*size));
        long long count = static_cast<long long>(values.size());
        if (!size) {
          t = cil::mkArrayType(arena, u->base, cil::integer(arena, count), u->attrs);
          size = count;
        }
        init->type = t;
        // A static object may leave its tail out, since C zeroes the rest. A local is set by
        // assignments, so each element must be listed: "ab" in `char b[8]` gives 3 entries when
        // static and 8 otherwise, the last 5 sharing zeroElem.
        long long listed = staticStorage ? count : *size;
        const cil::Init *zeroElem = listed > count ? zeroInit(u->base) : nullptr;
        for (long long i = 0; i < listed; ++i) {
          const cil::Init *entry = zeroElem;
          if (i < count) {
            auto *single = arena.make<cil::Init>();
            single->exp = plainCast(values[static_cast<size_t>(i)], u->base);
            entry = single;
          }
          init->entries.push_back({cil::mkIndex(arena, cil::integer(arena, i)), entry});
        }
        return init;
      }
    }
  }

  // A struct, union or vector compound literal initialising a static object by value
  // is its own initialiser list: a variable of its own would not be a
  // constant initialiser.
  if (staticStorage && (u->kind == cil::Type::TComp || cil::isVectorType(u)))
    if (const clang::CompoundLiteralExpr *cl = compoundLiteralValue(e))
      return convertInit(cl->getInitializer(), t, staticStorage, leaf);

  const auto *list = llvm::dyn_cast<clang::InitListExpr>(e);
  if (!list) {
    if (u->kind == cil::Type::TArray)
      cil::errorLoc(location(e->getBeginLoc()), "Array initialised by an expression");
    // A local struct can also arrive here: `struct S a = b;` becomes one init holding the whole
    // value, which emitInit writes as a single assignment.
    auto *single = arena.make<cil::Init>();
    single->exp = leaf(e, t);
    return single;
  }
  // Clang keeps the list as written beside the resolved one. The lookups by index below need the
  // resolved one, where position matches field or element order.
  if (list->isSyntacticForm() && list->getSemanticForm()) list = list->getSemanticForm();
  if (cil::isVectorType(u)) return convertVectorInit(list, t, staticStorage, leaf);

  auto *init = arena.make<cil::Init>();
  init->kind = cil::Init::CompoundInit;
  switch (u->kind) {
  case cil::Type::TComp: {
    cil::Compinfo *ci = u->compinfo;
    if (!ci->cstruct) {
      const clang::FieldDecl *member = list->getInitializedFieldInUnion();
      // An empty list names no member, so the first named field is zeroed, as zeroInit does for a
      // union.
      if (!member || list->getNumInits() == 0) {
        init->type = t;
        for (cil::Fieldinfo *f : ci->cfields)
          if (f->fname != "___missing_field_name") {
            init->entries.push_back({cil::mkField(arena, f), zeroInit(f->ftype)});
            break;
          }
        return init;
      }
      cil::Fieldinfo *f = fieldinfoFor(member);
      // A copy, because convertInit may complete the type it is given. The field's own type is
      // shared by all objects of this union and must stay as declared.
      const cil::Type *ft = f->ftype;
      init->entries.push_back(
          {cil::mkField(arena, f), convertInit(list->getInit(0), ft, staticStorage, leaf)});
      init->type = t;
      return init;
    }
    unsigned index = 0;
    for (cil::Fieldinfo *f : ci->cfields) {
      // Skipped before `index` moves, because Clang's resolved list has no entry for an unnamed
      // bit-field. With fields a, unnamed, b, the initialiser at index 1 belongs to b.
      if (f->fname == "___missing_field_name") continue;
      const cil::Type *ft = f->ftype;
      const cil::Init *value = index < list->getNumInits()
                                   ? convertInit(list->getInit(index), ft, staticStorage, leaf)
                                   : zeroInit(ft);
      ++index;
      init->entries.push_back({cil::mkField(arena, f), value});
    }
    init->type = t;
    return init;
  }
  case cil::Type::TArray: {
    const cil::Type *elemType = u->base;
    long long explicitCount = list->getNumInits();
    std::optional<long long> size = arrayLength(u);
    if (!size) {
      t = cil::mkArrayType(arena, u->base, cil::integer(arena, explicitCount), u->attrs);
      size = explicitCount;
    }
    // For `int a[10] = {1, 2, 3}` this is 3 when static and 10 for a local. The minimum also keeps
    // a list longer than the array from running past its end.
    long long listed = staticStorage ? std::min(explicitCount, *size) : *size;
    init->entries.reserve(static_cast<size_t>(listed));
    const cil::Init *filler = nullptr;
    for (long long i = 0; i < listed; ++i) {
      const cil::Init *value;
      if (i < explicitCount) {
        const cil::Type *et = elemType;
        value = convertInit(list->getInit(static_cast<unsigned>(i)), et, staticStorage, leaf);
      } else {
        // The filler is converted once, on first need, and its pointer reused, which lets emitInit
        // recognise the tail as one run.
        if (!filler) {
          const cil::Type *et = elemType;
          filler = list->hasArrayFiller()
                       ? convertInit(list->getArrayFiller(), et, staticStorage, leaf)
                       : zeroInit(elemType);
        }
        value = filler;
      }
      init->entries.push_back({cil::mkIndex(arena, cil::integer(arena, i)), value});
    }
    init->type = t;
    return init;
  }
  // Each call peels one pair of braces, so `int x = {5}` comes back in with the 5 alone and ends
  // at `leaf`.
  default: {
    // A scalar in braces.
    if (list->getNumInits() == 0) return zeroInit(t);
    return convertInit(list->getInit(0), t, staticStorage, leaf);
  }
  }
}

} // namespace Frontc
