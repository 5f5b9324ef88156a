#pragma once

// The converter of function bodies: statements, expressions, side effects and
// temporaries, as CIL's cabs2cil turns them into instructions and control flow
// (docs/lowering.md). One BodyConverter per function definition; it carries
// what one body needs (loops, switches, labels, temporaries) and uses the
// Converter for types, names and globals.
//
// Every expression is converted under an Action into a Converted: the chunk of
// its side effects, a side-effect-free expression and the type CIL believes it
// has (which is not always typeOf of the expression: a character constant is
// `char`, `++c` has the promoted type...).
//
// Recursion follows the nesting of the source (deep expressions, long
// `else if` chains); the pipeline runs on a thread with a large stack.

#include "frontc/chunk.h"
#include "frontc/converter.h"
#include "frontc/transparent.h"

#include <clang/AST/Expr.h>
#include <clang/AST/Stmt.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Frontc {

// How the value of an expression is used; it decides where a call's result
// goes and whether a temporary is needed (docs/lowering.md, "Actions").
struct Action {
  enum Kind { Drop, Value, ValueNoDecay, Set } kind = Value;
  const cil::Type *expected = nullptr; // Value: the type the context expects, if it says
  const cil::Lval *lv = nullptr;       // Set: where the value goes
  const cil::Type *lvType = nullptr;   // Set: its type

  static Action drop() { return {Drop}; }
  static Action value(const cil::Type *expected = nullptr) { return {Value, expected}; }
  static Action noDecay() { return {ValueNoDecay}; }
  static Action set(const cil::Lval *lv, const cil::Type *t) { return {Set, nullptr, lv, t}; }
};

// A converted expression: side effects, value, and CIL's type of the value.
// Under Drop the value is meaningless; under Set it was stored already.
struct Converted {
  Chunk chunk;
  const cil::Exp *exp = nullptr;
  const cil::Type *type = nullptr;
};

// A condition analysed into a tree before it is compiled
// (docs/lowering.md, "Conditions").
struct CondExp {
  enum Kind { Leaf, And, Or, Not } kind = Leaf;
  Chunk chunk;                   // Leaf: side effects
  const cil::Exp *exp = nullptr; // Leaf: the folded value
  CondExp *left = nullptr;       // And, Or, Not
  CondExp *right = nullptr;      // And, Or
};

class BodyConverter {
public:
  BodyConverter(Converter &conv, FunctionContext &fc);
  void convertBody(const clang::Stmt *body);

  // ------------------------------------------------------------ stmts.cpp
  Chunk convertStmt(const clang::Stmt *s);
  Chunk convertCompound(const clang::CompoundStmt *cs);

  // ------------------------------------------------------------ exprs.cpp
  Converted convertExp(const clang::Expr *e, const Action &action);
  // The value of e as a side-effect-free expression, side effects into `into`.
  const cil::Exp *convertValue(const clang::Expr *e, Chunk &into, const cil::Type **type = nullptr,
                               const cil::Type *expected = nullptr);
  // CIL's finishExp: decay, then what the action asks for.
  Converted finish(Chunk &&chunk, const cil::Exp *e, const cil::Type *t, const Action &action);
  // Array and function values as pointers; a variable whose array decays,
  // or a function taken as a value, is marked as having its address taken.
  std::pair<const cil::Exp *, const cil::Type *> decay(const cil::Exp *e, const cil::Type *t);
  Converted convertString(const clang::StringLiteral *s, const Action &action);
  Converted convertSizeOf(const clang::UnaryExprOrTypeTraitExpr *s, const Action &action);

