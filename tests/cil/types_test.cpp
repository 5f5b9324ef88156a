/*
 * Checks the type model: the predefined types, typedef unrolling, the types of expressions and
 * lvalues, type search, type equality and attribute lists. Many checks compare Type pointers, so
 * they test that the same object comes back and not merely an equal one. typeSigEqual is the
 * structural comparison for types built separately. Some tests change global settings such as
 * stringLiteralIsConst and currentLoc, and these must be put back because later tests rely on the
 * defaults.
 */
#include "core_model.h"

#include "cil/cil.h"

#include <gtest/gtest.h>

namespace {

using namespace cil;
using core_test::Model;
using core_test::stderrOf;

TEST(PredefinedTypes, AreSharedAndHaveTheExpectedShapes) {
  // Compares addresses: repeated calls must return one shared object, which is what lets other
  // tests compare against intType() with plain equality.
  EXPECT_EQ(intType(), intType());
  EXPECT_EQ(intType()->kind, Type::TInt);
  EXPECT_EQ(intType()->ikind, IKind::IInt);
  EXPECT_TRUE(intType()->attrs.empty());
  EXPECT_EQ(uintType()->ikind, IKind::IUInt);
  EXPECT_EQ(longType()->ikind, IKind::ILong);
  EXPECT_EQ(ulongType()->ikind, IKind::IULong);
  EXPECT_EQ(charType()->ikind, IKind::IChar);
  EXPECT_EQ(boolType()->ikind, IKind::IBool);
  EXPECT_EQ(doubleType()->fkind, FKind::FDouble);
  EXPECT_EQ(voidType()->kind, Type::TVoid);
  EXPECT_EQ(charPtrType()->base, charType());
  EXPECT_EQ(voidPtrType()->base, voidType());
  EXPECT_EQ(intPtrType()->base, intType());
  EXPECT_EQ(uintPtrType()->base, uintType());
  const Type *cc = charConstPtrType();
  EXPECT_EQ(cc->kind, Type::TPtr);
  EXPECT_EQ(cc->base->ikind, IKind::IChar);
  EXPECT_TRUE(hasAttribute("const", cc->base->attrs));
  EXPECT_EQ(typeOfSizeOf(), uintType());
  EXPECT_EQ(stringLiteralType(), charConstPtrType());
  // The setting is global and read at each call, so the result switches at once. It is restored
  // below because the type expected of a string literal elsewhere is the const one.
  stringLiteralIsConst = false;
  EXPECT_EQ(stringLiteralType(), charPtrType());
  stringLiteralIsConst = true;
}

TEST(UnrollType, FollowsTypedefsAndKeepsOnlyTheUnderlyingAttributes) {
  Model m;
  const Type *cint = mkIntType(m.a, IKind::IInt, m.attrs({"const"}));
  Typeinfo *t1 = m.typedefOf("T1", cint);
  // Builds the chain T2 to T1 to const int, with volatile on the use of T1 and restrict on the use
  // of T2. Unrolling returns cint itself, so neither of the two outer attributes is carried over.
  Typeinfo *t2 = m.typedefOf("T2", mkNamedType(m.a, t1, m.attrs({"volatile"})));
  const Type *use = mkNamedType(m.a, t2, m.attrs({"restrict"}));
  EXPECT_EQ(unrollType(use), cint);
  EXPECT_EQ(unrollType(intType()), intType());
  // Deep unrolling goes inside pointers, arrays and functions, not structs.
  const Type *f = mkFunType(m.a, m.ptr(use), std::vector<Param>{{"p", m.arr(use, 3), {}}}, false);
  // The typedef sits below a pointer in the return type and below an array in the parameter, so
  // both paths have to be rebuilt. The parameter's name must survive that. A type with nothing to
  // unroll, as in the last check, comes back as the same object.
  const Type *deep = unrollTypeDeep(m.a, f);
  EXPECT_EQ(deep->base->base, cint);
  EXPECT_EQ((*deep->params)[0].type->base, cint);
  EXPECT_EQ((*deep->params)[0].name, "p");
  EXPECT_EQ(unrollTypeDeep(m.a, intPtrType()), intPtrType());
}

TEST(TypeOf, EveryExpressionKind) {
  Model m;
  Compinfo *ci = m.comp("s");
  Fieldinfo *fa = m.field(ci, "a", m.arr(charType(), 4));
  const Type *st = mkCompType(m.a, ci);
  Varinfo *s = m.var("s", st);
  Varinfo *x = m.var("x", intType());
  Varinfo *p = m.var("p", m.ptr(st));
  Varinfo *arr = m.var("arr", m.arr(doubleType(), 3));

  // Filled in by hand to choose the integer kind; typeOf must answer from ikind and not assume
  // int.
  Constant c;
  c.kind = Constant::CInt64;
  c.ikind = IKind::IULongLong;
  EXPECT_EQ(typeOf(mkConst(m.a, c)), intTypeOfKind(IKind::IULongLong));
  // A character constant has type int, as in C, not char.
  EXPECT_EQ(typeOf(mkChr(m.a, 'a')), intType());
  EXPECT_EQ(typeOf(mkString(m.a, "hi")), charConstPtrType());
  EXPECT_EQ(typeOf(mkReal(m.a, 1.5, FKind::FFloat, "1.5f")), floatTypeOfKind(FKind::FFloat));
  EXPECT_EQ(typeOf(m.v(x)), intType());
  EXPECT_EQ(typeOf(mkSizeOf(m.a, st)), uintType());
  EXPECT_EQ(typeOf(mkSizeOfE(m.a, m.v(x))), uintType());
  EXPECT_EQ(typeOf(mkSizeOfStr(m.a, "abc")), uintType());
  EXPECT_EQ(typeOf(mkAlignOf(m.a, st)), uintType());
  EXPECT_EQ(typeOf(mkAlignOfE(m.a, m.v(x))), uintType());
  // Unary and binary operators carry their result type, and typeOf returns it unchanged: negating
  // an int yields long here because long was given.
  EXPECT_EQ(typeOf(mkUnOp(m.a, UnOp::Neg, m.v(x), longType())), longType());
  EXPECT_EQ(typeOf(m.bin(BinOp::PlusA, m.v(x), m.i(1), ulongType())), ulongType());
  EXPECT_EQ(typeOf(mkCast(m.a, charType(), m.v(x))), charType());
  const Type *addr = typeOf(mkAddrOf(m.a, var(m.a, x)));
  EXPECT_EQ(addr->kind, Type::TPtr);
  EXPECT_EQ(addr->base, intType());
  EXPECT_TRUE(addr->attrs.empty());
  // StartOf turns an array into a pointer to its element, so the result points to double, while
  // AddrOf above points to the whole type of the lvalue.
  const Type *start = typeOf(mkStartOf(m.a, var(m.a, arr)));
  EXPECT_EQ(start->kind, Type::TPtr);
  EXPECT_EQ(start->base, doubleType());
  // Offsets: a field, then an index into it; memory through a pointer.
  const Lval *sa = mkLval(m.a, Lval::Var, s, nullptr, mkField(m.a, fa, mkIndex(m.a, m.i(2))));
  EXPECT_EQ(typeOfLval(sa), charType());
  const Lval *pa = mkLval(m.a, Lval::Mem, nullptr, m.v(p), mkField(m.a, fa));
  EXPECT_EQ(typeOfLval(pa), fa->ftype);
  // No offset: the declared type, not unrolled.
  const Type *named = mkNamedType(m.a, m.typedefOf("T", intType()));
  EXPECT_EQ(typeOffset(named, noOffset()), named);
}

TEST(TypeOf, AttributesOfTheBaseDoNotReachTheElement) {
  Model m;
  const Type *carr = mkArrayType(m.a, intType(), m.i(3), m.attrs({"const"}));
  // The const belongs to the array type only. The element comes back as the shared plain int,
  // without the attribute.
  EXPECT_EQ(typeOffset(carr, mkIndex(m.a, m.i(0))), intType());
}

TEST(TypeOf, BugsOnMisshapenLvalues) {
  Model m;
  Varinfo *x = m.var("x", intType());
  // Of the three messages below, only the one about Mem shows this location; the other two are
  // expected without any.
  currentLoc = Model::at(7);
  // EXPECT_THROW sits inside the lambda so that the exception is caught there and stderrOf can
  // finish and return the captured text.
  EXPECT_EQ(stderrOf([&] {
              EXPECT_THROW(typeOf(mkStartOf(m.a, var(m.a, x))), Errormsg::Error);
            }),
            "\nBug: typeOf: StartOf on a non-array\n");
  EXPECT_EQ(stderrOf([&] {
              EXPECT_THROW(typeOfLval(mkLval(m.a, Lval::Mem, nullptr, m.v(x), noOffset())),
                           Errormsg::Error);
            }),
            "\nt.c:7: Bug: typeOfLval: Mem on a non-pointer\n");
  EXPECT_EQ(stderrOf([&] {
              EXPECT_THROW(typeOffset(intType(), mkIndex(m.a, m.i(0))), Errormsg::Error);
            }),
            "\nBug: typeOffset: Index on a non-array\n");
  currentLoc = locUnknown;
  // Raising these bugs touches global error state, so the flag is cleared along with the location
  // to keep later tests unaffected.
  Errormsg::hadErrors = false;
}

TEST(ExistsType, StopsOnYesSkipsOnNoAndEntersEachStructOnce) {
  Model m;
  Compinfo *list = m.comp("list");
  // The struct contains a pointer to itself, so a search that did not remember the structs already
  // entered would never end.
  m.field(list, "next", m.ptr(mkCompType(m.a, list)));
  m.field(list, "d", doubleType());
  const Type *lt = mkCompType(m.a, list);
  auto isDouble = [](const Type *t) {
    return t->kind == Type::TFloat ? ExistsAction::Yes : ExistsAction::Maybe;
  };
  // The double lies behind the recursive field, so the search has to return from the cycle and go
  // on with the next field to find it.
  EXPECT_TRUE(existsType(isDouble, lt));
  int visits = 0;
  auto count = [&](const Type *) {
    ++visits;
    return ExistsAction::Maybe;
  };
  EXPECT_FALSE(existsType(count, lt));
  // The second meeting with list still calls the callback, which counts it, but its fields are not
  // entered again.
  EXPECT_EQ(visits, 4); // list, list*, list (seen: no), double
  auto noPtr = [](const Type *t) {
    if (t->kind == Type::TPtr)
      return ExistsAction::No;
    return t->kind == Type::TComp && t->compinfo->cname == "list" ? ExistsAction::Maybe
                                                                 : ExistsAction::Maybe;
  };
  // Answering No at the pointer keeps the search from going on to the double beneath it.
  EXPECT_FALSE(existsType(noPtr, m.ptr(doubleType())));
  const Type *fn = mkFunType(m.a, voidType(), std::vector<Param>{{"", doubleType(), {}}}, false);
  // The return type is void, so the match can only come from the parameter.
  EXPECT_TRUE(existsType(isDouble, fn));
  EXPECT_TRUE(existsType(isDouble, mkNamedType(m.a, m.typedefOf("D", doubleType()))));
}

TEST(Predicates, ClassifyThroughTypedefs) {
  Model m;
  // The typedef names a pointer, and the predicates must judge that pointer, not the name.
  const Type *named = mkNamedType(m.a, m.typedefOf("P", intPtrType()));
  EXPECT_TRUE(isPointerType(named));
  EXPECT_FALSE(isArrayType(named));
  EXPECT_TRUE(isArrayType(m.arr(intType(), 2)));
  EXPECT_TRUE(isFunctionType(mkFunType(m.a, intType(), std::nullopt, false)));
  Enuminfo ei;
  EXPECT_TRUE(isIntegralType(mkEnumType(m.a, &ei)));
  EXPECT_TRUE(isArithmeticType(doubleType()));
  EXPECT_FALSE(isIntegralType(doubleType()));
  // Plain char counts as signed in this model, and bool as unsigned.
  EXPECT_TRUE(isSignedKind(IKind::IChar));
  EXPECT_FALSE(isSignedKind(IKind::IBool));
  EXPECT_FALSE(isSignedKind(IKind::IULong));
  EXPECT_TRUE(isVoidPtrType(voidPtrType()));
}

TEST(TypeSigEqual, FollowsCilTypeIdentity) {
  Model m;
  const Type *sizeT = mkNamedType(m.a, m.typedefOf("size_t", uintType()));
  // Typedef names do not matter for equality, only what they stand for.
  EXPECT_TRUE(typeSigEqual(sizeT, uintType()));
  EXPECT_FALSE(typeSigEqual(intType(), mkIntType(m.a, IKind::IInt, m.attrs({"const"}))));
  // A typedef use's attributes count.
  const Type *constSize = mkNamedType(m.a, sizeT->typeinfo, m.attrs({"const"}));
  EXPECT_TRUE(typeSigEqual(constSize, mkIntType(m.a, IKind::IUInt, m.attrs({"const"}))));
  // Functions: parameter names ignored; vararg and prototype-ness count.
  auto fn = [&](const char *pname, bool va) {
    return mkFunType(m.a, intType(), std::vector<Param>{{pname, sizeT, {}}}, va);
  };
  EXPECT_TRUE(typeSigEqual(fn("a", false), fn("b", false)));
  EXPECT_FALSE(typeSigEqual(fn("a", false), fn("a", true)));
  // A function without a parameter list, given as nullopt, differs from one with a list even when
  // the return types agree.
  EXPECT_FALSE(typeSigEqual(fn("a", false), mkFunType(m.a, intType(), std::nullopt, false)));
  // Arrays: lengths structurally.
  EXPECT_TRUE(typeSigEqual(m.arr(intType(), 3), m.arr(intType(), 3)));
  EXPECT_FALSE(typeSigEqual(m.arr(intType(), 3), m.arr(intType(), 4)));
  EXPECT_FALSE(typeSigEqual(m.arr(intType(), 3), mkArrayType(m.a, intType(), nullptr)));
  // Structs by kind and name; the tag's attributes count.
  Compinfo *s1 = m.comp("s"), *s2 = m.comp("s"), *u = m.comp("s", false);
  EXPECT_TRUE(typeSigEqual(mkCompType(m.a, s1), mkCompType(m.a, s2)));
  EXPECT_FALSE(typeSigEqual(mkCompType(m.a, s1), mkCompType(m.a, u)));
  // Changing only the tag's attributes after the equal comparison above makes the same pair
  // differ.
  s2->cattr = m.attrs({"packed"});
  EXPECT_FALSE(typeSigEqual(mkCompType(m.a, s1), mkCompType(m.a, s2)));
  EXPECT_TRUE(typeSigEqual(m.ptr(sizeT), uintPtrType()));
  EXPECT_FALSE(typeSigEqual(intPtrType(), uintPtrType()));
}

TEST(Attributes, StaySortedAndUnique) {
  Arena a;
  Attributes list;
  // Six additions leave four entries: the second const and the second aligned(8) are duplicates.
  // Entries are sorted by name, and those with equal names stay in order of insertion, so
  // aligned(4) follows aligned(8).
  addAttribute(list, mkAttr("volatile"));
  addAttribute(list, mkAttr("const"));
  addAttribute(list, mkAttr("aligned", {mkAInt(a, 8)}));
  addAttribute(list, mkAttr("const"));
  addAttribute(list, mkAttr("aligned", {mkAInt(a, 4)}));
  addAttribute(list, mkAttr("aligned", {mkAInt(a, 8)}));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "aligned");
  EXPECT_EQ(list[0].params[0]->intValue, 8);
  EXPECT_EQ(list[1].params[0]->intValue, 4); // same name, different argument: after
  EXPECT_EQ(list[2].name, "const");
  EXPECT_EQ(list[3].name, "volatile");
  EXPECT_TRUE(hasAttribute("const", list));
  EXPECT_FALSE(hasAttribute("restrict", list));
  // Dropping goes by name alone and removes both aligned entries whatever their arguments, leaving
  // const and volatile.
  Attributes dropped = dropAttribute("aligned", list);
  EXPECT_EQ(dropped.size(), 2u);
  // The const is already present, so only restrict is new, and it is sorted in between const and
  // volatile.
  Attributes both = addAttributes({mkAttr("restrict"), mkAttr("const")}, dropped);
  ASSERT_EQ(both.size(), 3u);
  EXPECT_EQ(both[1].name, "restrict");
  // intType() is shared, so the const has to go on a separate type object; otherwise every other
  // use of int would become const. With nothing to add, the last check expects the shared object
  // itself back.
  const Type *t = typeAddAttributes(a, {mkAttr("const")}, intType());
  EXPECT_TRUE(hasAttribute("const", typeAttrs(t)));
  EXPECT_EQ(typeRemoveAttributes(a, {"const"}, t)->attrs.size(), 0u);
  EXPECT_EQ(typeAddAttributes(a, {}, intType()), intType());
}

} // namespace
