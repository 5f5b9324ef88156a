// The C printer: globals, line directives, the file printer and the
// document entry points.

#include "printer/printer.h"

#include "cil/builtins.h"
#include "cil/cil.h"
#include "printer/printer_internal.h"

#include <array>

namespace cil {

PrinterSettings printerSettings;

bool isHiddenBuiltin(std::string_view name) {
  static constexpr std::array<std::string_view, 13> names = {
      "__builtin_next_arg", "__builtin_constant_p",   "__builtin_fabs",
      "__builtin_fabsl",    "__builtin_va_end",       "__builtin_varargs_start",
      "__builtin_va_start", "__builtin_stdarg_start", "__builtin_va_arg",
      "__builtin_va_copy",  "__builtin_memset",       "GCC_VARARGS_START",
      "GCC_STDARG_START"};
  for (std::string_view n : names)
    if (n == name) return true;
  // The atomic operations and the vector built-ins are type-generic: no C
  // prototype can declare them.
  return name.starts_with("__atomic_") || name.starts_with("__c11_atomic_") ||
         name == "__builtin_shufflevector" || name == "__builtin_convertvector";
}

bool isUndeclaredBuiltin(const Varinfo *v) {
  // GCC takes these for ordinary functions, which nothing defines, once
  // they are declared, even rightly.
  if (v->vname == "__builtin_setjmp" || v->vname == "__builtin_longjmp") return true;
  // A type-generic built-in (`__builtin_isnan`) has no prototype: `int ()`
  // would declare another function, which Clang refuses and GCC takes as
  // a built-in of another type.
  // Only the front end's own declaration goes: one the program wrote stays.
  if (v->vname.starts_with("__builtin_") && v->vdecl.isUnknown()) {
    const Type *t = unrollType(v->vtype);
    if (t->kind == Type::TFun && !t->params) return true;
  }
  // Clang turns `__sync_fetch_and_add` into the sized built-in
  // (`__sync_fetch_and_add_4`): GCC knows those too, but once declared takes
  // them for library functions, which nothing defines.
  if (v->vname.starts_with("__sync_") && v->vdecl.isUnknown()) return true;
  // Called without a declaration: GCC's own built-ins only link undeclared.
  if (!hasAttribute("missingproto", v->vtype->attrs)) return false;
  return v->vname == "alloca" ||
         (v->vname.starts_with("__builtin_") && !gccBuiltins().count(v->vname));
}

} // namespace cil

namespace cil::cprint {

using namespace pretty;

PrinterState &state() {
  // Messages print types and expressions on whichever thread reports them.
  thread_local PrinterState s;
  return s;
}

namespace {

// A file name as a C string literal, so that no name can end the directive
// early. Other bytes stay as they are (UTF-8 names remain readable).
std::string escapeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || byte < ' ' || byte == 0x7f)
      out += escapeChar(byte);
    else
      out += c;
  }
  return out;
}

} // namespace

Doc pLineDirective(const Location &loc, bool forceFile) {
  currentLoc = loc;
  LineDirectiveStyle style = printerSettings.lineDirectives;
  if (style == LineDirectiveStyle::None || loc.line <= 0) return Doc();
  const char *word = "#line";
  if (style == LineDirectiveStyle::Comment)
    word = "//#line ";
  else if (style == LineDirectiveStyle::PreprocessorOutput && !printerSettings.msvcMode)
    word = "#";
  std::string s = std::string(word) + " " + std::to_string(loc.line);
  PrinterState &st = state();
  if (forceFile || loc.file != st.lastPrintedFile) {
    st.lastPrintedFile = loc.file;
    s += " \"";
    s += escapeFileName(loc.file);
    s += "\"";
  }
  return leftflush() + text(s) + line();
}

