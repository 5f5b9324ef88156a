#pragma once

// The translator: one program-model File becomes one fact-model Module.
//
// Every record made is placed at once on the current Module. Failures are
// C++ exceptions: transExp, transInstr and transStmt report the failure that
// passes through them and raise Errormsg::Error in turn; doGlobal gives up the
// global and goes on. The translation runs deep recursions over deep
// expressions and nested statements; the driver runs it on a big stack.

#include "cil/model.h"
#include "facts/ast.h"

#include <functional>
#include <span>
#include <string>

namespace CilToAst {

// ------------------------------------------------------------ the file

struct Translated {
  cil::File &file;
  Ast::Module &module;
};

class DetailRecorder;

// Translates every global of `file`, then its init function. The Module lives
// until the process ends; `file` is changed in place by prepareCFG and the
// compaction of the translated bodies. `afterEachGlobal`, when given, sees the
// Module after each global (the fact file's writer starts on what is there).
// `recorder`, when given, is told where each record comes from (for the
// detail file) and hears the reports made meanwhile.
Translated doFile(cil::File &file,
                  const std::function<void(const Ast::Module &)> &afterEachGlobal = {},
                  DetailRecorder *recorder = nullptr);

// Translates one global; a failure gives the global up (hadErrors is set) and
// is not passed on.
void doGlobal(cil::Global *g);

const Ast::Var *transGlobal(cil::Varinfo *v, bool isDecl, const cil::Location &loc);
Ast::Fun *transFun(cil::Fundec *d, const cil::Location &loc);

// ------------------------------------------------------------ state

// Starts a new Module, makes it current and empties the name and memo tables
// (the first steps of doFile, for callers that translate parts of a file).
Ast::Module &beginModule();
Ast::Module &currentModule();
// The function whose body is being translated.
void setCurrentFunction(cil::Fundec *d);

// The only maker of Var records; binds the CIL name in the global or local
// name table.
const Ast::Var *transVarinfo(bool isGlobal, bool isFunction, const cil::Varinfo *v);

// ------------------------------------------------------------ statements

const Ast::Stmt *transBlock(cil::Block &b);
const Ast::Stmt *transStmt(cil::Stmt *s);
const Ast::Stmt *transInstr(const cil::Instr *i);
// The list without its leading statements that are empty instruction lists.
std::span<cil::Stmt *const> skipEmpty(std::span<cil::Stmt *const> stmts);

// ------------------------------------------------------------ expressions

const Ast::Expr *transExp(const cil::Exp *e);
const Ast::Expr *transLval(const cil::Lval *lv);
std::vector<Ast::Offset> transOffset(const cil::Offset *o);
Ast::Constant transConstant(const cil::Constant &c);
const cil::Exp *dropCasts(const cil::Exp *e);
Ast::UnaryOp tr_un_op(cil::UnOp op);
Ast::BinaryOp tr_bin_op(cil::BinOp op);

// Sizes and alignments in bytes, by the front end's machine model; a type
// without size or alignment raises cil::SizeOfError.
int cal_type_size(const cil::Type *t);
int cal_expr_size(const cil::Exp *e);
int cal_type_align(const cil::Type *t);
int cal_expr_align(const cil::Exp *e);

// A 64-bit integer brought into the fact model's 31 bits: the low 31 bits,
// read as a signed number.
int narrowTo31Bits(long long v);

} // namespace CilToAst
