#pragma once

// The program model: a C program as CIL represents it. Every node lives in an
// Arena; a File keeps alive the arenas its nodes come from. Expressions,
// lvalues, offsets, types, attributes and initialisers never change once built
// (passes build new ones); statements, blocks, fundecs, varinfos and the
// compinfo/enuminfo/typeinfo descriptors are changed in place where CIL does.

#include "cil/arena.h"
#include "cil/shared_text.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace cil {

struct Type;
struct Exp;
struct Lval;
struct Offset;
struct Stmt;
struct Block;
struct Varinfo;
struct Compinfo;
struct Enuminfo;
struct Typeinfo;
struct Fieldinfo;
struct Fundec;
struct Init;

// ---------------------------------------------------------------- locations

// File names are interned: a location is three words and compares cheaply.
std::string_view internFileName(std::string_view name);

// The file comes first so that the two numbers share a word.
struct Location {
  std::string_view file; // interned, "" for the unknown location
  int line = -1;
  int byte = -1;

  constexpr Location() = default;
  constexpr Location(int line, std::string_view file, int byte)
      : file(file), line(line), byte(byte) {}

  bool isUnknown() const { return line == -1 && file.empty() && byte == -1; }
  // The numbers first: they differ more often and cost less to compare.
  friend bool operator==(const Location &a, const Location &b) {
    return a.line == b.line && a.byte == b.byte && a.file == b.file;
  }
};

inline const Location locUnknown{};

// ---------------------------------------------------------------- attributes

// Real and Imag are GCC's __real__ and __imag__. The kinds of the small
// nodes take a byte each: expressions are the bulk of a program's model.
enum class UnOp : std::uint8_t { Neg, BNot, LNot, Real, Imag };
enum class BinOp : std::uint8_t {
  PlusA,
  PlusPI,
  IndexPI,
  MinusA,
  MinusPI,
  MinusPP,
  Mult,
  Div,
  Mod,
  Shiftlt,
  Shiftrt,
  Lt,
  Gt,
  Le,
  Ge,
  Eq,
  Ne,
  BAnd,
  BXor,
  BOr,
  LAnd,
  LOr
};

struct AttrParam {
  enum Kind { AInt, AStr, ACons, ASizeOf, ASizeOfE, AAlignOf, AAlignOfE, AUnOp, ABinOp } kind;
  long long intValue = 0; // AInt
  std::string text;       // AStr; the name of ACons
  std::vector<const AttrParam *>
      params;                 // ACons arguments; ASizeOfE/AAlignOfE/AUnOp: [0]; ABinOp: [0],[1]
  const Type *type = nullptr; // ASizeOf, AAlignOf
  UnOp unop = UnOp::Neg;
  BinOp binop = BinOp::PlusA;
};

struct Attribute {
  std::string name;
  std::vector<const AttrParam *> params;
};

// Kept sorted by name (byte order); see addAttribute in attributes.h.
using Attributes = std::vector<Attribute>;

// ---------------------------------------------------------------- types

enum class IKind : std::uint8_t {
  IChar,
  ISChar,
  IUChar,
  IBool, // _Bool: not in CIL 1.2.1; size 1, printed "_Bool"
  IInt,
  IUInt,
  IShort,
  IUShort,
  ILong,
  IULong,
  ILongLong,
  IULongLong,
  // __int128 and unsigned __int128 (x86_64): not in CIL 1.2.1. Constants of
  // the model hold 64 bits, so no constant has these kinds: conversions to
  // them stay casts, and arithmetic in them is not folded.
  IInt128,
  IUInt128
};
// The complex kinds are `_Complex` of the three real ones.
enum class FKind : std::uint8_t {
  FFloat,
  FDouble,
  FLongDouble,
  FComplexFloat,
  FComplexDouble,
  FComplexLongDouble
};

struct Param {
  std::string name; // "" when unnamed
  const Type *type;
  Attributes attrs;
};

