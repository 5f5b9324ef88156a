// Attributes, types and declarations.

#include "cil/cil.h"
#include "printer/printer_internal.h"

#include <array>

namespace cil::cprint {

using namespace pretty;

namespace {

// Builds the pretty-printer documents for attributes, types, parameters and variable declarations.
// Attributes are rendered one at a time by pAttr and put together by pAttrsGen. pType starts at
// the outermost level of a type and grows the text around the declared name until it reaches a
// base type, calling pParams for the parameters of a function on the way. Parameters and variables
// split off their storage modifiers first, since those go before the type and the rest after the
// name. The shared printerSettings is read during these calls, so it has to be set before them.
bool msvc() {
  return printerSettings.msvcMode;
}

Doc pAttrArgs(const std::vector<const AttrParam *> &params) {
  Doc d;
  bool first = true;
  for (const AttrParam *p : params) {
    if (!first) d += text(",");
    d += pAttrParam(p);
    first = false;
  }
  return d;
}

// A rendered attribute and where it goes: with inGroup set it becomes an item of the shared
// __attribute__((...)) list, otherwise it stands by itself before that list.
struct PrintedAttr {
  Doc doc;
  bool inGroup;
};

PrintedAttr pAttr(const Attribute &a) {
  const std::string &n = a.name;
  bool noArgs = a.params.empty();
  // The names tested together with noArgs are special without arguments; with arguments they fall
  // through to the general form at the end. There aligned(16) becomes __aligned__(16), or
  // __aligned(16) in MSVC mode, and joins the group.
  if (n == "const" && noArgs) return {text("const"), false};
  if (n == "volatile" && noArgs) return {text("volatile"), false};
  if (n == "restrict" && noArgs) return {text("__restrict"), false};
  if (n == "missingproto" && noArgs) return {text("/* missing proto */"), false};
  if (!msvc()) {
    if (n == "aconst" && noArgs) return {text("__const__"), true};
    if (n == "thread" && noArgs) return {text("__thread"), false};
  } else {
    if ((n == "cdecl" || n == "stdcall") && noArgs) return {text("__" + n), false};
    if (n == "declspec") return {"__declspec(" + pAttrArgs(a.params) + ")", false};
  }
  if (n == "asm") return {"__asm__(" + pAttrArgs(a.params) + ")", false};
  if (n == "mode") return {"/* mode(" + pAttrArgs(a.params) + ") */", false};
  if (n == "format") return {text("/* format attribute */"), false};
  // Leaving it out of the group keeps the empty text from producing a stray comma in the list.
  if (n == "mayPointToStack" && !printerSettings.printForCilInput) return {text(""), false};
  std::string name = msvc() ? "__" + n : "__" + n + "__";
  if (noArgs) return {text(name), true};
  return {name + "(" + pAttrArgs(a.params) + ")", true};
}

// Storage modifiers print as __declspec in MSVC mode and otherwise as usual.
Doc pStorageModifiers(const Attributes &attrs) {
  // pAttr decides the spelling on this path: a plain thread comes out as __thread, while a plain
  // noreturn becomes __attribute__((__noreturn__)).
  if (!msvc()) return pAttrs(attrs);
  Doc d;
  for (const Attribute &a : attrs) {
    Doc args = a.params.empty() ? Doc() : "(" + pAttrArgs(a.params) + ")";
    d += "__declspec(" + text(a.name) + args + ") ";
  }
  return d;
}

// Direct attributes each followed by a space, then the collected ones in
// reverse order in one group; the whole surrounded by spaces.
Doc pAttrsGen(const Attributes &attrs, bool forBlock) {
  Doc direct;
  std::vector<Doc> grouped;
  for (const Attribute &a : attrs) {
    PrintedAttr p = pAttr(a);
    if (p.inGroup)
      grouped.push_back(p.doc);
    else
      direct += p.doc + text(" ");
  }
  Doc group;
  if (!grouped.empty()) {
    Doc items;
    // For const, aligned(8), packed the direct part is const and the group reads
    // __attribute__((__packed__, __aligned__(8))).
    for (auto it = grouped.rbegin(); it != grouped.rend(); ++it) {
      if (it != grouped.rbegin()) items += text(",") + brk();
      items += *it;
    }
    if (!forBlock)
      group = "__attribute__((" + items + "))";
    else if (printerSettings.printForCilInput)
      group = "__blockattribute__(" + items + ")";
    else
      group = "/* __blockattribute__(" + items + ")*/";
  }
  Doc all = direct + group;
  // Without attributes no spaces are added, so callers can append the result unconditionally.
  if (all.isNil()) return all;
  return text(" ") + all + text(" ");
}

// Pointer, array and function attributes of a type printed without a name
// are commented out (they are not C in that position).
Doc pAttrsOfDeclarator(const Attributes &attrs, bool named) {
  if (attrs.empty()) return Doc();
  Doc pa = pAttrs(attrs);
  if (!named && !printerSettings.printForCilInput) return "/*" + pa + "*/";
  return pa;
}

Doc pParams(const Type *fn) {
  // A null list and an empty one differ: the first prints as (), a function without a prototype,
  // the second as (void), a function that takes no arguments.
  if (!fn->params) return Doc();
  const std::vector<Param> &params = *fn->params;
  if (params.empty()) return text(fn->isVarArg ? "..." : "void");
  Doc d;
  bool first = true;
  for (const Param &p : params) {
    if (!first) d += text(",") + brk();
    first = false;
    Attributes stom, rest;
    for (const Attribute &a : p.attrs)
      (isStorageModifier(a.name) ? stom : rest).push_back(a);
    d += pStorageModifiers(stom) + pType(text(p.name), p.type) + text(" ") + pAttrs(rest);
  }
  if (fn->isVarArg) d += brk() + text(", ...");
  return d;
}

} // namespace

// Names are compared exactly, without underscores. The array size has to follow the list: more
// names than it allows do not compile, and fewer leave empty entries that an empty name would
// match.
bool isStorageModifier(std::string_view name) {
  static constexpr std::array<std::string_view, 11> names = {
      "thread",   "naked",   "dllimport", "dllexport", "noreturn", "selectany",
      "allocate", "nothrow", "novtable",  "property",  "uuid"};
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

Doc pAttrs(const Attributes &attrs) {
  return pAttrsGen(attrs, false);
}
Doc pAttrDoc(const Attribute &a) {
  return pAttr(a).doc;
}
Doc pBlockAttrs(const Attributes &attrs) {
  return pAttrsGen(attrs, true);
}

// Nested parameters are printed by recursion. Operands are read with at(), so a node that lacks
// one raises std::out_of_range instead of reading past the vector.
Doc pAttrParam(const AttrParam *p) {
  switch (p->kind) {
  case AttrParam::AInt:
    return num(p->intValue);
  case AttrParam::AStr:
    return text("\"" + escapeString(p->text) + "\"");
  case AttrParam::ACons:
    if (p->params.empty()) return text(p->text);
    return text(p->text) + "(" + pAttrArgs(p->params) + ")";
  case AttrParam::ASizeOf:
    return "sizeof(" + pTypeAlone(p->type) + ")";
  case AttrParam::ASizeOfE:
    return "sizeof(" + pAttrParam(p->params.at(0)) + ")";
  case AttrParam::AAlignOf:
    return "__alignof__(" + pTypeAlone(p->type) + ")";
  case AttrParam::AAlignOfE:
    return "__alignof__(" + pAttrParam(p->params.at(0)) + ")";
  case AttrParam::AUnOp:
    // Operands get parentheses whatever they are, so nested operators need no precedence rules
    // here or in the binary case.
    return text(unopText(p->unop)) + " (" + pAttrParam(p->params.at(0)) + ")";
  case AttrParam::ABinOp:
    return "(" + pAttrParam(p->params.at(0)) + ") " + binopText(p->binop) + brk() + " (" +
           pAttrParam(p->params.at(1)) + ") ";
  }
  return Doc();
}

namespace {

bool isQualifier(const Attribute &a) {
  return a.params.empty() && (a.name == "const" || a.name == "volatile" || a.name == "restrict");
}

} // namespace

// For p, a pointer to an array of 3 int, the name grows from p to (*p), then (*p)[3], and the base
// type gives int (*p)[3]. An absent nameOpt means a type without a name; after the first pointer,
// array or function level it is set, so attributes further in are treated as named.
Doc pType(std::optional<Doc> nameOpt, const Type *t) {
  // Walks down the declarator iteratively: each pointer, array or function
  // level wraps the name built so far. A qualifier of an array type is one of
  // its elements in C, and C has no place for it around the array declarator
  // (CIL printed `int ( const a)[3]`): it moves to the element type.
  Attributes elementQuals;
  for (;;) {
    Doc name = nameOpt ? *nameOpt : Doc();
    Attributes merged;
    const Attributes *own = &t->attrs;
    // Qualifiers collected from array levels land on the first level that is not an array, also
    // through several dimensions. Clearing them stops them there: for a const array of pointers
    // the pointers become const, not what they point to. The merge goes into a local list, so the
    // type itself stays unchanged.
    if (t->kind != Type::TArray && !elementQuals.empty()) {
      merged = addAttributes(t->attrs, elementQuals);
      elementQuals.clear();
      own = &merged;
    }
    const Attributes &attrs = *own;
    switch (t->kind) {
    case Type::TVoid:
      return "void" + pAttrs(attrs) + " " + name;
    case Type::TInt:
      return text(ikindName(t->ikind)) + pAttrs(attrs) + " " + name;
    case Type::TFloat: {
      const char *n = "long double";
      switch (t->fkind) {
      case FKind::FFloat:
        n = "float";
        break;
      case FKind::FDouble:
        n = "double";
        break;
      case FKind::FLongDouble:
        break;
      case FKind::FComplexFloat:
        n = "_Complex float";
        break;
      case FKind::FComplexDouble:
        n = "_Complex double";
        break;
      case FKind::FComplexLongDouble:
        n = "_Complex long double";
        break;
      }
      return text(n) + pAttrs(attrs) + " " + name;
    }
    case Type::TNamed:
      return text(t->typeinfo->tname) + pAttrs(attrs) + " " + name;
    case Type::TBuiltin_va_list:
      return "__builtin_va_list" + pAttrs(attrs) + " " + name;
    case Type::TComp:
      return text((t->compinfo->cstruct ? "struct " : "union ") + t->compinfo->cname + " ") +
             pAttrs(attrs) + name;
    case Type::TEnum:
      return text("enum " + t->enuminfo->ename + " ") + pAttrs(attrs) + name;
    case Type::TPtr: {
      Doc n = "*" + pAttrsOfDeclarator(attrs, nameOpt.has_value()) + name;
      // Array and function suffixes bind tighter than the star; without the parentheses int
      // (*p)[3] would turn into int *p[3], an array of pointers. A typedef as base prints by its
      // name and needs none.
      Type::Kind bk = t->base->kind;
      if (bk == Type::TFun || bk == Type::TArray) n = "(" + n + ")";
      nameOpt = n;
      t = t->base;
      continue;
    }
    case Type::TArray:
    case Type::TFun: {
      Attributes kept;
      for (const Attribute &a : attrs)
        if (t->kind == Type::TArray && isQualifier(a))
          addAttribute(elementQuals, a);
        else
          kept.push_back(a);
      Doc n = name;
      if (!kept.empty()) {
        // The attributes stay inside parentheses with the name, so that they are not read as part
        // of the element or return type.
        if (nameOpt)
          n = "(" + pAttrs(kept) + name + ")";
        else
          n = pAttrsOfDeclarator(kept, false);
      }
      if (t->kind == Type::TArray)
        n += "[" + (t->length ? pExp(t->length) : Doc()) + "]";
      else
        n += "(" + align() + pParams(t) + unalign() + ")";
      nameOpt = n;
      t = t->base;
      continue;
    }
    }
    return name;
  }
}

// The name attributes are a separate argument, so a caller can print the variable with a list
// other than its own vattr. A static int x with the attribute thread gives, apart from spacing,
// static __thread int x outside MSVC mode.
Doc pVDeclWithAttrs(const Varinfo *v, const Attributes &nameAttrs) {
  Attributes stom, rest;
  for (const Attribute &a : nameAttrs)
    (isStorageModifier(a.name) ? stom : rest).push_back(a);
  Doc d;
  if (v->vinline) d += text("__inline ");
  switch (v->vstorage) {
  case Storage::Static:
    d += text("static ");
    break;
  case Storage::Extern:
    d += text("extern ");
    break;
  case Storage::Register:
    d += text("register ");
    break;
  case Storage::NoStorage:
    break;
  }
  return d + pStorageModifiers(stom) + pType(text(v->vname), v->vtype) + " " + pAttrs(rest);
}

Doc pVDecl(const Varinfo *v) {
  return pVDeclWithAttrs(v, v->vattr);
}

} // namespace cil::cprint