namespace {

constexpr std::string_view kMissingFieldName = "___missing_field_name";

bool isToolPragma(const std::string &name) {
  return name == "drune" || name == "merger" || name == "cilnoremove";
}

Doc pField(const Fieldinfo *f) {
  std::string name = f->fname == kMissingFieldName ? std::string() : f->fname;
  Doc d = pType(text(name), f->ftype) + " ";
  if (f->fbitfield) d += ": " + num(*f->fbitfield) + " ";
  return d + pAttrs(f->fattr) + ";";
}

Doc pCompTag(const Global *g) {
  const Compinfo *c = g->compinfo;
  Doc fields;
  for (std::size_t k = 0; k < c->cfields.size(); ++k)
    fields += (k ? line() : Doc()) + pField(c->cfields[k]);
  Doc dir = pLineDirective(g->loc, true);
  return dir + (c->cstruct ? "str" : "uni") + align() + (c->cstruct ? "uct " : "on ") +
         text(c->cname) + " {" + line() + fields + unalign() + line() + "}" + pAttrs(c->cattr) +
         ";" + line();
}

Doc pEnumTag(const Global *g) {
  const Enuminfo *e = g->enuminfo;
  Doc items;
  for (std::size_t k = 0; k < e->eitems.size(); ++k)
    items += (k ? text(",") + line() : Doc()) + text(e->eitems[k].name) + " = " +
             pExp(e->eitems[k].value);
  Doc dir = pLineDirective(g->loc);
  return dir + "enum" + align() + " " + text(e->ename) + pAttrs(e->eattr) + " {" + line() + items +
         unalign() + line() + "};" + line();
}

Doc pPragma(const Global *g) {
  const Attribute &a = g->pragma;
  Doc d = "#pragma " + text(a.name);
  if (!a.params.empty()) {
    d += text("(");
    for (std::size_t k = 0; k < a.params.size(); ++k)
      d += (k ? text(",") : Doc()) + pAttrParam(a.params[k]);
    d += text(")");
  }
  if (!printerSettings.msvcMode && !printerSettings.printForCilInput && isToolPragma(a.name))
    d = "/* " + d + " */";
  return d;
}

// A prototype carrying the name attributes that GCC refuses on a definition.
Doc pFunPrototype(const Global *g) {
  const Varinfo *v = g->fundec->svar;
  if (v->vattr.empty()) return Doc();
  Doc dir = pLineDirective(g->loc);
  return dir + pVDecl(v) + ";" + line();
}

bool isLongInit(const Init *i) {
  return i->kind == Init::CompoundInit && i->entries.size() >= 8;
}

// Every global but the multi-piece forms of the file printer.
Doc pGlobal(const Global *g) {
  switch (g->kind) {
  case Global::GType: {
    Doc dir = pLineDirective(g->loc, true);
    return dir + "typedef " + pType(text(g->typeinfo->tname), g->typeinfo->ttype) + ";" + line();
  }
  case Global::GCompTag:
    return pCompTag(g);
  case Global::GCompTagDecl:
    return pLineDirective(g->loc) + (g->compinfo->cstruct ? "struct " : "union ") +
           text(g->compinfo->cname) + ";" + line();
  case Global::GEnumTag:
    return pEnumTag(g);
  case Global::GEnumTagDecl:
    return pLineDirective(g->loc) + "enum " + text(g->enuminfo->ename) + ";" + line();
  case Global::GVarDecl:
    // The C compiler knows these built-ins; their declarations are for the model only.
    if (isHiddenBuiltin(g->varinfo->vname) || isUndeclaredBuiltin(g->varinfo)) return Doc();
    return pLineDirective(g->loc) + pVDecl(g->varinfo) + ";" + line();
  case Global::GVar: {
    Doc dir = pLineDirective(g->loc, true);
    if (!g->init) return dir + pVDecl(g->varinfo) + " ;" + line();
    return dir + pVDecl(g->varinfo) + " " + " = " + pInit(g->init) + ";" + line();
  }
  case Global::GFun: {
    Doc def = pFunDecl(g->fundec);
    Doc dir = pLineDirective(g->loc, true);
    Doc proto = pFunPrototype(g);
    return proto + dir + def + line();
  }
  case Global::GAsm:
    if (printerSettings.msvcMode)
      return pLineDirective(g->loc) + "__asm {" + text(g->text) + "};" + line();
    return pLineDirective(g->loc) + "__asm__(\"" + text(escapeString(g->text)) + "\");" + line();
  case Global::GPragma: {
    // `#pragma GCC dependency "file"` only compares two files' dates, and
    // names the file from the original's folder: printed elsewhere it would
    // stop the compiler. It is left out.
    if (g->pragma.name.starts_with("GCC dependency")) return Doc();
    Doc dir = pLineDirective(g->loc);
    return dir + pPragma(g) + line();
  }
  case Global::GText:
    if (g->text == "//") return Doc();
    return text(g->text) + line();
  }
  return Doc();
}

// One global as the file printer writes it, piece by piece.
void dumpGlobal(Output &out, DocArena &arena, const Global *g) {
  auto piece = [&](auto build) {
    arena.reset();
    DocScope scope(arena);
    render(out, build());
  };
  if (g->kind == Global::GFun) {
    piece([&] { return pFunPrototype(g); });
    piece([&] {
      Doc dir = pLineDirective(g->loc, true);
      return dir + pFunDecl(g->fundec);
    });
    piece([&] { return line(); });
    return;
  }
  if (g->kind == Global::GVar && g->init) {
    piece([&] {
      // CIL generates the inner directive of a long initialiser first.
      Doc inner = isLongInit(g->init) ? pLineDirective(g->loc) : Doc();
      Doc dir = pLineDirective(g->loc, true);
      Doc d = dir + pVDecl(g->varinfo) + " = ";
      if (isLongInit(g->init)) d += line() + inner + "  ";
      return d;
    });
    dumpInit(out, arena, 3, g->init);
    out.write(";\n");
    return;
  }
  piece([&] { return pGlobal(g); });
}

template <class Build> std::string renderToString(Build build) {
  DocArena arena;
  DocScope scope(arena);
  return sprint(build());
}

// Runs f with line directives switched off.
template <class F> auto withoutDirectives(F f) {
  LineDirectiveStyle saved = printerSettings.lineDirectives;
  printerSettings.lineDirectives = LineDirectiveStyle::None;
  struct Restore {
    LineDirectiveStyle saved;
    ~Restore() { printerSettings.lineDirectives = saved; }
  } restore{saved};
  return f();
}

} // namespace
} // namespace cil::cprint

