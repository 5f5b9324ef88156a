#pragma once

// The converter: one Clang translation unit into one cil::File, as CIL's
// cabs2cil builds it. One Converter per file; it owns every piece of state the
// conversion threads through:
//
//   names        CIL's alpha-renaming table (names.cpp). Globals, typedefs,
//                tags and enumerators are announced permanently; a function
//                definition opens an undo scope (beginFunction/endFunction)
//                so formals, locals, temporaries and CIL-made labels restart
//                in every function.
//   typeGlobals  the two lists of globals: pushGlobal() puts GType/GCompTag/
//   varGlobals   GCompTagDecl/GEnumTag/GEnumTagDecl and `pack` pragmas into
//                the first, everything else into the second; finish()
//                concatenates them into file.globals.
//   arena        the file's arena: every node is made there.
//   anonCounter  the per-file counter behind __anonstruct_x_N and
//                wide_stringN; anonFieldCounter numbers __annonCompFieldN.
//   varinfos, compinfos, enuminfos, typeinfos
//                Clang declarations (canonical decl) -> model descriptors.
//
// Function bodies. functions.cpp makes the Fundec of every definition (the
// varinfo, the formals renamed as CIL renames them, the function type rebuilt
// from them) and then calls convertFunctionBody(), the single hook where the
// statement/expression converter plugs in. A FunctionContext carries the
// per-function state; the body converter may add members to it. While a body
// is converted:
//   - locals are made with newLocal() (announced, appended to slocals);
//   - globals the body produces (static locals, implicit prototypes, wide
//     strings, block-scope externs) go through pushGlobal() and land before
//     the function's GFun, which is pushed after the body;
//   - local typedefs/tags are converted with the same type functions and land
//     in the type list, as CIL moves them to file scope;
//   - builtinVar(name) gives the varinfo of a CIL GCC built-in and, the first
//     time, pushes its GVarDecl (before the GFun of the current function).
//
// Everything here runs on the caller's thread; recursion follows only the
// nesting of types and initialisers, never the length of a list.

#include "cil/builtins.h"
#include "cil/cil.h"
#include "cil/errormsg.h"
#include "cil/model.h"
#include "frontc/type_cache.h"

#include <clang/AST/ASTContext.h>
#include <clang/AST/Decl.h>
#include <clang/AST/Expr.h>
#include <clang/AST/Type.h>
#include <clang/AST/TypeLoc.h>
#include <clang/Basic/SourceManager.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Frontc {

struct ParsedUnit;
struct RecordedPragma;

// CIL's renaming table (names.cpp). Names live in spaces: "" for ordinary
// identifiers, "struct " (structs and unions), "enum ", "label ".
class NameTable {
public:
  // Announces `name`; returns it unchanged or with a fresh ___N suffix.
  // Permanent announcements survive endScope(); the others (formals,
  // locals, temporaries, CIL-made labels) are undone by it.
  std::string announce(std::string_view space, std::string_view name, bool permanent = true);
  void beginScope();
  void endScope();
  bool inScope() const { return scopeOpen_; }

private:
  struct Undo {
    std::string key;
    bool existed;
    long long previous;
  };
  std::unordered_map<std::string, long long> table_;
  std::vector<Undo> undo_;
  bool scopeOpen_ = false;
};

// Raised by `unsupported` while a system header's function body may be given
// up: the body is dropped and the function kept as a declaration. It is an
// Errormsg::Error, so that every step it unwinds undoes what it began (a
// typedef entered before its type).
struct UnrepresentableBody : Errormsg::Error {
  UnrepresentableBody() = default;
  UnrepresentableBody(cil::Location where, std::string message)
      : where(where), message(std::move(message)) {}
  cil::Location where;
  std::string message;
};

// Per-function state, alive while one definition is converted.
struct FunctionContext {
  cil::Fundec *fundec = nullptr;
  const clang::FunctionDecl *decl = nullptr;
  // Clang local declarations (formals included) -> their varinfo, and back.
  std::unordered_map<const clang::Decl *, cil::Varinfo *> locals;
  std::unordered_map<const cil::Varinfo *, const clang::Decl *> localDecls;
  void bindLocal(const clang::Decl *d, cil::Varinfo *vi) {
    locals[d] = vi;
    localDecls[vi] = d;
  }
  // __constr_expr_N restarts in every function.
  int compoundLiteralCounter = 0;
  // Labels whose address is taken (`&&L` is `(void *)n`), numbered from 0 in
  // order of first use; bodies and static-local initialisers share the
  // numbering.
  std::vector<std::string> addressedLabels;
  std::unordered_map<std::string, int> addressedLabelNumbers;
  int labelNumber(const std::string &name) {
    auto [it, inserted] =
        addressedLabelNumbers.emplace(name, static_cast<int>(addressedLabels.size()));
    if (inserted) addressedLabels.push_back(name);
    return it->second;
  }
};