struct Type {
  enum Kind : std::uint8_t {
    TVoid,
    TInt,
    TFloat,
    TPtr,
    TArray,
    TFun,
    TNamed,
    TComp,
    TEnum,
    TBuiltin_va_list
  };
  Kind kind;
  IKind ikind = IKind::IInt;    // TInt
  FKind fkind = FKind::FDouble; // TFloat
  bool isVarArg = false;        // TFun
  Attributes attrs;
  const Type *base = nullptr;  // TPtr: pointee; TArray: element; TFun: return type
  const Exp *length = nullptr; // TArray: the length, or none
  // TFun: the parameters; no value means "no prototype" (`int f();`).
  std::optional<std::vector<Param>> params;
  Typeinfo *typeinfo = nullptr; // TNamed
  Compinfo *compinfo = nullptr; // TComp
  Enuminfo *enuminfo = nullptr; // TEnum
};

struct Typeinfo {
  std::string tname;
  const Type *ttype = nullptr;
  bool treferenced = false;
};

struct Fieldinfo {
  Compinfo *fcomp = nullptr;
  std::string fname;
  const Type *ftype = nullptr;
  std::optional<int> fbitfield;
  Attributes fattr;
  Location floc;
};

struct Compinfo {
  bool cstruct = true;
  std::string cname;
  int ckey = 0;
  std::vector<Fieldinfo *> cfields;
  Attributes cattr;
  bool cdefined = false;
  bool creferenced = false;
  // Maximum field alignment in bytes from `#pragma pack(n)` in force at the
  // definition; 0 when none. (The pragma itself stays in the globals.)
  int packAlign = 0;
};

struct EnumItem {
  std::string name;
  const Exp *value;
  Location loc;
};

struct Enuminfo {
  std::string ename;
  std::vector<EnumItem> eitems;
  Attributes eattr;
  bool ereferenced = false;
};

// ---------------------------------------------------------------- variables

enum class Storage { NoStorage, Static, Register, Extern };

struct Varinfo {
  std::string vname;
  const Type *vtype = nullptr;
  Attributes vattr;
  Storage vstorage = Storage::NoStorage;
  bool vglob = false;
  bool vinline = false;
  Location vdecl;
  int vid = 0;
  bool vaddrof = false;
  bool vreferenced = false;
  // A temporary the front end made itself (the only variables the
  // cast-collapsing peephole may rewrite).
  bool isTemp = false;
  // A function of a system header kept without its body: why (else null).
  const std::string *bodyGivenUp = nullptr;
};

// ---------------------------------------------------------------- expressions

// Expressions, lvalues and offsets are trivially destructible: a large
// program has millions of them, and their arena keeps no record to destroy
// them.
struct Constant {
  enum Kind : std::uint8_t { CInt64, CStr, CChr, CReal } kind = CInt64;
  IKind ikind = IKind::IInt;
  FKind fkind = FKind::FDouble;
  // A constant is read by its kind, so the two values share their room.
  union {
    long long intValue = 0; // CInt64 (as a 64-bit pattern); CChr: the char
    // CReal; of a complex kind, the constant is imaginary: realValue times i.
    double realValue;
  };
  OptionalSharedText text; // CInt64/CReal source text; CStr: the bytes (no NUL)
};

struct Exp {
  enum Kind : std::uint8_t {
    Const,
    Lval,
    SizeOf,
    SizeOfE,
    SizeOfStr,
    AlignOf,
    AlignOfE,
    UnOp,
    BinOp,
    CastE,
    AddrOf,
    StartOf
  } kind;
  cil::UnOp unop = cil::UnOp::Neg;
  cil::BinOp binop = cil::BinOp::PlusA;
  Constant constant;               // Const
  const cil::Lval *lval = nullptr; // Lval, AddrOf, StartOf
  const Type *type = nullptr;      // SizeOf, AlignOf, CastE; UnOp/BinOp: result type
  const Exp *e1 = nullptr;         // SizeOfE, AlignOfE, CastE, UnOp operand, BinOp left
  const Exp *e2 = nullptr;         // BinOp right

  // SizeOfStr: the string, kept in the constant's text.
  SharedText str() const { return *constant.text; }
};
static_assert(std::is_trivially_destructible_v<Exp>);

struct Offset {
  enum Kind { NoOffset, Field, Index } kind = NoOffset;
  const Fieldinfo *field = nullptr; // Field
  const Exp *index = nullptr;       // Index
  const Offset *next = nullptr;     // Field, Index: the rest of the chain (never null)
};

// The shared "no offset" that ends every chain.
const Offset *noOffset();