  // ------------------------------------------------------------ exprs_lvalues.cpp
  Converted convertDeclRef(const clang::DeclRefExpr *ref, const Action &action);
  Converted convertMember(const clang::MemberExpr *m, const Action &action);
  Converted convertIndex(const clang::ArraySubscriptExpr *ix, const Action &action);
  Converted convertDeref(const clang::UnaryOperator *u, const Action &action);
  Converted convertAddrOf(const clang::UnaryOperator *u, const Action &action);
  // The lvalue an expression converted for value stands for (or a cast of one).
  const cil::Lval *lvalueOf(const cil::Exp *e, const clang::Expr *where);
  // CIL's mkAddrOf (`&*e` is `e`, `&a[0]` is `a` decayed), with the host
  // variable marked as having its address taken (and no longer register).
  const cil::Exp *addrOfMarked(const cil::Lval *lv);
  cil::Varinfo *localVarinfo(const clang::ValueDecl *d);

  // ------------------------------------------------------------ exprs_arith.cpp
  const cil::Type *integralPromotion(const cil::Type *t);
  const cil::Type *arithmeticConversion(const cil::Type *t1, const cil::Type *t2);
  // The type of a value read from a bit-field, as GCC promotes it.
  const cil::Type *bitfieldValueType(const cil::Exp *e, const cil::Type *t);
  void promoteBitfield(const cil::Exp *&e, const cil::Type *&t);
  // A binary operation as CIL builds it, with the usual arithmetic
  // conversion or pointer arithmetic, folded: (result type, expression).
  std::pair<const cil::Type *, const cil::Exp *> doBinOp(cil::BinOp op, const cil::Exp *e1,
                                                         const cil::Type *t1, const cil::Exp *e2,
                                                         const cil::Type *t2);
  Converted convertBinary(const clang::BinaryOperator *b, const Action &action);
  Converted convertAssign(const clang::BinaryOperator *b, const Action &action);
  Converted convertCompoundAssign(const clang::CompoundAssignOperator *b, const Action &action);
  Converted convertUnaryArith(const clang::UnaryOperator *u, const Action &action);
  Converted convertIncDec(const clang::UnaryOperator *u, const Action &action);
  // Folding of the top node only: the operands were folded when built.
  const cil::Exp *foldTop(const cil::Exp *e);

  // ------------------------------------------------------------ wide_bitfields.cpp
  // A value of GCC's type of an (unsigned) long long bit-field of 33 to 63
  // bits, or of arithmetic on one. `reduced`: the model's 64-bit value lies
  // within those bits; else only its low bits are right (unsigned only).
  struct WideInt {
    int bits;
    bool isSigned;
    bool reduced;
  };
  std::optional<WideInt> wideIntOf(const cil::Exp *e);
  void noteWide(const cil::Exp *e, WideInt w);
  void noteSameWide(const cil::Exp *from, const cil::Exp *to);
  // e & (2^bits - 1), as unsigned long long.
  const cil::Exp *cutToBits(const cil::Exp *e, int bits);
  // e within its bits, for a use that reads all of them.
  const cil::Exp *settleWide(const cil::Exp *e);
  // An operand of an operator that cuts what it reads (arithBinOp,
  // wideUnary): it may come back not reduced.
  Converted convertWrappingOperand(const clang::Expr *e);
  // The low bits of e's value that its user keeps: 0 when it cuts or
  // truncates what it takes, 64 when it reads the whole value.
  int bitsKeptBy(const clang::Expr *e, const Action &action);
  // The low bits of a value that a store into lv (of type t) keeps.
  int bitsStoredIn(const cil::Lval *lv, const cil::Type *t);
  // doBinOp, in GCC's types where an operand is such a value; a result
  // not reduced is cut unless its user keeps no more than its bits.
  std::pair<const cil::Type *, const cil::Exp *> arithBinOp(cil::BinOp op, const cil::Exp *e1,
                                                            const cil::Type *t1, const cil::Exp *e2,
                                                            const cil::Type *t2, int keptBits);
  std::pair<const cil::Type *, const cil::Exp *> wideResult(const cil::Type *t, const cil::Exp *e,
                                                            WideInt w, int keptBits);
  // `-x` or `~x` built as `result` from the operand x.
  const cil::Exp *wideUnary(const cil::Exp *operand, const cil::Exp *result, const cil::Type *t,
                            int keptBits);
  // The bits of `c ? a : b` where GCC gives it an unsigned wide type (0
  // elsewhere); a branch that may be negative is cut to them.
  int wideConditionalBits(const Converted &a, const Converted &b);
  bool wideBranchNeedsCut(const Converted &c);
  Converted cutBranch(Converted &&c, int bits);

