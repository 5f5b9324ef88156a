/*
 * Checks the folds over compound initialisers and the building of zero initialisers.
 * foldLeftCompound hands each entry that is present to a callback with its offset and type;
 * foldLeftCompoundAll then goes on to supply zeros for array elements without an entry.
 * makeZeroInit builds a whole initialiser from a type, recursing into structs and arrays. Failures
 * are reported through the cil reporters, so those tests set currentLoc for the expected prefix
 * and afterwards reset it and the error flag.
 */
#include "core_model.h"

#include "cil/cil.h"

#include <gtest/gtest.h>

namespace {

using namespace cil;
using core_test::Model;
using core_test::stderrOf;

// One callback invocation, kept as raw pointers so that tests can check that the fold passes on
// the original nodes and not copies.
struct Seen {
  const Offset *off;
  const Init *init;
  const Type *type;
};

const Init *single(Model &m, const Exp *e) {
  auto *i = m.a.make<Init>();
  i->kind = Init::SingleInit;
  i->exp = e;
  return i;
}

// Stands in for the printer: enough to tell which type a message names.
std::string kindText(const Type *t) {
  // A typedef is named as such, so a message shows whether the type was unrolled before it reached
  // this function.
  switch (t->kind) {
  case Type::TNamed:
    return "typedef " + t->typeinfo->tname;
  case Type::TBuiltin_va_list:
    return "va_list";
  default:
    return "another type";
  }
}

// Nothing checks that the entries suit the type, which is what lets the tests build malformed
// initialisers.
const Init *compound(Model &m, const Type *t, std::vector<InitEntry> entries) {
  auto *i = m.a.make<Init>();
  i->kind = Init::CompoundInit;
  i->type = t;
  i->entries = std::move(entries);
  return i;
}

TEST(FoldLeftCompound, ArraysGiveTheElementTypeAndOnlyPresentEntries) {
  Model m;
  const Type *at = m.arr(intType(), 5);
  const Init *init = compound(
      m, at,
      {{mkIndex(m.a, m.i(0)), single(m, m.i(1))}, {mkIndex(m.a, m.i(1)), single(m, m.i(2))}});
  std::vector<Seen> seen;
  foldLeftCompound(at, init, [&](const Offset *o, const Init *i, const Type *t) {
    seen.push_back({o, i, t});
  });
  // The array has five elements but the initialiser has two entries, and only those two are
  // visited.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].off, init->entries[0].offset);
  EXPECT_EQ(seen[1].init, init->entries[1].init);
  EXPECT_EQ(seen[0].type, intType());
}

TEST(FoldLeftCompound, StructsGiveFieldTypesAndRejectMalformedEntries) {
  Model m;
  Compinfo *ci = m.comp("s");
  Fieldinfo *a = m.field(ci, "a", charType());
  Fieldinfo *b = m.field(ci, "b", doubleType());
  // The struct is reached through a typedef, so the fold has to unroll the type before it can look
  // at the fields.
  const Type *st = mkNamedType(m.a, m.typedefOf("S", mkCompType(m.a, ci)));
  const Init *init =
      compound(m, st, {{mkField(m.a, a), single(m, m.i(1))}, {mkField(m.a, b), single(m, m.i(2))}});
  std::vector<const Type *> types;
  foldLeftCompound(st, init,
                   [&](const Offset *, const Init *, const Type *t) { types.push_back(t); });
  EXPECT_EQ(types, (std::vector<const Type *>{charType(), doubleType()}));
  // An array index used as an offset inside a struct is what the fold calls malformed.
  const Init *bad = compound(m, st, {{mkIndex(m.a, m.i(0)), single(m, m.i(1))}});
  currentLoc = Model::at(4);
  EXPECT_EQ(stderrOf([&] {
              EXPECT_THROW(foldLeftCompound(st, bad, [](auto, auto, auto) {}), Errormsg::Error);
            }),
            "\nt.c:4: Bug: foldLeftCompound: malformed initializer\n");
  EXPECT_EQ(stderrOf([&] {
              EXPECT_THROW(foldLeftCompound(intType(), bad, [](auto, auto, auto) {}),
                           Errormsg::Error);
            }),
            "\nt.c:4: Unimplemented: Type of Compound is not array or struct or union\n");
  currentLoc = locUnknown;
  Errormsg::hadErrors = false;
}

TEST(FoldLeftCompoundAll, SkipsTheFirstMissingIndexAsCil121Does) {
  // int a[5] = {1, 2}: the fold sees indices 0, 1, 3, 4.
  Model m;
  const Type *at = m.arr(intType(), 5);
  const Init *init = compound(
      m, at,
      {{mkIndex(m.a, m.i(0)), single(m, m.i(1))}, {mkIndex(m.a, m.i(1)), single(m, m.i(2))}});
  std::vector<long long> indices;
  std::vector<const Init *> inits;
  foldLeftCompoundAll(
      m.a, at, init,
      [&](const Offset *o, const Init *i, const Type *t) {
        EXPECT_EQ(t, intType());
        indices.push_back(*isInteger(o->index));
        inits.push_back(i);
      },
      kindText);
  // The two present entries come first. Element 2 is the first one missing and is passed over, and
  // the zeros are supplied from 3 up to the length 5.
  EXPECT_EQ(indices, (std::vector<long long>{0, 1, 3, 4}));
  EXPECT_EQ(isInteger(inits[2]->exp), 0);
  // Full arrays and structs: just the present entries.
  indices.clear();
  // The same initialiser is folded under a two-element type. The length comes from the type passed
  // in, not from the one stored in the initialiser, so no element is missing.
  const Type *two = m.arr(intType(), 2);
  foldLeftCompoundAll(
      m.a, two, init, [&](const Offset *o, auto, auto) { indices.push_back(*isInteger(o->index)); },
      kindText);
  EXPECT_EQ(indices, (std::vector<long long>{0, 1}));
}

TEST(FoldLeftCompoundAll, NeedsAConstantLength) {
  Model m;
  const Init *init = compound(m, intType(), {{mkIndex(m.a, m.i(0)), single(m, m.i(1))}});
  int calls = 0;
  auto count = [&](auto, auto, auto) { ++calls; };
  currentLoc = Model::at(2);
  EXPECT_EQ(stderrOf([&] {
              EXPECT_THROW(foldLeftCompoundAll(m.a, mkArrayType(m.a, intType(), nullptr), init,
                                               count, kindText),
                           Errormsg::Error);
            }),
            "\nt.c:2: Unimplemented: foldLeftCompoundAll: TArray with initializer and no length\n");
  EXPECT_EQ(calls, 1); // the present entries come first
  // A length that is a variable is present but has no integer value, which gives a different
  // message from having no length at all.
  Varinfo *n = m.var("n", intType());
  EXPECT_EQ(stderrOf([&] {
              EXPECT_THROW(foldLeftCompoundAll(m.a, mkArrayType(m.a, intType(), m.v(n)), init,
                                               count, kindText),
                           Errormsg::Error);
            }),
            "\nt.c:2: Unimplemented: foldLeftCompoundAll: array with initializer and non-constant "
            "length\n");
  currentLoc = locUnknown;
  Errormsg::hadErrors = false;
}

TEST(MakeZeroInit, EveryKindOfType) {
  Model m;
  const Init *i = makeZeroInit(m.a, intTypeOfKind(IKind::IULong), kindText);
  ASSERT_EQ(i->kind, Init::SingleInit);
  // The zero takes the kind of the requested type, so an unsigned long gets an IULong zero and not
  // a plain int.
  EXPECT_EQ(i->exp->constant.ikind, IKind::IULong);
  EXPECT_EQ(i->exp->constant.intValue, 0);
  const Init *f = makeZeroInit(m.a, floatTypeOfKind(FKind::FFloat), kindText);
  EXPECT_EQ(f->exp->constant.kind, Constant::CReal);
  EXPECT_EQ(f->exp->constant.fkind, FKind::FFloat);
  Enuminfo ei;
  // Compared by pointer: an enum gets the shared zero() node itself.
  EXPECT_EQ(makeZeroInit(m.a, mkEnumType(m.a, &ei), kindText)->exp, zero());
  const Init *p = makeZeroInit(m.a, intPtrType(), kindText);
  // A null pointer is written as a cast to the pointer type.
  EXPECT_EQ(p->exp->kind, Exp::CastE);
  EXPECT_EQ(p->exp->type, intPtrType());
  // Structs: each named field in order; unnamed bit-fields skipped.
  Compinfo *ci = m.comp("s");
  Fieldinfo *a = m.field(ci, "a", charType());
  // The name marks an unnamed bit-field. C gives such members no initialiser, so three fields
  // yield two entries.
  m.field(ci, "___missing_field_name", intType(), 3);
  Fieldinfo *b = m.field(ci, "b", m.arr(doubleType(), 2));
  const Init *s = makeZeroInit(m.a, mkCompType(m.a, ci), kindText);
  ASSERT_EQ(s->kind, Init::CompoundInit);
  ASSERT_EQ(s->entries.size(), 2u);
  EXPECT_EQ(s->entries[0].offset->field, a);
  EXPECT_EQ(s->entries[1].offset->field, b);
  // The array field has its own nested compound, with one entry for each of its two elements.
  const Init *arr = s->entries[1].init;
  ASSERT_EQ(arr->entries.size(), 2u);
  EXPECT_EQ(isInteger(arr->entries[1].offset->index), 1);
  // Unions: the first field only; an empty union is unimplemented.
  Compinfo *u = m.comp("u", false);
  Fieldinfo *ua = m.field(u, "x", intType());
  m.field(u, "y", doubleType());
  const Init *ui = makeZeroInit(m.a, mkCompType(m.a, u), kindText);
  ASSERT_EQ(ui->entries.size(), 1u);
  EXPECT_EQ(ui->entries[0].offset->field, ua);
  // An empty union has no first field to initialise, so this is reported instead of giving an
  // empty compound.
  Compinfo *eu = m.comp("eu", false);
  currentLoc = Model::at(8);
  EXPECT_EQ(stderrOf([&] {
              EXPECT_THROW(makeZeroInit(m.a, mkCompType(m.a, eu), kindText), Errormsg::Error);
            }),
            "\nt.c:8: Unimplemented: Cannot create init for empty union\n");
  currentLoc = locUnknown;
  Errormsg::hadErrors = false;
  // Arrays without length: an empty compound.
  EXPECT_TRUE(makeZeroInit(m.a, mkArrayType(m.a, intType(), nullptr), kindText)->entries.empty());
}

TEST(MakeZeroInit, NamesTheUnrolledTypeItCannotInitialise) {
  // A struct holding a va_list through a typedef: the message comes from the
  // caller's type text, given the va_list itself, not the typedef.
  Model m;
  // If the typedef itself reached kindText, the message would end in "typedef va"; the expected
  // "va_list" shows that it was unrolled first.
  Typeinfo ti{"va", mkBuiltinVaListType(m.a), false};
  Compinfo *ci = m.comp("s");
  m.field(ci, "a", intType());
  m.field(ci, "ap", mkNamedType(m.a, &ti));
  currentLoc = Model::at(5);
  EXPECT_EQ(stderrOf([&] {
              EXPECT_THROW(makeZeroInit(m.a, mkCompType(m.a, ci), kindText), Errormsg::Error);
            }),
            "\nt.c:5: Unimplemented: Cannot initialize type: va_list\n");
  currentLoc = locUnknown;
  Errormsg::hadErrors = false;
}

} // namespace