struct Lval {
  enum HostKind { Var, Mem } host = Var;
  Varinfo *var = nullptr;   // Var
  const Exp *mem = nullptr; // Mem: the address
  const Offset *offset = noOffset();
};

// ---------------------------------------------------------------- initialisers

struct InitEntry {
  const Offset *offset; // Field(f, NoOffset) or Index(i, NoOffset)
  const Init *init;
};

struct Init {
  enum Kind { SingleInit, CompoundInit } kind = SingleInit;
  const Exp *exp = nullptr;   // SingleInit
  const Type *type = nullptr; // CompoundInit
  std::vector<InitEntry> entries;
};

// ---------------------------------------------------------------- instructions

// An operand's symbolic name (`[name]`, "" when it has none) is what
// `%[name]` in the template refers to.
struct AsmOutput {
  std::string constraint;
  const cil::Lval *lval;
  std::string name = {};
};
struct AsmInput {
  std::string constraint;
  const Exp *exp;
  std::string name = {};
};

// What only an `asm` instruction has; like an expression, never changed
// once built.
struct InlineAsm {
  Attributes attrs;
  std::vector<std::string> templates;
  std::vector<AsmOutput> outputs;
  std::vector<AsmInput> inputs;
  std::vector<std::string> clobbers;
};

struct Instr {
  enum Kind : std::uint8_t { Set, Call, Asm } kind = Set;
  const cil::Lval *lval = nullptr;      // Set: target; Call: result, or none
  const Exp *exp = nullptr;             // Set: value; Call: the function
  std::vector<const Exp *> args;        // Call
  const InlineAsm *inlineAsm = nullptr; // Asm (never null)
  Location loc;
};

// ---------------------------------------------------------------- statements

struct Label {
  enum Kind { Named, Case, Default } kind = Named; // Named is CIL's Label(name, loc, fromSource)
  std::string name;                                // Named
  bool fromSource = true;                          // Named
  const Exp *exp = nullptr;                        // Case
  Location loc;
};

struct Block {
  Attributes battrs;
  std::vector<Stmt *> bstmts;
};

struct Stmt {
  enum Kind : std::uint8_t {
    Instr,
    Return,
    Goto,
    Break,
    Continue,
    If,
    Switch,
    Loop,
    Block
  } kind = Instr;
  int sid = -1;
  std::vector<cil::Label> labels;
  std::vector<const cil::Instr *> instrs; // Instr
  const Exp *exp = nullptr;               // Return (none when null), If condition, Switch value
  Stmt *target = nullptr;                 // Goto (the referenced statement; may be changed)
  cil::Block *body = nullptr;             // If: then; Switch, Loop, Block: the block
  cil::Block *elseBlock = nullptr;        // If
  std::vector<Stmt *> cases;              // Switch: the statements that carry its labels
  Location loc;                           // all kinds but Instr and Block
};

// ---------------------------------------------------------------- functions, globals, files

struct Fundec {
  Varinfo *svar = nullptr;
  std::vector<Varinfo *> sformals;
  std::vector<Varinfo *> slocals;
  int smaxid = 0;
  Block *sbody = nullptr;
};

struct Global {
  enum Kind {
    GType,
    GCompTag,
    GCompTagDecl,
    GEnumTag,
    GEnumTagDecl,
    GVarDecl,
    GVar,
    GFun,
    GAsm,
    GPragma,
    GText
  } kind;
  Typeinfo *typeinfo = nullptr; // GType
  Compinfo *compinfo = nullptr; // GCompTag, GCompTagDecl
  Enuminfo *enuminfo = nullptr; // GEnumTag, GEnumTagDecl
  Varinfo *varinfo = nullptr;   // GVarDecl, GVar
  const Init *init = nullptr;   // GVar: the initialiser, or none (changed in place by visitors)
  Fundec *fundec = nullptr;     // GFun
  std::string text;             // GAsm, GText
  Attribute pragma;             // GPragma
  Location loc;                 // all kinds but GText
};

struct File {
  std::string fileName;
  std::vector<Global *> globals;
  Fundec *globinit = nullptr;
  bool globinitcalled = false;

  // Where this file's nodes live. Merging keeps the inputs' arenas alive.
  std::shared_ptr<Arena> arena = std::make_shared<Arena>();
  std::vector<std::shared_ptr<Arena>> keptArenas;
};

} // namespace cil
