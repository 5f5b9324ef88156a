#pragma once

// Services over the program model: constructors, predefined types, type
// queries, attributes, statement utilities, globals. Nodes are made in the
// arena the caller names; the predefined types and constants live for the
// whole process.

#include "cil/errormsg.h"
#include "cil/model.h"

#include <functional>
#include <optional>

namespace cil {

// ------------------------------------------------------------ machine model
// i386-linux-gnu as GCC lays it out: int, long and pointers of 4 bytes.
// Whether string literals have type `char const *` (true) or `char *`.
extern bool stringLiteralIsConst;

// ------------------------------------------------------------ predefined types
const Type *voidType();
const Type *intType();
const Type *uintType();
const Type *longType();
const Type *ulongType();
const Type *charType();
const Type *charPtrType();
const Type *charConstPtrType();
const Type *voidPtrType();
const Type *intPtrType();
const Type *uintPtrType();
const Type *doubleType();
const Type *boolType();
// The shared attribute-less integer/floating type of a kind.
const Type *intTypeOfKind(IKind k);
const Type *floatTypeOfKind(FKind k);
// The type of sizeof/__alignof__ results: size_t of the machine (unsigned
// int on i386, unsigned long on x86_64).
const Type *typeOfSizeOf();
// ptrdiff_t of the machine: the type of a pointer difference.
const Type *ptrdiffType();
// The unsigned integer type as wide as a pointer, in which pointers compare.
const Type *upointType();
// The type of a string literal (char const * or char *, see above).
const Type *stringLiteralType();

// Makers of types in an arena.
const Type *mkIntType(Arena &a, IKind k, Attributes attrs = {});
const Type *mkFloatType(Arena &a, FKind k, Attributes attrs = {});
const Type *mkPtrType(Arena &a, const Type *base, Attributes attrs = {});
const Type *mkArrayType(Arena &a, const Type *elem, const Exp *length, Attributes attrs = {});
const Type *mkFunType(Arena &a, const Type *ret, std::optional<std::vector<Param>> params,
                      bool isVarArg, Attributes attrs = {});
const Type *mkNamedType(Arena &a, Typeinfo *ti, Attributes attrs = {});
const Type *mkCompType(Arena &a, Compinfo *ci, Attributes attrs = {});
const Type *mkEnumType(Arena &a, Enuminfo *ei, Attributes attrs = {});
const Type *mkVoidType(Arena &a, Attributes attrs = {});
const Type *mkBuiltinVaListType(Arena &a, Attributes attrs = {});
// The same type with other attributes.
const Type *typeWithAttrs(Arena &a, const Type *t, Attributes attrs);

// ------------------------------------------------------------ attributes
// Inserts keeping the list sorted by name; an identical attribute already
// present is not added again.
void addAttribute(Attributes &list, Attribute attr);
Attributes addAttributes(const Attributes &a, const Attributes &b);
bool hasAttribute(std::string_view name, const Attributes &list);
Attributes dropAttribute(std::string_view name, const Attributes &list);
// The first attribute of that name, or null.
const Attribute *findAttribute(std::string_view name, const Attributes &list);
Attributes dropAttributes(const std::vector<std::string_view> &names, const Attributes &list);
// The name the linker sees for a global: its `asm("label")` when it has one
// (glibc's redirections), else its C name.
const std::string &linkName(const Varinfo *v);
// The attributes of a type (its own, not those behind a typedef).
const Attributes &typeAttrs(const Type *t);
// The type with attrs added (t itself when attrs is empty) / with the named
// attributes removed (t itself when none is there).
const Type *typeAddAttributes(Arena &a, const Attributes &attrs, const Type *t);
const Type *typeRemoveAttributes(Arena &a, const std::vector<std::string_view> &names,
                                 const Type *t);
Attribute mkAttr(std::string name, std::vector<const AttrParam *> params = {});
const AttrParam *mkAInt(Arena &a, long long n);
const AttrParam *mkAStr(Arena &a, std::string s);
const AttrParam *mkACons(Arena &a, std::string name, std::vector<const AttrParam *> params = {});

// ------------------------------------------------------------ expressions
const Exp *zero(); // 0 of kind int
const Exp *one();  // 1 of kind int
const Exp *mone(); // -1 of kind int
const Exp *integer(Arena &a, long long n);
// A constant of kind k, truncated to the kind's width (warning under warn-all:
// "Truncating integer 0x… to 0x…", with the current location). _Bool gives 0/1.
const Exp *kinteger(Arena &a, IKind k, long long n);
// n as a value of kind k (sign-extended for signed kinds), and whether that
// changed it.
std::pair<long long, bool> truncateInteger(IKind k, long long n);
// Size in bytes of an integer kind.
int bytesSizeOfInt(IKind k);
const Exp *mkConst(Arena &a, Constant c);
const Exp *mkString(Arena &a, std::string bytes);
const Exp *mkChr(Arena &a, char c);
const Exp *mkReal(Arena &a, double value, FKind k, std::optional<std::string> text = {});
const Exp *mkLvalExp(Arena &a, const Lval *lv);
const Exp *mkAddrOf(Arena &a, const Lval *lv);
const Exp *mkStartOf(Arena &a, const Lval *lv);
const Exp *mkCast(Arena &a, const Type *t, const Exp *e);
const Exp *mkUnOp(Arena &a, UnOp op, const Exp *e, const Type *t);
const Exp *mkBinOp(Arena &a, BinOp op, const Exp *l, const Exp *r, const Type *t);
const Exp *mkSizeOf(Arena &a, const Type *t);
const Exp *mkSizeOfE(Arena &a, const Exp *e);
const Exp *mkSizeOfStr(Arena &a, std::string s);
const Exp *mkAlignOf(Arena &a, const Type *t);
const Exp *mkAlignOfE(Arena &a, const Exp *e);
// The value of an integer or character constant, under any number of casts.
// Character constants count with their C value (plain char is signed).
std::optional<long long> isInteger(const Exp *e);
bool isZero(const Exp *e);

// ------------------------------------------------------------ lvalues and offsets
const Lval *var(Arena &a, Varinfo *v);
// As CIL's mkMem: *&lv gives lv (plus off), *array gives array[0] (plus off);
// otherwise the memory lvalue. mkLval builds the lvalue as given.
const Lval *mkMem(Arena &a, const Exp *addr, const Offset *off = noOffset());
const Lval *mkLval(Arena &a, Lval::HostKind host, Varinfo *v, const Exp *mem, const Offset *off);
const Offset *mkField(Arena &a, const Fieldinfo *f, const Offset *rest = noOffset());
const Offset *mkIndex(Arena &a, const Exp *i, const Offset *rest = noOffset());
// `off` with `toadd` appended at the end.
const Offset *addOffset(Arena &a, const Offset *toadd, const Offset *off);
const Lval *addOffsetLval(Arena &a, const Offset *toadd, const Lval *lv);
// Splits off the last element: (the rest, the last alone); both NoOffset for NoOffset.
std::pair<const Offset *, const Offset *> removeOffset(Arena &a, const Offset *off);

// ------------------------------------------------------------ type queries
// Follows typedefs; the result keeps its own attributes only.
const Type *unrollType(const Type *t);
const Type *unrollTypeDeep(Arena &a, const Type *t);
const Type *typeOf(const Exp *e);
const Type *typeOfLval(const Lval *lv);
const Type *typeOffset(const Type *base, const Offset *off);
enum class ExistsAction { Yes, No, Maybe };
bool existsType(const std::function<ExistsAction(const Type *)> &f, const Type *t);
bool isPointerType(const Type *t);
bool isArrayType(const Type *t);
bool isFunctionType(const Type *t);
bool isIntegralType(const Type *t);
bool isArithmeticType(const Type *t);
// The `_Complex` kinds and their real parts.
bool isComplexKind(FKind k);
FKind realKindOf(FKind k);
FKind complexKindOf(FKind k);
bool isComplexType(const Type *t);
bool isVoidType(const Type *t);
bool isVoidPtrType(const Type *t);
// Whether bitsSizeOf succeeds.
bool isCompleteType(const Type *t);
bool isSignedKind(IKind k);
// Whether constants of the kind exist and arithmetic in it folds: every kind
// but the 128-bit ones, wider than the model's constants.
bool isFoldableKind(IKind k);
// Signature equality, CIL's test of "same type", on which most of its
// decisions whether a cast is needed rest: typedefs unrolled with the uses'
// attributes added, struct/union by kind and name with cattr added, enums by
// name, parameter names and attributes ignored, array lengths structurally,
// attributes compared. So `size_t` and `unsigned int` are the same type,
// `int` and `const int` are not.
bool typeSigEqual(const Type *a, const Type *b);

// ------------------------------------------------------------ layout (layout.cpp)
// Basic types as CIL's machine table for GCC on i386 has them (long long,
// double and long double align to 4, as GCC aligns them inside structs;
// long double is 12 bytes; _Bool 1).
// Structs and unions as GCC lays them out for i386-linux-gnu: bit-fields,
// zero-width bit-fields, `packed` (cattr or fattr), `aligned(n)` (cattr,
// fattr, or a typedef's type attributes, which may also lower it),
// Compinfo::packAlign and flexible array members (no room) included; in
// msvcMode (builtins.h) CIL's MSVC struct layout.
// Raised for the size of arrays without a constant length (except a
// struct's flexible array member), of incomplete structs and anything holding
// one, for the alignment of void, and for offsets with non-constant indices.
struct SizeOfError : std::exception {
  const Type *type;
  explicit SizeOfError(const Type *t) : type(t) {}
  const char *what() const noexcept override { return "Cil.SizeOfError(_)"; }
};
int bitsSizeOf(const Type *t);
// In bytes. An incomplete struct aligns to 1.
int alignOf_int(const Type *t);
// Start and width in bits of `off` inside `base`: a field's width is its
// bit-field width or its type's size (0 for a flexible array member); union
// members start at 0 with their type's full size; indices must be constants.
std::pair<int, int> bitsOffset(const Type *base, const Offset *off);
// sizeof as a constant of kind int, or the expression sizeof(t) when unknown.
const Exp *sizeOf(Arena &a, const Type *t);
// CIL's constFold: machdep true also folds sizeof and __alignof__ (constants of
// the sizeof kind); an unfoldable node comes back as itself. `0 || e` folds
// only when e is constant (CIL's e itself would change the value); unsigned
// 64-bit division is unsigned. Raises SizeOfError for __alignof__ of void.
const Exp *constFold(Arena &a, bool machdep, const Exp *e);

// ------------------------------------------------------------ statements
Stmt *mkStmt(Arena &a, Stmt::Kind kind);
Stmt *mkEmptyStmt(Arena &a);
Stmt *mkStmtOneInstr(Arena &a, const Instr *i);
Stmt *mkInstrStmt(Arena &a, std::vector<const Instr *> instrs);
Stmt *mkBlockStmt(Arena &a, Block *b);
Block *mkBlock(Arena &a, std::vector<Stmt *> stmts);
const Instr *mkSet(Arena &a, const Lval *lv, const Exp *e, Location loc);
const Instr *mkCall(Arena &a, const Lval *result, const Exp *fn, std::vector<const Exp *> args,
                    Location loc);
// Merges runs of instruction statements into maximal basic blocks.
std::vector<Stmt *> compactStmts(std::vector<Stmt *> stmts);
// The statement's location: the first instruction's for instruction lists,
// the first statement's for blocks, unknown when empty.
Location get_stmtLoc(const Stmt *s);
Location get_instrLoc(const Instr *i);

// ------------------------------------------------------------ initialisers
using CompoundFolder = std::function<void(const Offset *off, const Init *init, const Type *type)>;
// Visits the present entries of a compound initialiser of type ct.
void foldLeftCompound(const Type *ct, const Init *init, const CompoundFolder &f);
// How a message names a type. The model does not print C: the caller hands
// in the printer's d_type, and the model stays below the printer.
using TypeText = std::string (*)(const Type *);
// The same for arrays with the missing elements too, as zero initialisers.
void foldLeftCompoundAll(Arena &a, const Type *ct, const Init *init, const CompoundFolder &f,
                         TypeText typeText);
// The zero initialiser of t; a type that has none (void, functions,
// va_list) is unimplemented, named by typeText.
const Init *makeZeroInit(Arena &a, const Type *t, TypeText typeText);

// ------------------------------------------------------------ globals and files
// Calls f on each global, with currentLoc set to its location, then on a
// GFun for the init function when the file has one.
void iterGlobals(File &file, const std::function<void(Global *)> &f);
// The file's init function, made on first use: "__globinit_" + the base name.
Fundec *getGlobInit(File &file);
std::string globInitName(std::string_view fileName);
// A global variable: vglob, no storage, unknown vdecl, a fresh vid.
Varinfo *makeGlobalVar(Arena &a, std::string name, const Type *t);
// A function `void name(void)` with an empty body and nothing else.
Fundec *emptyFunction(Arena &a, std::string name);
// The process-wide counters of varinfo ids and compinfo keys (from 1).
int newVID();
int newCompKey();
// Takes `count` consecutive varinfo ids at once; returns the first.
int newVIDs(int count);
// A global's location; the unknown location for GText.
Location get_globalLoc(const Global *g);
Global *mkGlobal(Arena &a, Global::Kind kind, Location loc);

} // namespace cil
