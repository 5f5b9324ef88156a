/*
 * Walks the globals of a file in order and reports where the program tree breaks its own rules:
 * objects that should be shared but are copies, names used before their definition, types in the
 * wrong place, and expressions whose types disagree. One Checker serves the whole file, and its
 * tables remember the first object seen under each name or id, so later sightings are compared
 * with it by address. Checking an expression also yields its type, which the caller compares with
 * what the surrounding construct needs. An ordinary problem is reported and the walk goes on; a
 * fatal one leaves by exception and ends the check of the current global. Tags that were used but
 * not declared can be told only at the end, in finish.
 */
#include "passes/check.h"

#include "cil/builtins.h"
#include "cil/cil.h"
#include "cil/vectors.h"
#include "printer/printer.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Check {

using namespace cil;

namespace {

// A field of this name counts as unnamed: it may occur several times in one struct, and struct
// initialisers skip it.
constexpr std::string_view missingFieldName = "___missing_field_name";

// The compiler's own functions: those of the table, and the families the
// front end declares as it meets them.
bool isCompilerBuiltin(const std::string &name) {
  // A match waives two things: the need for a declaration in variableUse, and the matching of
  // arguments and result in call.
  return gccBuiltins().count(name) || name.starts_with("__builtin_") ||
         name.starts_with("__atomic_") || name.starts_with("__sync_");
}

// Where a type appears; some types are allowed only in some places.
enum class TypeContext {
  CTStruct,
  CTUnion,
  CTFArg,
  CTFRes,
  CTArray,
  CTPtr,
  CTExp,
  CTSizeof,
  CTDecl
};

const char *contextName(TypeContext c) {
  switch (c) {
  case TypeContext::CTStruct:
    return "CTStruct";
  case TypeContext::CTUnion:
    return "CTUnion";
  case TypeContext::CTFArg:
    return "CTFArg";
  case TypeContext::CTFRes:
    return "CTFRes";
  case TypeContext::CTArray:
    return "CTArray";
  case TypeContext::CTPtr:
    return "CTPtr";
  case TypeContext::CTExp:
    return "CTExp";
  case TypeContext::CTSizeof:
    return "CTSizeof";
  case TypeContext::CTDecl:
    break;
  }
  return "CTDecl";
}

// Compares position by position, so the same attributes in another order count as different.
bool sameAttributes(const Attributes &a, const Attributes &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].name != b[k].name || a[k].params != b[k].params) return false;
  return true;
}

// The keyword is part of the key in compByName_, so a struct and a union of one name do not
// collide there.
std::string compName(const Compinfo *c) {
  return (c->cstruct ? "struct " : "union ") + c->cname;
}

class Checker {
public:
  // One call of problem or problemNoLoc clears it for the rest of the file.
  bool ok = true;

  void global(Global *g) {
    // What an aborted check of the previous global left behind.
    context_.clear();
    // A function check that was cut short leaves this set, and the names of the next global would
    // then land in the local tables.
    inFunction_ = false;
    currentLoc = g->loc;
    switch (g->kind) {
    case Global::GType:
      typedefDefinition(g->typeinfo);
      break;
    case Global::GCompTag:
      compSighting(g->compinfo, true);
      comps_[g->compinfo].declared = true;
      break;
    case Global::GCompTagDecl:
      compSighting(g->compinfo, false);
      comps_[g->compinfo].declared = true;
      break;
    case Global::GEnumTag:
      enumDefinition(g->enuminfo);
      break;
    case Global::GEnumTagDecl:
      enumSighting(g->enuminfo);
      enums_[g->enuminfo].declared = true;
      break;
    case Global::GVarDecl:
      globalVariable(g->varinfo);
      break;
    case Global::GVar:
      globalVariable(g->varinfo);
      if (isFunctionType(g->varinfo->vtype))
        bug("Variable definition of function type for " + g->varinfo->vname);
      if (g->init) init(g->varinfo->vtype, g->init);
      break;
    case Global::GFun:
      function(g->fundec);
      break;
    case Global::GAsm:
    case Global::GPragma:
    case Global::GText:
      break;
    }
  }

  // Structs, unions and enums that were used but never defined nor declared.
  void finish() {
    // Goes by the vector rather than the map, so reports come in the order of first sighting and
    // not in hash order.
    for (const Compinfo *c : compOrder_)
      if (!comps_[c].declared)
        problemNoLoc("Compinfo " + compName(c) + " is referenced but not defined");
    for (const Enuminfo *e : enumOrder_)
      if (!enums_[e].declared)
        problemNoLoc("Enuminfo " + e->ename + " is referenced but not defined");
  }

private:
  // Must live as long as the checker, since exp hands out plain pointers to types made here.
  Arena arena_; // types the checker computes (&lv, arrays decayed)

  // ---------------------------------------------------------- reporting
  // Expressions under check, outermost first; printed only with a report.
  std::vector<std::pair<bool, const Exp *>> context_;