  // ------------------------------------------------------------ complex.cpp
  // __real__ and __imag__: an operator on a value; an lvalue in memory where
  // the part is written or its address taken.
  Converted convertComplexPart(const clang::UnaryOperator *u, const Action &action, bool asLvalue);

  // ------------------------------------------------------------ vectors.cpp
  // Operators on GCC vectors, element by element.
  Converted convertVectorBinary(const clang::BinaryOperator *b, const Action &action);
  Converted convertVectorCompoundAssign(const clang::CompoundAssignOperator *b,
                                        const Action &action);
  Converted convertVectorUnary(const clang::UnaryOperator *u, Converted &&c, const Action &action);
  Converted convertVectorIndex(const clang::ArraySubscriptExpr *ix, const Action &action);
  // An operand of a vector operation as the vector type it works in.
  const cil::Exp *vectorOperand(const Converted &c, const cil::Type *vector);

  // ------------------------------------------------------------ casts.cpp
  // The plain cast from the believed type `from` (docs/lowering.md, "The two
  // conversions").
  const cil::Exp *mkCastT(const cil::Exp *e, const cil::Type *from, const cil::Type *to);
  // The assignment conversion: (resulting type, expression).
  std::pair<const cil::Type *, const cil::Exp *> castTo(const cil::Type *from, const cil::Type *to,
                                                        const cil::Exp *e, bool fromSource = false);
  Converted convertExplicitCast(const clang::CStyleCastExpr *c, const Action &action);
  // GCC's cast to a union of one of its members' types: a compound literal.
  Converted convertUnionCast(const clang::CStyleCastExpr *c, const cil::Type *to,
                             const Action &action);

  // ------------------------------------------------------------ conditions.cpp
  CondExp *condExp(const clang::Expr *e);
  // Compiles a condition with the code for true and for false.
  Chunk compileCond(CondExp *ce, Chunk &&whenTrue, Chunk &&whenFalse);
  Chunk doCondition(const clang::Expr *e, Chunk &&whenTrue, Chunk &&whenFalse);
  Converted convertLogical(const clang::Expr *e, const Action &action);
  Converted convertConditional(const clang::AbstractConditionalOperator *c, const Action &action);
  // The type of `c ? a : b` from its operands' types (docs/lowering.md, "The
  // conditional operator").
  const cil::Type *conditionalType(const cil::Type *t2, const cil::Type *t3);

  // ------------------------------------------------------------ exprs_calls.cpp
  Converted convertCall(const clang::CallExpr *call, const Action &action);
  Converted convertVAArg(const clang::VAArgExpr *va, const Action &action);
  Converted convertAtomic(const clang::AtomicExpr *atomic, const Action &action);
  // The operands of a built-in converted as a call's arguments, last first;
  // their code in the order it runs.
  Chunk convertArgsLastFirst(const std::vector<const clang::Expr *> &operands,
                             std::vector<const cil::Exp *> &args);
  // ------------------------------------------------------------ exprs_vector_builtins.cpp
  Converted convertShuffleVector(const clang::ShuffleVectorExpr *shuffle, const Action &action);
  Converted convertConvertVector(const clang::ConvertVectorExpr *convert, const Action &action);
  // The call instruction of a converted call, with its result where the
  // action wants it: nowhere, the assigned lvalue, or a new temporary.
  Converted placeCall(Chunk chunk, const cil::Exp *fn, std::vector<const cil::Exp *> args,
                      const cil::Type *resType, const cil::Type *tmpType, const Action &action);