// Variable ids and struct keys (numbering.cpp). They count on over every
// file of the run; a conversion numbers its own file from 1 and
// Frontc::place moves them after those of the files before it.
// Gives `vi` the next variable id.
void numberVar(cil::Varinfo *vi);
// Uses up a variable id, as CIL does for the varinfos it makes and drops.
void skipVarId();
// Gives `ci` the next struct key.
void numberComp(cil::Compinfo *ci);

class Converter {
public:
  Converter(ParsedUnit &unit, cil::File &file);

  // Converts the whole unit and fills file.globals.
  void convertFile();

  // ---------------------------------------------------------------- shared
  clang::ASTContext &ctx;
  clang::SourceManager &sm;
  cil::File &file;
  cil::Arena &arena;
  NameTable names;
  std::vector<cil::Global *> typeGlobals;
  std::vector<cil::Global *> varGlobals;
  int anonCounter = 0;
  int anonFieldCounter = 0;
  // The function being converted, or none at file level.
  FunctionContext *currentFunction = nullptr;

  // Location of a Clang source position (expansion point, line markers obeyed).
  cil::Location location(clang::SourceLocation loc);
  // Reports a construct the model cannot hold and raises Errormsg::Error.
  [[noreturn]] void unsupported(clang::SourceLocation loc, const std::string &what);

  void pushGlobal(cil::Global *g);
  cil::Global *pushGlobal(cil::Global::Kind kind, cil::Location loc);

  // ---------------------------------------------------------------- types.cpp
  // `hint` names anonymous tags first defined by this type
  // (`__anonstruct_<hint>_N`).
  const cil::Type *convertType(clang::QualType qt, std::string_view hint = {});
  // The type of a declaration, with the parameter names written in the
  // function types it contains (`int (*cb)(int code)`): CIL keeps them.
  const cil::Type *convertDeclType(const clang::DeclaratorDecl *d, std::string_view hint = {});
  // `t` with the parameter names that `loc` (where t was written) gives.
  const cil::Type *withParameterNames(const cil::Type *t, clang::TypeLoc loc);
  // Qualifiers as CIL attributes (const, restrict, volatile).
  cil::Attributes qualifierAttrs(clang::Qualifiers q);
  cil::Compinfo *compinfoFor(const clang::RecordDecl *rd, std::string_view hint);
  cil::Enuminfo *enuminfoFor(const clang::EnumDecl *ed, std::string_view hint);
  cil::Typeinfo *typeinfoFor(const clang::TypedefNameDecl *td);
  // Converts a tag definition (fields or items) and pushes its global.
  void defineRecord(const clang::RecordDecl *def, std::string_view hint);
  void defineEnum(const clang::EnumDecl *def, std::string_view hint);
  // GCC attributes of a declaration, split as CIL places them: by the class
  // of the attribute's name (name, function type, type) and by where it was
  // written (types.cpp).
  struct DeclAttrs {
    cil::Attributes name;     // vattr / fattr
    cil::Attributes type;     // on the declared type
    cil::Attributes function; // on the function type
  };
  DeclAttrs declAttributes(const clang::Decl *d);
  // A GNU attribute read back from its source text (`name(args)`, with
  // CIL's attribute arguments), or nothing when the text is not at hand.
  std::optional<cil::Attribute> attributeAsWritten(const clang::Attr *a);
  // The attributes of `d` that Clang dropped as unknown (unknown_attributes.cpp).
  void addUnknownAttributes(const clang::Decl *d, DeclAttrs &out);

  // Enumerator -> its value (typed as the enum when CIL decides casts) and
  // its enum.
  struct EnumValue {
    const cil::Exp *value;
    cil::Enuminfo *enuminfo;
  };
  std::unordered_map<const clang::EnumConstantDecl *, EnumValue> enumValues;
  // The enum whose enumerator value `e` is (the very node stored in
  // enumValues), or nullptr: such a value is typed as the enum when CIL
  // decides casts, though its typeOf is int.
  cil::Enuminfo *enumeratorEnum(const cil::Exp *e) const {
    auto it = enumeratorTypes_.find(e);
    return it == enumeratorTypes_.end() ? nullptr : it->second;
  }
  // The fieldinfo of a converted struct or union member.
  cil::Fieldinfo *fieldinfoFor(const clang::FieldDecl *fd);