  void problem(const std::string &msg) {
    ok = false;
    if (context_.empty()) {
      warn(msg);
      return;
    }
    // The stack is copied to Errormsg just for this report and popped by the same count
    // afterwards, so contexts pushed by others stay in place.
    for (const auto &[isConst, e] : context_)
      Errormsg::pushContext((isConst ? "checkConst: " : "checkExp: ") + d_exp(e));
    warnContext(msg);
    for (std::size_t k = 0; k < context_.size(); ++k)
      Errormsg::popContext();
  }

  void problemNoLoc(const std::string &msg) {
    ok = false;
    Errormsg::warn(msg);
  }

  // ---------------------------------------------------------- names and ids
  // One name space for variables, typedef names and enum items, per scope.
  std::unordered_map<std::string, const void *> globalNames_, localNames_;
  // Local tables are separate from the global ones, so a local may reuse the name of a global
  // without a report.
  std::unordered_map<int, const Varinfo *> globalIds_, localIds_;
  bool inFunction_ = false;

  // The owner's address tells a repeated declaration from a clash: the same Varinfo may come
  // again, while another object of that name is reported. The first owner stays in the table. The
  // pointer is untyped because variables, typedefs and enum items share the table.
  void defineName(const std::string &name, const void *owner) {
    if (name.empty()) bug("Name is empty");
    auto &names = inFunction_ ? localNames_ : globalNames_;
    auto [it, fresh] = names.emplace(name, owner);
    if (!fresh && it->second != owner) problem("Multiple definitions for " + name);
  }

  void defineVariable(const Varinfo *v) {
    defineName(v->vname, v);
    auto &ids = inFunction_ ? localIds_ : globalIds_;
    auto [it, fresh] = ids.emplace(v->vid, v);
    if (!fresh && it->second != v)
      problem("Id " + std::to_string(v->vid) + " is already defined (" + v->vname + ")");
    attributes(v->vattr);
    type(v->vtype, TypeContext::CTDecl);
  }

  void variableUse(const Varinfo *v) {
    const Varinfo *known = nullptr;
    // The lookup goes by id, locals first, and the address is compared afterwards. An id that
    // leads to another Varinfo means that the use holds a copy instead of the declared object.
    if (auto it = localIds_.find(v->vid); it != localIds_.end())
      known = it->second;
    else if (auto git = globalIds_.find(v->vid); git != globalIds_.end())
      known = git->second;
    if (!known) {
      // The compiler's built-ins are known without a declaration.
      if (!isCompilerBuiltin(v->vname))
        problem("Unknown id (" + std::to_string(v->vid) + ") for " + v->vname);
    } else if (known != v)
      problem("varinfos for " + v->vname + " not shared");
  }

  void globalVariable(const Varinfo *v) {
    if (!v->vglob) problem("Non-global variable " + v->vname + " declared at top level");
    if (v->vstorage == Storage::Register) problem("Global " + v->vname + " has register storage");
    defineVariable(v);
  }

  // ---------------------------------------------------------- attributes
  void attributes(const Attributes &attrs) {
    // Comparing neighbours is enough to prove the order. Equal names may follow each other, empty
    // and one-element lists pass, and the first break in the order ends the check.
    for (std::size_t k = 1; k < attrs.size(); ++k)
      if (attrs[k - 1].name > attrs[k].name) {
        problem("Attributes not sorted");
        return;
      }
  }

  // ---------------------------------------------------------- types
  std::unordered_map<std::string, const Typeinfo *> typedefs_;
  // An entry whose flag is still false stands for a tag that has been used but not yet declared;
  // finish looks for those. Enums use the same record.
  struct CompState {
    bool declared = false;
  };
  std::unordered_map<const Compinfo *, CompState> comps_;
  std::vector<const Compinfo *> compOrder_;
  std::unordered_map<std::string, const Compinfo *> compByName_;
  // Kept apart from comps_, where a mere use also makes an entry: a definition after a use is
  // fine, a second definition is not.
  std::unordered_set<const Compinfo *> compDefined_;
  std::unordered_map<const Enuminfo *, CompState> enums_;
  std::vector<const Enuminfo *> enumOrder_;
  std::unordered_map<std::string, const Enuminfo *> enumByName_;

  void typedefDefinition(const Typeinfo *ti) {
    // Stricter than for variables: even the same Typeinfo must not be defined twice.
    if (!typedefs_.emplace(ti->tname, ti).second) {
      problem("Multiple definition of type " + ti->tname);
      return;
    }
    defineName(ti->tname, ti);
    type(ti->ttype, TypeContext::CTDecl);
  }

  // The first sighting of a struct checks its fields, if it is the
  // definition.
  void compSighting(const Compinfo *c, bool isDefinition) {
    auto [it, fresh] = compByName_.emplace(compName(c), c);
    if (!fresh && it->second != c) problem("compinfo for " + compName(c) + " not shared");
    if (isDefinition && !compDefined_.insert(c).second)
      problem("Multiple definition of " + compName(c));
    if (comps_.count(c)) return;
    // The entry is made before the fields are walked. A struct with a pointer to itself then finds
    // itself known, and the recursion between fields, type and compSighting ends.
    comps_[c];
    compOrder_.push_back(c);
    if (isDefinition) fields(c);
  }