namespace cil {

using namespace cprint;
using namespace pretty;

void dumpFile(std::FILE *out, File &file) {
  printDepth = 99999;
  if (Errormsg::verboseFlag) Errormsg::log("printing file " + file.fileName + "\n");
  Output output(out);
  DocArena arena;
  {
    DocScope scope(arena);
    std::string header = std::string("/* print_CIL_Input is ") +
                         (printerSettings.printForCilInput ? "true" : "false") + " */";
    render(output, text("/* Generated by varnel */") + line() + text(header) + line() + line(), 78);
  }
  for (const Global *g : file.globals) {
    currentLoc = g->loc;
    dumpGlobal(output, arena, g);
  }
  if (file.globinit) {
    Global g{};
    g.kind = Global::GFun;
    g.fundec = file.globinit;
    g.loc = locUnknown;
    currentLoc = g.loc;
    dumpGlobal(output, arena, &g);
  }
  output.flush();
  std::fflush(out);
}

std::string d_exp(const Exp *e) {
  return renderToString([&] { return pExp(e); });
}
std::string d_lval(const Lval *lv) {
  return renderToString([&] { return pLval(lv); });
}
std::string d_offset(const Offset *off) {
  return renderToString([&] { return pOffset(Doc(), off); });
}
std::string d_type(const Type *t) {
  return renderToString([&] { return pTypeAlone(t); });
}
std::string d_init(const Init *i) {
  return renderToString([&] { return pInit(i); });
}
std::string d_attr(const Attribute &a) {
  return renderToString([&] { return pAttrDoc(a); });
}
std::string d_attrlist(const Attributes &a) {
  return renderToString([&] { return pAttrs(a); });
}
std::string d_global(Global *g) {
  return renderToString([&] { return pGlobal(g); });
}
std::string d_stmt(const Stmt *s) {
  return renderToString([&] { return pStmt(s, nullptr); });
}
std::string d_instr(const Instr *i) {
  return renderToString([&] { return pInstr(i); });
}
std::string d_label(const Label &l) {
  return renderToString([&] { return pLabel(l); });
}
std::string dn_global(Global *g) {
  return withoutDirectives([&] { return d_global(g); });
}
std::string dn_stmt(const Stmt *s) {
  return withoutDirectives([&] { return d_stmt(s); });
}
std::string dn_instr(const Instr *i) {
  return withoutDirectives([&] { return d_instr(i); });
}

std::string d_shortglobal(const Global *g) {
  switch (g->kind) {
  case Global::GPragma:
    return "#pragma " + g->pragma.name;
  case Global::GType:
    return "typedef " + g->typeinfo->tname;
  case Global::GVarDecl:
    return "declaration of " + g->varinfo->vname;
  case Global::GVar:
    return "definition of " + g->varinfo->vname;
  case Global::GFun:
    return "definition of " + g->fundec->svar->vname;
  case Global::GCompTag:
    return std::string("definition of ") + (g->compinfo->cstruct ? "struct " : "union ") +
           g->compinfo->cname;
  case Global::GCompTagDecl:
    return std::string("declaration of ") + (g->compinfo->cstruct ? "struct " : "union ") +
           g->compinfo->cname;
  case Global::GEnumTag:
    return "definition of enum " + g->enuminfo->ename;
  case Global::GEnumTagDecl:
    return "declaration of enum " + g->enuminfo->ename;
  case Global::GText:
    return "GText";
  case Global::GAsm:
    return "GAsm";
  }
  return "";
}

} // namespace cil