  // ---------------------------------------------------------------- constants.cpp
  // An expression in CIL's constant context: literals, enumerators, sizeof,
  // folded operators, casts and address constants.
  const cil::Exp *convertConstExpr(const clang::Expr *e);
  // CIL's integer literal kind rule, from the spelling (constants.cpp).
  const cil::Exp *integerLiteral(const clang::IntegerLiteral *lit);
  // Plain cast of e from its type to t (a character constant counts as `char`).
  const cil::Exp *plainCast(const cil::Exp *e, const cil::Type *to);
  // The operand of sizeof or alignof: a constant of a kind narrower than int
  // (a folded cast) keeps its cast, since a bare literal has type int.
  const cil::Exp *sizedOperand(const cil::Exp *e);
  // CIL's view of e's type: typeOf, except that a character constant is char.
  const cil::Type *conversionType(const cil::Exp *e);
  // An lvalue in constant context (operands of &, member access, indexing).
  const cil::Lval *convertConstLval(const clang::Expr *e);

  // ---------------------------------------------------------------- complex.cpp
  // An imaginary literal (`2.0i`): a constant of a complex kind.
  const cil::Exp *imaginaryLiteral(const clang::ImaginaryLiteral *lit);

  // ---------------------------------------------------------------- initializers.cpp
  // Converts one scalar initialiser for a subobject of type `t` (already
  // cast to it). The default is the constant context of static storage;
  // locals pass their own (side effects, calls).
  using InitLeafConverter = std::function<const cil::Exp *(const clang::Expr *, const cil::Type *)>;
  // Normalised initialiser of an object of type `t` (initializers.cpp); `t`
  // gets its array length filled in when it had none. staticStorage: an array
  // lists its elements up to the highest explicit index only; otherwise every
  // element is listed.
  const cil::Init *convertInit(const clang::Expr *init, const cil::Type *&t, bool staticStorage,
                               const InitLeafConverter &leaf = {});
  // CIL's zero initialiser of a type: every named struct field, the first
  // named union member, every element of an array of known length.
  const cil::Init *zeroInit(const cil::Type *t);
  // A vector's initialiser list, listed as an array's is (vectors.cpp).
  const cil::Init *convertVectorInit(const clang::InitListExpr *list, const cil::Type *t,
                                     bool staticStorage, const InitLeafConverter &leaf);
  // Every element of a vector zero.
  const cil::Init *zeroVector(const cil::Type *t);
  // A compound literal at file scope: the global __constr_expr_N, pushed before
  // the declaration that contains it. It is static, as the literal is (static
  // storage, no linkage); CIL made it external.
  cil::Varinfo *fileScopeCompoundLiteral(const clang::CompoundLiteralExpr *cl);
  // A wide string literal as its own global array wide_stringN, static for the
  // same reason.
  cil::Varinfo *wideStringGlobal(const clang::StringLiteral *s);
  // __constr_expr_N at file scope: a function definition starts it again at
  // 0 and file-level literals continue from the last function's count.
  int compoundLiteralCounter = 0;

  // ---------------------------------------------------------------- decls.cpp
  void convertTopLevelDecl(clang::Decl *d);
  // The shared varinfo of a file-level (or block extern) variable or function.
  cil::Varinfo *globalVarinfo(const clang::DeclaratorDecl *d);
  void convertGlobalVar(const clang::VarDecl *vd);
  void convertPrototype(const clang::FunctionDecl *fd);
  void convertTypedef(const clang::TypedefNameDecl *td);
  void convertTagDecl(const clang::TagDecl *td);
  // An extern inline definition with GNU semantics (it emits no code of its
  // own) is a static copy <name>__extinline, which the name means from then on.
  // A C99 extern inline definition is an external one and keeps its name. A
  // later plain definition takes the name back.
  cil::Varinfo *externInlineCopy(const clang::FunctionDecl *fd, cil::Varinfo *vi);
  // The varinfo an __extinline copy stands for (now bound again), or nullptr.
  cil::Varinfo *externInlineOriginal(const clang::FunctionDecl *fd);
  // Static locals by name. A global declared later with the same name is
  // another variable: the static local then takes the next ___N name, so
  // that the printed file does not join the two.
  std::unordered_map<std::string, cil::Varinfo *> staticLocals;
  void renameStaticLocalNamed(const std::string &name);
  // Turns tentative GVarDecls into GVars and joins the two lists.
  void finishFile();