  // ------------------------------------------------------------ locals.cpp
  Chunk convertDeclStmt(const clang::DeclStmt *ds);
  Chunk convertLocalVar(const clang::VarDecl *vd);
  Converted convertCompoundLiteral(const clang::CompoundLiteralExpr *cl, const Action &action);
  // The assignments that initialise `lv` (of type t) from a converted init.
  void emitInit(const cil::Lval *lv, const cil::Init *init, const cil::Type *t, Chunk &out);
  const cil::Fieldinfo *unionFillerMember(const cil::Type *t, const cil::Init *init);
  // Local types never carry const at the top or in array elements: CIL
  // initialises and assigns locals by assignments, which const forbids.
  const cil::Type *stripConstForLocal(const cil::Type *t);
  // A struct or union that a temporary or a local initialised from a value
  // holds is assigned as a whole, which C forbids while a member is const:
  // its members (and those of nested structs) lose const for the whole file,
  // as CIL does to every local's struct. Other structs keep theirs.
  void makeAssignable(const cil::Type *t);

  // ------------------------------------------------------------ stored_values.cpp
  // Whether a store into `lv` may change what its address is computed from.
  bool storeMovesLvalue(const cil::Lval *lv);
  // Whether the value of a store into `lv`, used as `action` says, must come
  // from a temporary rather than from reading `lv` again.
  bool valueNeedsTemp(const cil::Lval *lv, const Action &action);
  // Stores `value` (of lv's type `t`) into `lv` and gives the value stored.
  const cil::Exp *storeValue(const cil::Lval *lv, const cil::Exp *value, const cil::Type *t,
                             const Action &action, Chunk &chunk);
  // Whether a store through some pointer may change `v`.
  bool mayBeStoredThrough(const cil::Varinfo *v);

  // ------------------------------------------------------------ vlas.cpp
  // Declares a variable-length array (of one or more dimensions).
  void convertVariableLengthArray(const clang::VarDecl *vd, const cil::Attributes &nameAttrs,
                                  Chunk &out);
  // A local typedef of a variably sized array: its lengths are computed
  // where it stands; the uses see through it.
  Chunk convertVlaTypedef(const clang::TypedefNameDecl *td);
  // Each variable length of t not fixed by a typedef, outermost first, into
  // a local `__lengthof<name>`.
  void computeVlaLengths(clang::QualType t, const std::string &name, clang::SourceLocation where,
                         Chunk &out);
  // The fixed-size element type under the variably sized dimensions of t.
  clang::QualType vlaElementType(clang::QualType t);
  // How many such elements t holds (nullptr when t is not variably sized).
  const cil::Exp *vlaElementCount(clang::QualType t, clang::SourceLocation where);
  // sizeof of a variably sized array type.
  const cil::Exp *vlaByteSize(clang::QualType t, clang::SourceLocation where);
  // The side effects of the sizes in parameters declared as arrays.
  Chunk parameterArraySizes();
  // The start of row `index` of the flat array at `ptr`, a row being of
  // the variably sized type `rowType`.
  const cil::Exp *vlaRow(const cil::Exp *ptr, const cil::Type *pt, const cil::Exp *index,
                         const cil::Type *indexType, clang::QualType rowType,
                         clang::SourceLocation where);

  // ------------------------------------------------------------ temporaries.cpp
  cil::Varinfo *newTemp(const cil::Type *t);
  // The cast-collapsing peephole over the whole body (docs/lowering.md,
  // "Calls").
  void collapseCallCasts(cil::Block *b);

  Converter &conv;
  FunctionContext &fc;
  cil::Arena &arena;
  // The trees of conditions: needed only while a condition is compiled, so
  // they go with the body's conversion instead of staying in the model.
  cil::Arena conditionTrees;

