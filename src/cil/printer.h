#pragma once

// The C printer: the program model back to C text, with CIL's layout
// (width-80 fast-mode rendering, line directives, indentation).

#include "cil/model.h"

#include <cstdio>
#include <string>

namespace cil {

enum class LineDirectiveStyle { None, PreprocessorInput, Comment, PreprocessorOutput };

struct PrinterSettings {
  LineDirectiveStyle lineDirectives = LineDirectiveStyle::PreprocessorInput;
  bool printCilAsIs = false;
  bool msvcMode = false;
  bool printForCilInput = false;
};
extern PrinterSettings printerSettings;

// The engine-wide maximum nesting before output is elided with "...".
extern int printDepth;

// Writes the whole file: header comment, every global, the init function last.
void dumpFile(std::FILE *out, File &file);

// Single nodes as text (as CIL's documents render them at width 80).
std::string d_exp(const Exp *e);
std::string d_lval(const Lval *lv);
std::string d_offset(const Offset *off);
std::string d_type(const Type *t);
std::string d_init(const Init *i);
std::string d_attr(const Attribute &a);
std::string d_attrlist(const Attributes &a);
std::string d_global(Global *g);
std::string d_shortglobal(const Global *g);
std::string d_stmt(const Stmt *s);
std::string d_instr(const Instr *i);
std::string d_label(const Label &l);
// d_loc lives in errormsg.h.

} // namespace cil