  // ---------------------------------------------------------------- functions.cpp
  void convertFunctionDefinition(const clang::FunctionDecl *fd);
  // ---------------------------------------------------------------- system_bodies.cpp
  // A definition in a system header whose body the model cannot hold is kept
  // as a declaration, with a warning; the body is noted as given up.
  void convertSystemFunctionDefinition(const clang::FunctionDecl *fd);
  // A typedef or function prototype of a system header whose type the model
  // cannot hold is left out: the program cannot use it without failing there.
  void convertSystemDeclaration(const clang::Decl *d);
  // Runs `convert` giving up, not failing; false when it gave up.
  bool convertOrGiveUp(const std::function<void()> &convert, UnrepresentableBody *why = nullptr);
  // While set, `unsupported` gives up the body being converted instead of
  // reporting an error.
  bool givingUpBody = false;
  // Starts and ends the name scope of a function.
  void beginFunction(FunctionContext &fc);
  void endFunction(FunctionContext &fc);
  // A new local of the current function: announced, appended to slocals.
  cil::Varinfo *newLocal(std::string_view name, const cil::Type *t, cil::Location loc);
  // Varinfo of a GCC built-in (nullptr if `name` is none); its GVarDecl is
  // pushed the first time it is used. A built-in missing from the table but
  // known to Clang (`clangDecl`, its implicit declaration) gets Clang's
  // prototype: CIL would make it `int ()`, which changes what a call means.
  // `genericType` is the type given to a type-generic built-in that neither
  // the table nor Clang declares (the atomic operations).
  cil::Varinfo *builtinVar(const std::string &name, const clang::FunctionDecl *clangDecl = nullptr,
                           const cil::Type *genericType = nullptr);
  // The prototype of a Clang built-in (type-generic ones: `R ()`), or
  // nullptr when it has no C type.
  const cil::Type *clangBuiltinType(const clang::FunctionDecl *fd);
  // The prototype GCC gives a library function it knows (memset, strlen,
  // exit...) when a call finds it undeclared, or nullptr: Clang's table of
  // library built-ins, read as if built-ins were on. Null too when the
  // prototype needs a header's type (FILE, jmp_buf).
  const cil::Type *libraryFunctionType(llvm::StringRef name);

  // ---------------------------------------------------------------- pragmas.cpp
  // A pragma's text ("drune(off)") as CIL's attribute.
  static cil::Attribute pragmaAttribute(cil::Arena &arena, std::string_view text);
  void emitPragmasBefore(clang::SourceLocation loc);

private:
  ParsedUnit &unit_;
  size_t nextPragma_ = 0;
  // The last file whose locations took the short way (no #line in it) and
  // its interned name.
  clang::FileID plainFile_;
  std::string_view plainFileName_;

  // The last place asked for and its location.
  clang::SourceLocation lastAsked_;
  cil::Location lastLocation_;

  cil::Location locationOf(clang::SourceLocation loc);
  cil::Location presumedLocation(clang::SourceLocation loc);

  // The buffer of the last file whose characters a literal's spelling read.
  clang::FileID spelledFile_;
  llvm::StringRef spelledData_;

  // The characters from a spelling location on, or null.
  const char *characterData(clang::SourceLocation at);
  // The spelling of the number token at a spelling location.
  llvm::StringRef numberSpelling(clang::SourceLocation at, llvm::SmallVectorImpl<char> &buffer,
                                 bool *invalid);

  std::unordered_map<const clang::Decl *, cil::Varinfo *> varinfos_;
  std::unordered_map<const clang::Decl *, cil::Compinfo *> compinfos_;
  std::unordered_map<const clang::Decl *, cil::Enuminfo *> enuminfos_;
  std::unordered_map<const clang::Decl *, cil::Typeinfo *> typeinfos_;
  // Tags by "struct NAME"/"enum NAME" as written: CIL's reference rule reuses
  // any compinfo of that name.
  std::unordered_map<std::string, cil::Compinfo *> compsByName_;
  std::unordered_map<std::string, cil::Enuminfo *> enumsByName_;
  std::unordered_set<const cil::Compinfo *> definedComps_;
  std::unordered_set<const cil::Enuminfo *> definedEnums_;
  std::unordered_map<const clang::FieldDecl *, cil::Fieldinfo *> fieldinfos_;
  TypeCache types_{arena};
  std::unordered_map<const cil::Exp *, cil::Enuminfo *> enumeratorTypes_;

