/*
 * Hands out one shared type node per key: a lookup takes a reference to the map's slot, which
 * starts out null, and fills it on first use, so later calls with the same key return the same
 * pointer.
 */
#include "frontc/type_cache.h"

#include "cil/cil.h"

namespace Frontc {

const cil::Type *TypeCache::named(cil::Typeinfo *ti) {
  const cil::Type *&t = named_[ti];
  if (!t) t = cil::mkNamedType(arena_, ti);
  return t;
}

const cil::Type *TypeCache::comp(cil::Compinfo *ci) {
  const cil::Type *&t = comps_[ci];
  if (!t) t = cil::mkCompType(arena_, ci);
  return t;
}

const cil::Type *TypeCache::enumType(cil::Enuminfo *ei) {
  const cil::Type *&t = enums_[ei];
  if (!t) t = cil::mkEnumType(arena_, ei);
  return t;
}

const cil::Type *TypeCache::pointerTo(const cil::Type *base) {
  const cil::Type *&t = pointers_[base];
  if (!t) t = cil::mkPtrType(arena_, base);
  return t;
}

const cil::Type *TypeCache::qualified(const cil::Type *t, const cil::Attributes &quals) {
  // Qualifiers are the attributes const, restrict and volatile: a bit each.
  std::uintptr_t bits = 0;
  // const with volatile gives 3; an attribute of any other name sets bit 8, which cannot tell such
  // names apart, so that result is built afresh and not kept.
  for (const cil::Attribute &a : quals)
    bits |= a.name == "const" ? 1 : a.name == "volatile" ? 2 : a.name == "restrict" ? 4 : 8;
  if (bits & 8) return cil::typeWithAttrs(arena_, t, cil::addAttributes(t->attrs, quals));
  const cil::Type *&made = qualified_[{t, bits}];
  if (!made) made = cil::typeWithAttrs(arena_, t, cil::addAttributes(t->attrs, quals));
  return made;
}

} // namespace Frontc
