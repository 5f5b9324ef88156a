#pragma once

// The C printer's construct printers, shared by its files: each turns one
// kind of model node into a document (printer/pretty.h). Generation order
// matters where line directives are produced, because the "last printed
// file name" is state: callers build sub-documents in CIL's order.

#include "printer/pretty.h"
#include "printer/printer.h"

#include <optional>
#include <string>
#include <string_view>

namespace cil::cprint {

using pretty::Doc;

// Printer-wide state that outlives a file.
struct PrinterState {
  std::string_view lastPrintedFile; // the last file name written in a directive
  const Fundec *currentFunction = nullptr;
};
PrinterState &state();

// ---- directives (printer.cpp)
Doc pLineDirective(const Location &loc, bool forceFile = false);

// ---- constants and escaping (printer_consts.cpp)
std::string escapeChar(unsigned char c);
std::string escapeString(std::string_view s);
Doc pConst(const Constant &c);
const char *ikindName(IKind k);

// ---- attributes and types (printer_types.cpp)
bool isStorageModifier(std::string_view name);
Doc pAttrs(const Attributes &attrs);
// One attribute as it prints inside a list (without __attribute__ around it).
Doc pAttrDoc(const Attribute &a);
Doc pBlockAttrs(const Attributes &attrs);
Doc pAttrParam(const AttrParam *p);
// "declare name with type t"; an absent name prints the type alone.
Doc pType(std::optional<Doc> name, const Type *t);
inline Doc pTypeAlone(const Type *t) {
  return pType(std::nullopt, t);
}
// Variable declaration: inline, storage, the declarator, " ", name attributes.
Doc pVDecl(const Varinfo *v);
Doc pVDeclWithAttrs(const Varinfo *v, const Attributes &nameAttrs);

// ---- expressions (printer_exprs.cpp)
int expLevel(const Exp *e);
Doc pExp(const Exp *e);
Doc pExpPrec(int context, const Exp *e);
Doc pLval(const Lval *lv);
Doc pOffset(Doc base, const Offset *off);
const char *binopText(BinOp op);
const char *unopText(UnOp op);

// ---- initialisers (printer_init.cpp)
Doc pInit(const Init *i);
// The file printer's initialiser dumper: renders pieces and raw text.
void dumpInit(pretty::Output &out, pretty::DocArena &arena, int ind, const Init *i);

// ---- statements and instructions (printer_stmts.cpp)
Doc pInstr(const Instr *i);
Doc pLabel(const Label &l);
Doc pStmt(const Stmt *s, const Stmt *next);
// A block; it closes an align mark that the caller opened.
Doc pBlock(const Block *b);
// The function definition: header line, locals, body.
Doc pFunDecl(const Fundec *f);

} // namespace cil::cprint