  // Per global varinfo: its first GVarDecl, whether it is tentative, whether
  // it has a definition with an initialiser.
  struct GlobalState {
    cil::Global *firstDecl = nullptr;
    bool tentative = false;
    bool initialised = false;
  };
  std::unordered_map<cil::Varinfo *, GlobalState> globalStates_;
  std::unordered_map<const clang::Decl *, cil::Varinfo *> extinlineOriginals_;
  std::unordered_map<std::string, cil::Varinfo *> builtins_;
  // Clang's built-ins as a compiler with built-ins on knows them (made on
  // the first undeclared call that needs them).
  std::unique_ptr<clang::IdentifierTable> libraryBuiltins_;
  std::unordered_set<cil::Varinfo *> builtinsDeclared_;

  const cil::Type *convertTypeNoQuals(const clang::Type *t, std::string_view hint);
  // __builtin_va_list.
  const cil::Type *vaListType();
  // A GCC vector type (vectors.cpp).
  const cil::Type *convertVectorType(const clang::VectorType *vt);
  const cil::Type *convertFunctionType(const clang::FunctionType *ft,
                                       const clang::FunctionDecl *names);

public:
  // Access for the body converter.
  // Whether t is the element of the machine's va_list when that is an array
  // (x86_64's __va_list_tag).
  bool isVaListElement(clang::QualType t) const;
  // A va_list parameter on x86_64 is a pointer to the list's record: the
  // model keeps it a va_list, as GCC reads the printed parameter, but sizeof
  // and __alignof__ measure it as a pointer (sizedType: the type they
  // measure for a value of type t).
  bool isAdjustedVaList(clang::QualType t) const;
  const cil::Type *sizedType(clang::QualType t);
  std::unordered_map<const clang::Decl *, cil::Varinfo *> &varinfoMap() { return varinfos_; }
  GlobalState &globalState(cil::Varinfo *vi) { return globalStates_[vi]; }
  // Location of the start of a declaration (its first specifier).
  cil::Location declLocation(const clang::Decl *d) { return location(d->getBeginLoc()); }
  // Converts a function type using the names of `fd`'s parameters.
  const cil::Type *functionType(const clang::FunctionDecl *fd);
};

// `name` or `name(args)` as one attribute with CIL's argument forms, or nothing
// when the text is not a single attribute (pragmas.cpp).
std::optional<cil::Attribute> parseAttribute(cil::Arena &arena, std::string_view text);

// An attribute's name without GCC's leading and trailing underscores.
std::string stripUnderscores(std::string_view name);

// Type names that are keywords for GCC (glibc typedefs them for Clang):
// uses see through them and no GType is made.
bool isGccTypeKeyword(llvm::StringRef name);

// `t` rebuilt with `extra` added to its innermost non-derived type.
const cil::Type *addAttributesToBase(cil::Arena &a, const cil::Type *t,
                                     const cil::Attributes &extra);

// The usual arithmetic conversion when an operand is complex (complex.cpp):
// the complex kind of the wider real part, the left type when it is that
// one; none when neither operand is complex.
const cil::Type *complexConversion(const cil::Type *t1, const cil::Type *t2);
// Integer promotion (small kinds and enums become int, keeping the operand's
// attributes) and the usual arithmetic conversion (arithmetic_conversions.cpp).
const cil::Type *integralPromotion(cil::Arena &a, const cil::Type *t);
const cil::Type *arithmeticConversion(cil::Arena &a, const cil::Type *t1, const cil::Type *t2);
// The type an operand of an operation in `result` is converted to: a real
// operand of a complex operation stays real, in the type of the real part,
// as GCC computes it (`x * z` is not `(x + 0i) * z`).
const cil::Type *operandType(const cil::Type *operand, const cil::Type *result);

// Hook for function bodies: fills fc.fundec->sbody (and slocals) from the
// definition's body. Called from functions.cpp, defined in stmts.cpp with
// the rest of the statement converter.
void convertFunctionBody(Converter &conv, FunctionContext &fc);

} // namespace Frontc