  void fields(const Compinfo *c) {
    attributes(c->cattr);
    std::unordered_set<std::string_view> names;
    for (const Fieldinfo *f : c->cfields) {
      // lval relies on this pointer to decide whether a field belongs to the struct it is applied
      // to.
      if (f->fcomp != c)
        problem("Self pointer not set in field " + f->fname + " of " + compName(c));
      // The insertion comes last in the condition, so unnamed fields never enter the set and
      // cannot clash with one another.
      if (!f->fname.empty() && f->fname != missingFieldName && !names.insert(f->fname).second)
        problem("Duplicate name " + f->fname + " in " + compName(c));
      if (f->fbitfield) {
        // Fatal, because the width test below needs the size of an integer type.
        if (!isIntegralType(f->ftype)) error("Bitfield on a non integer type");
        int width = *f->fbitfield;
        // Both ends are allowed: with a 32-bit type, widths 0 to 32 pass and 33 is reported.
        if (width < 0 || width > bitsSizeOf(f->ftype))
          problem("Wrong width (" + std::to_string(width) + ") in bitfield");
      } else if (f->fname.empty()) {
        problem("Missing field name in " + compName(c));
      }
      attributes(f->fattr);
      type(f->ftype, c->cstruct ? TypeContext::CTStruct : TypeContext::CTUnion);
    }
  }

  void enumSighting(const Enuminfo *e) {
    auto [it, fresh] = enumByName_.emplace(e->ename, e);
    if (!fresh && it->second != e) problem("enuminfo for " + e->ename + " not shared");
    if (enums_.count(e)) return;
    enums_[e];
    enumOrder_.push_back(e);
  }

  void enumDefinition(const Enuminfo *e) {
    enumSighting(e);
    if (enums_[e].declared) problem("Multiple definition of enum " + e->ename);
    enums_[e].declared = true;
    attributes(e->eattr);
    for (const EnumItem &item : e->eitems) {
      // The owner is the item's address inside eitems, so two items of one name have different
      // owners and are reported, as is an item named like a global variable or typedef.
      defineName(item.name, &item);
      if (item.value) exp(true, item.value);
    }
  }

  void wrongContext(const Type *t, TypeContext ctx) {
    problem("Type (" + d_type(t) +
            ") used in wrong context. Expected context: " + contextName(ctx));
  }

  // Checks t for the place given by ctx, then its parts, each with the context of its own
  // position. Thus void is fine under a pointer but reported as a parameter.
  void type(const Type *t, TypeContext ctx) {
    attributes(t->attrs);
    switch (t->kind) {
    case Type::TVoid:
      // CTDecl is in the list so that a typedef of void passes.
      if (ctx != TypeContext::CTPtr && ctx != TypeContext::CTFRes && ctx != TypeContext::CTDecl)
        wrongContext(t, ctx);
      break;
    case Type::TInt:
    case Type::TFloat:
    case Type::TBuiltin_va_list:
      break;
    case Type::TPtr:
      type(t->base, TypeContext::CTPtr);
      break;
    case Type::TArray:
      // What remains are parameters, function results and expression types, where an array is
      // reported; a parameter is expected to be a pointer by now.
      if (ctx != TypeContext::CTStruct && ctx != TypeContext::CTUnion &&
          ctx != TypeContext::CTSizeof && ctx != TypeContext::CTDecl &&
          ctx != TypeContext::CTArray && ctx != TypeContext::CTPtr)
        wrongContext(t, ctx);
      if (t->length) {
        // The length is checked as a constant, and its type must unroll to int or unsigned int. A
        // length of type unsigned long therefore ends the check of this global.
        const Type *lt = unrollType(exp(true, t->length));
        if (lt->kind != Type::TInt || (lt->ikind != IKind::IInt && lt->ikind != IKind::IUInt))
          bug("Type of array length is not integer");
      }
      // The element gets CTArray, which the test above admits, so an array of arrays passes at
      // each level.
      type(t->base, TypeContext::CTArray);
      break;
    case Type::TFun:
      type(t->base, TypeContext::CTFRes);
      if (t->params)
        for (const Param &p : *t->params) {
          attributes(p.attrs);
          type(p.type, TypeContext::CTFArg);
        }
      break;
    case Type::TNamed: {
      // The walk does not go on into the typedef's target, which was checked where the typedef was
      // defined. Definitions must therefore come before uses in the file.
      auto it = typedefs_.find(t->typeinfo->tname);
      if (it == typedefs_.end())
        problem("Use of type " + t->typeinfo->tname + " before its definition");
      else if (it->second != t->typeinfo)
        problem("typeinfo for " + t->typeinfo->tname + " not shared");
      break;
    }
    case Type::TComp:
      // A use neither counts as a definition nor marks the struct as declared. If no tag global
      // for it turns up, finish reports it.
      compSighting(t->compinfo, false);
      if (ctx == TypeContext::CTExp) wrongContext(t, ctx);
      break;
    case Type::TEnum:
      enumSighting(t->enuminfo);
      break;
    }
  }

