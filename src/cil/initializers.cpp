// Initialisers: folding over compound initialisers and zero initialisers.

#include "cil/cil.h"

namespace cil {

// Walks the entries of compound initialisers and builds zero initialisers for a type. Both folders
// hand the callback an offset, an initialiser and the type of the part; foldLeftCompoundAll also
// covers array elements that have no entry, using one makeZeroInit result for them. Types are
// unrolled first, so typedefs of arrays, structs and unions work like the types themselves.
void foldLeftCompound(const Type *ct, const Init *init, const CompoundFolder &f) {
  const Type *t = unrollType(ct);
  if (t->kind == Type::TArray) {
    for (const InitEntry &entry : init->entries)
      f(entry.offset, entry.init, t->base);
    return;
  }
  if (t->kind == Type::TComp) {
    for (const InitEntry &entry : init->entries) {
      const Offset *o = entry.offset;
      // Each entry must name exactly one field. A longer path such as .a.b stops the walk, after f
      // has already seen the entries before it.
      if (o->kind != Offset::Field || o->next->kind != Offset::NoOffset)
        bug("foldLeftCompound: malformed initializer");
      f(o, entry.init, o->field->ftype);
    }
    return;
  }
  unimp("Type of Compound is not array or struct or union");
}

void foldLeftCompoundAll(Arena &a, const Type *ct, const Init *init, const CompoundFolder &f,
                         TypeText typeText) {
  const Type *t = unrollType(ct);
  if (t->kind != Type::TArray) {
    foldLeftCompound(ct, init, f);
    return;
  }
  for (const InitEntry &entry : init->entries)
    f(entry.offset, entry.init, t->base);
  // The explicit entries have been passed to f by now, so a missing or non-constant length raises
  // only after those calls.
  if (!t->length) unimp("foldLeftCompoundAll: TArray with initializer and no length");
  const Exp *len = constFold(a, true, t->length);
  if (len->kind != Exp::Const || len->constant.kind != Constant::CInt64)
    unimp("foldLeftCompoundAll: array with initializer and non-constant length");
  const long long lenArray = len->constant.intValue;
  // Counts entries, not the highest index among them.
  const long long lenInit = static_cast<long long>(init->entries.size());
  if (lenArray <= lenInit) return;
  // Made once and handed to f for each implicit element, so f gets the same node each time.
  const Init *zi = makeZeroInit(a, t->base, typeText);
  // As CIL 1.2.1 does: the implicit indices start one past the number of
  // present entries, so the first missing index is skipped.
  for (long long i = lenInit + 1; i < lenArray; ++i)
    f(mkIndex(a, integer(a, i)), zi, t->base);
}

namespace {

Init *single(Arena &a, const Exp *e) {
  Init *i = a.make<Init>();
  i->kind = Init::SingleInit;
  i->exp = e;
  return i;
}

Init *compound(Arena &a, const Type *t) {
  Init *i = a.make<Init>();
  i->kind = Init::CompoundInit;
  i->type = t;
  return i;
}

} // namespace

const Init *makeZeroInit(Arena &a, const Type *t0, TypeText typeText) {
  const Type *t = unrollType(t0);
  switch (t->kind) {
  case Type::TInt: {
    Constant c;
    c.kind = Constant::CInt64;
    // The constant carries the type's own integer kind, whereas an enum below takes the shared int
    // zero.
    c.ikind = t->ikind;
    return single(a, mkConst(a, c));
  }
  case Type::TFloat:
    return single(a, mkReal(a, 0.0, t->fkind));
  case Type::TEnum:
    return single(a, zero());
  case Type::TComp: {
    Init *i = compound(a, t);
    const Compinfo *ci = t->compinfo;
    if (ci->cstruct) {
      // Fields with this placeholder name get no entry, so there can be fewer entries than fields.
      for (const Fieldinfo *f : ci->cfields)
        if (f->fname != "___missing_field_name")
          i->entries.push_back({mkField(a, f), makeZeroInit(a, f->ftype, typeText)});
    } else {
      if (ci->cfields.empty()) unimp("Cannot create init for empty union");
      // A union gets one entry, for its first field, whatever the sizes of the others.
      const Fieldinfo *f = ci->cfields.front();
      i->entries.push_back({mkField(a, f), makeZeroInit(a, f->ftype, typeText)});
    }
    return i;
  }
  case Type::TArray: {
    Init *i = compound(a, t);
    // An array without a length gives a compound with no entries.
    if (!t->length) return i;
    const Exp *len = constFold(a, true, t->length);
    if (len->kind != Exp::Const || len->constant.kind != Constant::CInt64)
      Errormsg::unimp("Cannot understand length of array");
    // One element initialiser is shared by all the entries: a length of 3 gives [0], [1] and [2]
    // pointing to the same node. It is built even for length 0, so an element type that cannot be
    // initialised fails there too.
    const Init *elem = makeZeroInit(a, t->base, typeText);
    for (long long n = 0; n < len->constant.intValue; ++n)
      i->entries.push_back({mkIndex(a, integer(a, n)), elem});
    return i;
  }
  case Type::TPtr:
    // The cast keeps the pointer type t on the null value; a bare zero would be an int.
    return single(a, mkCast(a, t, zero()));
  default:
    // unimp does not return, so no path leaves the switch without a value.
    unimp("Cannot initialize type: " + typeText(t));
  }
}

} // namespace cil
