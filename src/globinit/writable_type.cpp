/*
 * Strips const by recursing through arrays and typedefs, comparing each result's pointer with its
 * input so that an unchanged type is returned without building a new one.
 */
#include "globinit/writable_type.h"

#include "cil/cil.h"

namespace Globinit {

namespace {
constexpr std::string_view kConst = "const";
} // namespace

const cil::Type *writableType(cil::Arena &arena, const cil::Type *t) {
  bool isConst = cil::hasAttribute(kConst, t->attrs);
  switch (t->kind) {
  case cil::Type::TArray: {
    const cil::Type *element = writableType(arena, t->base);
    if (element == t->base && !isConst) return t;
    return cil::mkArrayType(arena, element, t->length, cil::dropAttribute(kConst, t->attrs));
  }
  case cil::Type::TNamed: {
    const cil::Type *named = t->typeinfo->ttype;
    const cil::Type *inner = writableType(arena, named);
    // With `typedef const int T`, a variable of type T becomes int; with `typedef int T`, `const
    // T` becomes plain T.
    if (inner == named)
      return isConst ? cil::typeWithAttrs(arena, t, cil::dropAttribute(kConst, t->attrs)) : t;
    // The const is part of the typedef: spell the type out, keeping the
    // use's other attributes.
    return cil::typeWithAttrs(
        arena, inner, cil::addAttributes(cil::dropAttribute(kConst, t->attrs), inner->attrs));
  }
  // A pointer's base is not visited: `const char *const` becomes `const char *`.
  default:
    return isConst ? cil::typeWithAttrs(arena, t, cil::dropAttribute(kConst, t->attrs)) : t;
  }
}

} // namespace Globinit