  // Qualifiers do not tell types apart here: C converts `char *` to
  // `char const *` without a cast, and the front end adds none.
  static bool sameUpToQualifiers(const Type *a, const Type *b) {
    for (;;) {
      // Whole signatures are tried first. If they differ, pointers are peeled off both sides in
      // step: char ** against char const ** goes down two levels, finds two integer types of the
      // same kind and matches.
      if (typeSigEqual(a, b)) return true;
      const Type *x = unrollType(a), *y = unrollType(b);
      if (x->kind != y->kind) return false;
      switch (x->kind) {
      case Type::TPtr:
        a = x->base;
        b = y->base;
        continue;
      case Type::TVoid:
      case Type::TBuiltin_va_list:
        return true;
      case Type::TInt:
        return x->ikind == y->ikind;
      case Type::TFloat:
        return x->fkind == y->fkind;
      case Type::TComp:
        // Two objects also match when both are structs or both are unions and the names agree.
        return x->compinfo == y->compinfo || (x->compinfo->cstruct == y->compinfo->cstruct &&
                                              x->compinfo->cname == y->compinfo->cname);
      case Type::TEnum:
        return x->enuminfo == y->enuminfo || x->enuminfo->ename == y->enuminfo->ename;
      // Arrays and functions match by signature alone; their parts are not compared with
      // qualifiers ignored.
      default:
        return false;
      }
    }
  }

  // An operand narrower than int is promoted to int without a cast, as in C.
  static bool promotes(const Type *operand, const Type *result) {
    // The result must be exactly int. A char or unsigned short operand under int passes, a short
    // under long does not, since C promotes to int and the step to long needs a cast in the tree.
    const Type *u = unrollType(operand), *r = unrollType(result);
    return u->kind == Type::TInt && r->kind == Type::TInt && r->ikind == IKind::IInt &&
           bytesSizeOfInt(u->ikind) < bytesSizeOfInt(r->ikind);
  }
  // A real operand of a complex operation keeps its type, that of the real part.
  static bool realPartOf(const Type *operand, const Type *complex) {
    // A double operand goes with a double complex result; a float operand does not.
    const Type *u = unrollType(operand), *c = unrollType(complex);
    return u->kind == Type::TFloat && c->kind == Type::TFloat && isComplexKind(c->fkind) &&
           realKindOf(c->fkind) == u->fkind;
  }
  // The order of arguments matters: char into int is accepted, while int into char falls to
  // typeMatch and is reported.
  void promotedMatch(const Type *operand, const Type *result) {
    if (!promotes(operand, result) && !realPartOf(operand, result)) typeMatch(operand, result);
  }

  // int and enums are interchangeable; otherwise signatures must agree.
  void typeMatch(const Type *a, const Type *b) {
    if (sameUpToQualifiers(a, b)) return;
    const Type *ua = unrollType(a);
    const Type *ub = unrollType(b);
    auto isInt = [](const Type *t) { return t->kind == Type::TInt && t->ikind == IKind::IInt; };
    // Two different enums also pass, but an enum against unsigned int is reported.
    if ((ua->kind == Type::TEnum && isInt(ub)) || (ub->kind == Type::TEnum && isInt(ua)) ||
        (ua->kind == Type::TEnum && ub->kind == Type::TEnum))
      return;
    problem("Type mismatch:\n    " + d_type(a) + "\nand " + d_type(b) + "\n");
  }

  void integral(const Type *t) {
    if (!isIntegralType(t)) problem("Non-integral type");
  }
  void arithmetic(const Type *t) {
    if (!isArithmeticType(t)) problem("Non-arithmetic type");
  }
  void pointer(const Type *t) {
    if (!isPointerType(t)) problem("Non-pointer type");
  }
  void boolean(const Type *t) {
    if (!isArithmeticType(t) && !isPointerType(t)) problem("Non-boolean type");
  }

  // ---------------------------------------------------------- expressions
  const Type *constantType(const Constant &c) {
    switch (c.kind) {
    case Constant::CInt64:
      return mkIntType(arena_, c.ikind);
    case Constant::CChr:
      // A character constant has type char here, not int as in C, so next to an int it relies on
      // promotes.
      return charType();
    case Constant::CStr:
      return charPtrType();
    case Constant::CReal:
      break;
    }
    return mkFloatType(arena_, c.fkind);
  }

  // Starts from the type of the variable or of the memory pointed to and lets each offset step
  // replace it. For s.f[2] the type goes from the struct to the array type of f, then to its
  // element type, which is returned.
  const Type *lval(bool isConst, const Lval *lv) {
    const Type *t;
    if (lv->host == Lval::Var) {
      variableUse(lv->var);
      t = lv->var->vtype;
    } else {
      if (isConst) problem("Memory operation in constant");
      const Type *at = unrollType(exp(isConst, lv->mem));
      if (at->kind != Type::TPtr) bug("Mem on a non-pointer");
      t = at->base;
    }
    for (const Offset *off = lv->offset; off->kind != Offset::NoOffset; off = off->next) {
      const Type *ut = unrollType(t);
      if (off->kind == Offset::Field) {
        // Fields are matched by the address of their struct, not by name. After a report the
        // field's own type is still used, so the remaining offsets can be checked.
        if (ut->kind != Type::TComp || ut->compinfo != off->field->fcomp)
          problem("Field " + off->field->fname + " not part of " +
                  (ut->kind == Type::TComp ? compName(ut->compinfo) : d_type(t)));
        t = off->field->ftype;
      } else {
        const Type *elem = indexedType(ut);
        if (!elem) bug("Index on a non-array");
        integral(exp(isConst, off->index)); // any integer indexes, as in C
        t = elem;
      }
    }
    return t;
  }