  // Size expressions of variable-length local arrays, by declaration.
  std::unordered_map<const clang::Decl *, const cil::Exp *> vlaSizes;
  // The local holding each variable length, by the size expression written.
  std::unordered_map<const clang::Expr *, const cil::Exp *> vlaLengths;
  // The size expressions of variably sized typedefs, computed once at the typedef.
  std::unordered_set<const clang::Expr *> typedefLengths;
  // Zero for the room of each reused variable-length array, on entry.
  Chunk vlaRoomInits_;

private:
  // The enclosing breakable statements, innermost last. For `do` and `for`
  // loops, the __Cont label once a `continue` asked for it.
  struct LoopState {
    bool isLoop;
    bool continueIsGoto; // do/for: `continue` is `goto __Cont`
    std::string contLabel;
    std::vector<cil::Stmt *> contGotos;
  };
  std::vector<LoopState> loops_;
  // The switches being converted: the statements that carry their cases.
  std::vector<std::vector<cil::Stmt *>> switchCases_;
  // Labels written in the body and the gotos waiting for them.
  std::unordered_map<std::string, cil::Stmt *> labels_;
  std::vector<std::pair<cil::Stmt *, std::string>> pendingGotos_;
  // Gotos copied when a condition duplicates a branch, with their originals, in
  // the order they were made (a copy of a copy comes after its original).
  std::vector<std::pair<const cil::Stmt *, cil::Stmt *>> gotoCopies_;
  // Computed goto: CIL stores the target's number in `__compgoto` and jumps
  // to a switch over it. The labels whose address is taken are numbered in
  // the FunctionContext.
  cil::Varinfo *compGotoVar_ = nullptr;
  std::unordered_map<const clang::LabelDecl *, std::string> labelNames_;
  // The variables whose address the body takes, found on first need.
  std::optional<std::unordered_set<const clang::Decl *>> addressTaken_;
  cil::Stmt *compGotoSwitch_ = nullptr;
  // What wideIntOf knows beyond bit-field reads, and the operand being
  // converted for an operator that cuts it.
  std::unordered_map<const cil::Exp *, WideInt> wideValues_;
  const clang::Expr *wrapTolerant_ = nullptr;

  friend struct StmtVisitor;

public:
  // Helpers shared by the statement files.
  Chunk convertLoopBody(const clang::Stmt *body);
  Chunk convertIf(const clang::IfStmt *s);
  Chunk convertWhile(const clang::WhileStmt *s);
  Chunk convertDo(const clang::DoStmt *s);
  Chunk convertFor(const clang::ForStmt *s);
  Chunk convertSwitch(const clang::SwitchStmt *s);
  Chunk convertCase(const clang::CaseStmt *s);
  Chunk convertDefault(const clang::DefaultStmt *s);
  Chunk convertLabel(const clang::LabelStmt *s);
  Chunk convertGoto(const clang::GotoStmt *s);
  Chunk convertIndirectGoto(const clang::IndirectGotoStmt *s);
  Chunk convertReturn(const clang::ReturnStmt *s);
  Chunk convertBreak(const clang::BreakStmt *s);
  Chunk convertContinue(const clang::ContinueStmt *s);
  Chunk convertAsm(const clang::GCCAsmStmt *s);
  Converted convertStmtExpr(const clang::StmtExpr *se, const Action &action);
  Converted convertAddrLabel(const clang::AddrLabelExpr *al, const Action &action);
  cil::Stmt *mkStmtAt(cil::Stmt::Kind kind, cil::Location loc);
  // The name of a label in the model (local labels are made unique).
  const std::string &labelName(const clang::LabelDecl *ld);
  void resolveGotos();
  // Gives every copied goto its original's target.
  void resolveGotoCopies();
  void fillComputedGoto();
  cil::Location loc(clang::SourceLocation l) { return conv.location(l); }
};

// Also strips Clang's implicit conversions (CIL applies its own).
const clang::Expr *stripImplicit(const clang::Expr *e);

} // namespace Frontc