  const Type *exp(bool isConst, const Exp *e) {
    // This is the way into expType for nested expressions too, so the stack mirrors the nesting.
    // An exception skips the pop, and global clears the stack before the next check.
    context_.emplace_back(isConst, e);
    const Type *t = expType(isConst, e);
    context_.pop_back();
    return t;
  }

  void sizeofOperand(const Type *t) {
    const Type *u = unrollType(t);
    if (u->kind == Type::TVoid || u->kind == Type::TFun) problem("Invalid operand for sizeof");
  }

  const Type *expType(bool isConst, const Exp *e) {
    switch (e->kind) {
    case Exp::Const:
      return constantType(e->constant);
    case Exp::Lval:
      // Reading a variable is not constant, but its address is: AddrOf and StartOf call lval
      // directly and so do not pass this test.
      if (isConst) problem("Lval in constant");
      return lval(isConst, e->lval);
    case Exp::SizeOf:
    case Exp::AlignOf:
      type(e->type, TypeContext::CTSizeof);
      sizeofOperand(e->type);
      return typeOfSizeOf();
    case Exp::SizeOfE:
    case Exp::AlignOfE:
      // The operand is not evaluated, just its type is wanted. It is therefore checked as
      // non-constant even inside a constant, and sizeof of a variable may stand in an array
      // length.
      sizeofOperand(exp(false, e->e1));
      return typeOfSizeOf();
    case Exp::SizeOfStr:
      return typeOfSizeOf();
    case Exp::UnOp:
      return unop(isConst, e);
    case Exp::BinOp:
      return binop(isConst, e);
    case Exp::CastE: {
      type(e->type, TypeContext::CTExp);
      const Type *from = exp(isConst, e->e1);
      // Both sides are unrolled here because type stops at a typedef; a cast to a typedef'd struct
      // is caught by this loop.
      for (const Type *t : {unrollType(e->type), unrollType(from)})
        if (t->kind == Type::TArray || t->kind == Type::TFun || t->kind == Type::TComp ||
            t->kind == Type::TVoid)
          bug("Cast of a non-scalar type");
      return e->type;
    }
    case Exp::AddrOf: {
      const Type *t = lval(isConst, e->lval);
      // &e of an enum-typed lvalue counts as int *.
      if (unrollType(t)->kind == Type::TEnum) t = intType();
      return mkPtrType(arena_, t);
    }
    case Exp::StartOf: {
      const Type *t = unrollType(lval(isConst, e->lval));
      if (t->kind != Type::TArray) bug("StartOf on a non-array");
      // For int a[3] this gives int *, whereas AddrOf of the same lvalue gives a pointer to the
      // whole array.
      return mkPtrType(arena_, t->base);
    }
    }
    return voidType();
  }

  const Type *unop(bool isConst, const Exp *e) {
    const Type *te = exp(isConst, e->e1);
    type(e->type, TypeContext::CTExp);
    switch (e->unop) {
    case UnOp::Neg:
      arithmetic(e->type);
      // Without promotedMatch, so a char operand under an int result needs a cast in the tree,
      // unlike an operand of PlusA.
      typeMatch(te, e->type);
      break;
    case UnOp::BNot:
      // `~` of a complex value is its conjugate.
      if (!isComplexType(e->type)) integral(e->type);
      typeMatch(te, e->type);
      break;
    case UnOp::LNot:
      boolean(te);
      integral(e->type);
      break;
    case UnOp::Real:
    case UnOp::Imag:
      arithmetic(te);
      arithmetic(e->type);
      break;
    }
    // The type recorded in the node is returned, not the operand's, so the enclosing expression is
    // checked against what the tree claims.
    return e->type;
  }

  const Type *binop(bool isConst, const Exp *e) {
    const Type *t1 = exp(isConst, e->e1);
    const Type *t2 = exp(isConst, e->e2);
    const Type *tr = e->type;
    type(tr, TypeContext::CTExp);
    // One vector among the three is enough to leave the scalar rules below, so that a mixture is
    // judged by vectorOperands.
    if (isVectorType(t1) || isVectorType(t2) || isVectorType(tr)) {
      vectorOperands(t1, t2, tr);
      return tr;
    }
    switch (e->binop) {
    case BinOp::PlusA:
    case BinOp::MinusA:
    case BinOp::Mult:
    case BinOp::Div:
      // Pointer arithmetic has operators of its own further down, so a pointer result here is
      // reported.
      arithmetic(tr);
      promotedMatch(t1, tr);
      promotedMatch(t2, tr);
      break;
    case BinOp::Mod:
    case BinOp::BAnd:
    case BinOp::BOr:
    case BinOp::BXor:
      integral(tr);
      typeMatch(t1, tr);
      typeMatch(t2, tr);
      break;
    case BinOp::Shiftlt:
    case BinOp::Shiftrt:
      integral(tr);
      // The left operand alone decides the result type. The right one may be any integer type, so
      // a long shifted by an int passes.
      typeMatch(t1, tr);
      integral(t2);
      break;
    case BinOp::Lt:
    case BinOp::Gt:
    case BinOp::Le:
    case BinOp::Ge:
    case BinOp::Eq:
    case BinOp::Ne:
      // Pointers are not arithmetic, so to be compared they have to arrive cast to integers.
      arithmetic(t1);
      arithmetic(t2);
      // Tried in both directions, since here the operands are matched with each other and not with
      // the result: char against int passes whichever stands first.
      if (!promotes(t1, t2) && !promotes(t2, t1) && !realPartOf(t1, t2) && !realPartOf(t2, t1))
        typeMatch(t1, t2);
      integral(tr);
      break;
    case BinOp::LAnd:
    case BinOp::LOr:
      boolean(t1);
      boolean(t2);
      integral(tr);
      break;
    case BinOp::PlusPI:
    case BinOp::MinusPI:
    case BinOp::IndexPI:
      // The pointer must be the left operand, and the result has its type, qualifiers aside.
      pointer(t1);
      integral(t2);
      typeMatch(t1, tr);
      break;
    case BinOp::MinusPP:
      pointer(t1);
      // No separate pointer test is needed for the right operand, since it has to match the left
      // one.
      typeMatch(t1, t2);
      integral(tr);
      break;
    }
    return tr;
  }

  // Element by element: each operand is the vector or one element of it,
  // the result a vector (a comparison's of integers of the same width).
  void vectorOperands(const Type *t1, const Type *t2, const Type *tr) {
    // If neither operand is a vector, v ends up as t2 and the next test reports it.
    const Type *v = isVectorType(t1) ? t1 : t2;
    if (!isVectorType(v) || !isVectorType(tr)) {
      problem("Vector operation without a vector type");
      return;
    }
    for (const Type *t : {t1, t2})
      typeMatch(t, isVectorType(t) ? v : vectorElementType(v));
    // Size and length are compared but not the element type, so comparing two vectors of 4 floats
    // (16 bytes) may give a vector of 4 ints.
    if (vectorBytes(tr) != vectorBytes(v) || vectorLength(tr) != vectorLength(v))
      problem("Vector result of another size");
  }

  // ---------------------------------------------------------- initialisers
  void init(const Type *t, const Init *i) {
    if (i->kind == Init::SingleInit) {
      // The strict match is used: an int constant for a char variable must carry its cast in the
      // tree.
      typeMatch(exp(true, i->exp), t);
      return;
    }
    const Type *u = unrollType(t);
    if (u->kind == Type::TArray || isVectorType(u)) {
      const Type *elem = indexedType(u);
      long long expected = 0;
      for (const InitEntry &entry : i->entries) {
        auto index = entry.offset->kind == Offset::Index ? isInteger(entry.offset->index)
                                                         : std::optional<long long>{};
        // Entries must run 0, 1, 2 without gaps. With indexes 0 and 2, the second is reported as 2
        // when 1 was expected. An index that is not a constant fails as well and is printed as
        // written.
        if (!index || *index != expected)
          problem("Initializer for index " +
                  (index ? std::to_string(*index) : d_offset(entry.offset)) + " when " +
                  std::to_string(expected) + " was expected");
        init(elem, entry.init);
        ++expected;
      }
      // Trailing elements left out mean zero, so only too many are wrong.
      auto length = isVectorType(u) ? std::optional<long long>(vectorLength(u))
                    : u->length     ? isInteger(u->length)
                                    : std::optional<long long>{};
      // For length 3, two entries pass and four are reported. An absent or non-constant length
      // sets no limit.
      if (length && expected > *length) problem("Wrong number of initializers in array");
      return;
    }
    if (u->kind == Type::TComp && u->compinfo->cstruct) {
      // Unnamed fields take no initialiser, so entries are matched by position against the named
      // ones alone.
      std::vector<const Fieldinfo *> named;
      for (const Fieldinfo *f : u->compinfo->cfields)
        if (!f->fname.empty() && f->fname != missingFieldName) named.push_back(f);
      std::size_t k = 0;
      for (const InitEntry &entry : i->entries) {
        // Must precede the uses of named[k] below, which would otherwise run past the end.
        if (k == named.size()) {
          problem("Too many initializers for struct");
          return;
        }
        if (entry.offset->kind != Offset::Field || entry.offset->field != named[k])
          problem("Expected initializer for field " + named[k]->fname);
        init(named[k]->ftype, entry.init);
        ++k;
      }
      // Unlike an array, a struct needs an entry for each named field: with fields a and b and an
      // entry for a alone, k stops at 1 and this reports it.
      if (k < named.size()) problem("Too few initializers for struct");
      return;
    }
    if (u->kind == Type::TComp) {
      // The single entry may name any field, not just the first.
      if (i->entries.size() != 1 || i->entries[0].offset->kind != Offset::Field)
        problem("Union initializer must have exactly one field");
      else
        init(i->entries[0].offset->field->ftype, i->entries[0].init);
      return;
    }
    problem("Compound initializer for a type that is not an array, struct or union");
  }

  // ---------------------------------------------------------- functions
  const Fundec *fundec_ = nullptr;
  // Set by function before the body is walked; stmt reads it at each return.
  const Type *returnType_ = nullptr;
  std::unordered_set<std::string> labels_; // not cleared when a check aborts
  // Gives each statement visited its number in walking order. It serves three checks: a statement
  // found twice is shared, a goto target missing from it lies outside the body, and a range of
  // numbers tells what a switch contains.
  std::unordered_map<const Stmt *, int> stmtOrder_;
  // Collected during the walk and judged after it, because a target may come later than its goto.
  std::vector<const Stmt *> gotos_;

  void function(Fundec *f) {
    // Must run while inFunction_ is still false, so that the function's name and id enter the
    // global tables. An earlier declaration with the same Varinfo is no clash.
    globalVariable(f->svar);
    const Type *ft = unrollType(f->svar->vtype);
    if (ft->kind != Type::TFun)
      bug("Function " + f->svar->vname + " does not have a function type");
    const std::string &fn = f->svar->vname;
    std::size_t nparams = ft->params ? ft->params->size() : 0;
    for (std::size_t k = 0; k < f->sformals.size(); ++k) {
      const Varinfo *formal = f->sformals[k];
      // The bound is tested first, since there may be more formals than parameters. The type must
      // be the very same object, not just an equal one.
      bool shared = k < nparams && (*ft->params)[k].name == formal->vname &&
                    (*ft->params)[k].type == formal->vtype &&
                    sameAttributes((*ft->params)[k].attrs, formal->vattr);
      if (!shared) problem("Formal " + formal->vname + " not shared (type + locals) in " + fn);
    }
    if (nparams != f->sformals.size())
      problem("Number of formals of " + fn + " differs from its type");
    if (f->smaxid < 0) problem("smaxid < 0 for " + fn);

    fundec_ = f;
    returnType_ = ft->base;
    // From here on, defineVariable fills the local tables, which are emptied first so that names
    // and ids of the previous function cannot clash.
    inFunction_ = true;
    localNames_.clear();
    localIds_.clear();
    stmtOrder_.clear();
    gotos_.clear();
    for (const Varinfo *v : f->sformals)
      defineVariable(v);
    for (const Varinfo *v : f->slocals) {
      if (v->vglob) problem("Local " + v->vname + " is marked global");
      if (v->vstorage != Storage::NoStorage && v->vstorage != Storage::Register)
        problem("Local " + v->vname + " has storage other than register");
      defineVariable(v);
    }
    block(f->sbody);
    for (const Stmt *g : gotos_) {
      // The walk has moved past the goto, so its location is set again for the reports below.
      currentLoc = g->loc;
      const Stmt *target = g->target;
      bool labelled = false;
      // A case or default label does not make a statement a goto target; a named one is needed.
      for (const Label &l : target->labels)
        labelled |= l.kind == Label::Named;
      if (!labelled)
        problem("Goto to block without a label");
      else if (!stmtOrder_.count(target))
        problem("Target of \"goto " + target->labels.front().name +
                "\" statement does not appear in function body");
    }
    inFunction_ = false;
    labels_.clear();
  }

  void block(const Block *b) {
    attributes(b->battrs);
    for (const Stmt *s : b->bstmts)
      stmt(s);
  }

  void stmt(const Stmt *s) {
    currentLoc = get_stmtLoc(s);
    // The number is the count of statements seen before, so the first gets 0 and a nested
    // statement comes after its parent. Returning on a repeat also keeps a statement that contains
    // itself from being walked forever.
    if (!stmtOrder_.emplace(s, static_cast<int>(stmtOrder_.size())).second) {
      problem("Statement is shared");
      return;
    }
    for (const Label &l : s->labels) {
      // Named labels must be unique in the whole function, not just in their block.
      if (l.kind == Label::Named && !labels_.insert(l.name).second)
        problem("Multiply defined label " + l.name);
      if (l.kind == Label::Case) integral(exp(true, l.exp));
    }
    switch (s->kind) {
    case Stmt::Break:
    case Stmt::Continue:
      break;
    case Stmt::Goto:
      if (!s->target) bug("Goto without a target");
      gotos_.push_back(s);
      break;
    case Stmt::Return:
      if (unrollType(returnType_)->kind == Type::TVoid) {
        if (s->exp) problem("Invalid return value");
      } else if (!s->exp) {
        problem("Invalid return value");
      } else {
        // A char may be returned from an int function as it is, while an int returned from a char
        // function needs a cast.
        promotedMatch(exp(false, s->exp), returnType_);
      }
      break;
    case Stmt::If:
      boolean(exp(false, s->exp));
      block(s->body);
      block(s->elseBlock);
      break;
    case Stmt::Switch: {
      integral(exp(false, s->exp));
      // The body's statements get the numbers from first up to, but not including, last. If the
      // switch is number 4 and its body holds three statements, they are 5 to 7, first is 5 and
      // last is 8, so a case numbered 4 or 8 lies outside.
      int first = static_cast<int>(stmtOrder_.size());
      block(s->body);
      int last = static_cast<int>(stmtOrder_.size());
      currentLoc = s->loc;
      for (const Stmt *c : s->cases) {
        bool hasCase = false;
        // A default label counts as well, since anything but a named label will do.
        for (const Label &l : c->labels)
          hasCase |= l.kind != Label::Named;
        auto it = stmtOrder_.find(c);
        if (!hasCase)
          problem("Case in switch statement without a case label");
        else if (it == stmtOrder_.end() || it->second < first || it->second >= last)
          problem("Case statement does not appear in the body of its switch");
      }
      break;
    }
    case Stmt::Loop:
    case Stmt::Block:
      block(s->body);
      break;
    case Stmt::Instr:
      for (const Instr *i : s->instrs) {
        currentLoc = get_instrLoc(i);
        instr(i);
      }
      break;
    }
  }

  void instr(const Instr *i) {
    switch (i->kind) {
    case Instr::Set: {
      const Type *t = lval(false, i->lval);
      // Looks through typedefs, so an assignment to a typedef'd array is reported too.
      switch (unrollType(t)->kind) {
      case Type::TFun:
      case Type::TArray:
      case Type::TVoid:
        problem("Assignment to an lvalue of type " + d_type(t));
        break;
      default:
        break;
      }
      const Type *value = exp(false, i->exp);
      // Assignment converts one integer type to another, as in C (the
      // length of a variable-length array is stored so).
      if (isIntegralType(value) && isIntegralType(t)) break;
      typeMatch(value, t);
      break;
    }
    case Instr::Call:
      call(i);
      break;
    case Instr::Asm:
      break;
    }
  }

  void call(const Instr *i) {
    // The function may have a typedef'd type.
    const Type *ft = unrollType(exp(false, i->exp));
    // A call through a pointer must dereference it in the tree: the pointer type itself ends the
    // check here.
    if (ft->kind != Type::TFun) bug("Call to a non-function");
    // The signatures of the compiler's built-ins are generic: the atomics
    // take and give any width, va_start takes its last named parameter too.
    bool builtin = i->exp->kind == Exp::Lval && i->exp->lval->host == Lval::Var &&
                   isCompilerBuiltin(i->exp->lval->var->vname);
    if (i->lval && !builtin) {
      const Type *dest = lval(false, i->lval);
      const Type *ret = unrollType(ft->base);
      const Type *ud = unrollType(dest);
      // Tested before the scalar rule. An int result may go to a pointer, while a struct result
      // must match the destination's type.
      if (ret->kind == Type::TVoid) problem("Call of subroutine is assigned");
      // The result is converted to the destination's type: between any
      // two scalar types (a cast of the call to or from a pointer).
      else if (!((isArithmeticType(ret) || isPointerType(ret)) &&
                 (isArithmeticType(ud) || isPointerType(ud))))
        typeMatch(ft->base, dest);
    }
    // The arguments are walked before the early return below, so that errors inside them are found
    // for built-ins and functions without prototype too.
    std::vector<const Type *> argTypes;
    argTypes.reserve(i->args.size());
    for (const Exp *a : i->args)
      argTypes.push_back(exp(false, a));
    // A function without prototype takes what it is given, as in C.
    if (!ft->params || builtin) return;
    const std::vector<Param> &params = *ft->params;
    // Stops at the shorter list; the counts are compared after the loop.
    for (std::size_t k = 0; k < params.size() && k < argTypes.size(); ++k) {
      // Any object pointer goes to a void * parameter without a cast.
      const Type *param = unrollType(params[k].type);
      // Works in one direction: int * goes to a void * parameter, but void * to an int * parameter
      // is reported by the match below.
      if (isPointerType(param) && unrollType(param->base)->kind == Type::TVoid &&
          isPointerType(unrollType(argTypes[k])))
        continue;
      promotedMatch(argTypes[k], params[k].type);
    }
    // Also reached with too many arguments. For a function of one parameter and an ellipsis, none
    // is reported, while one or three pass.
    if (argTypes.size() < params.size() || (argTypes.size() > params.size() && !ft->isVarArg))
      problem("Not enough arguments");
  }
};

} // namespace

bool checkFile(const std::vector<CheckFlag> & /*flags*/, File &file) {
  // Shared by all globals of the file, so each is checked against the tables that those before it
  // have filled.
  Checker checker;
  iterGlobals(file, [&](Global *g) {
    // A fatal report ends the check of this global only.
    try {
      // Entries made before an exception stay in the tables, so later globals can still refer to
      // what was defined; global itself resets the unfinished state.
      checker.global(g);
    } catch (const std::exception &) {
    }
  });
  // Has to wait for the last global, since a struct may be used before its tag appears.
  checker.finish();
  return checker.ok;
}

} // namespace Check
