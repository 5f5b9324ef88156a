// File-level declarations: the walk over the translation unit in source
// order, global variables and prototypes sharing one varinfo, tentative
// definitions, typedefs and tag declarations, and the two lists of globals
// (docs/lowering.md, "Globals and declarations").

#include "cil/equality.h"
#include "cil/machine.h"
#include "frontc/clang_setup.h"
#include "frontc/converter.h"

#include <clang/AST/Attr.h>
#include <clang/AST/DeclBase.h>
#include <clang/AST/DeclCXX.h>

namespace Frontc {

Converter::Converter(ParsedUnit &unit, cil::File &file)
    : ctx(unit.context()), sm(unit.context().getSourceManager()), file(file), arena(*file.arena),
      unit_(unit) {}

cil::Location Converter::location(clang::SourceLocation loc) {
  if (loc.isInvalid()) return cil::locUnknown;
  // A statement, its expression and its instruction often ask for one place.
  if (loc == lastAsked_) return lastLocation_;
  lastAsked_ = loc;
  lastLocation_ = locationOf(loc);
  return lastLocation_;
}

// The line of an expansion point in a file without line markers is its
// line in the file: a search in the file's line table, without the presumed
// location's column and file name (the most frequent question of the
// conversion).
cil::Location Converter::locationOf(clang::SourceLocation loc) {
  auto [fid, offset] = sm.getDecomposedExpansionLoc(loc);
  if (fid != plainFile_ || fid.isInvalid()) {
    bool invalid = false;
    const clang::SrcMgr::SLocEntry &entry = sm.getSLocEntry(fid, &invalid);
    if (invalid || !entry.isFile() || entry.getFile().hasLineDirectives())
      return presumedLocation(loc);
    cil::Location first = presumedLocation(loc);
    if (first.file.empty()) return first;
    plainFile_ = fid;
    plainFileName_ = first.file;
    return first;
  }
  bool invalid = false;
  unsigned line = sm.getLineNumber(fid, offset, &invalid);
  if (invalid) return cil::locUnknown;
  return {static_cast<int>(line), plainFileName_, static_cast<int>(offset)};
}

cil::Location Converter::presumedLocation(clang::SourceLocation loc) {
  clang::SourceLocation expansion = sm.getExpansionLoc(loc);
  clang::PresumedLoc presumed = sm.getPresumedLoc(expansion);
  if (presumed.isInvalid()) return cil::locUnknown;
  // Most locations in a row are in one file: its interned name is kept.
  static thread_local std::string lastRaw;
  static thread_local std::string_view lastInterned;
  // The name byte for byte: a backslash is part of a file name here, and
  // the detail writer opens the file by this name to find columns.
  if (lastInterned.empty() || lastRaw != presumed.getFilename()) {
    lastRaw = presumed.getFilename();
    lastInterned = cil::internFileName(lastRaw);
  }
  return {static_cast<int>(presumed.getLine()), lastInterned,
          static_cast<int>(sm.getFileOffset(expansion))};
}

void Converter::unsupported(clang::SourceLocation loc, const std::string &what) {
  cil::Location where = loc.isValid() ? location(loc) : cil::currentLoc;
  if (givingUpBody) throw UnrepresentableBody{where, "Cannot represent " + what};
  cil::errorLoc(where, "Cannot represent " + what);
}

void Converter::pushGlobal(cil::Global *g) {
  switch (g->kind) {
  case cil::Global::GType:
  case cil::Global::GCompTag:
  case cil::Global::GCompTagDecl:
  case cil::Global::GEnumTag:
  case cil::Global::GEnumTagDecl:
    typeGlobals.push_back(g);
    return;
  case cil::Global::GPragma:
    (g->pragma.name == "pack" ? typeGlobals : varGlobals).push_back(g);
    return;
  default:
    varGlobals.push_back(g);
    return;
  }
}

cil::Global *Converter::pushGlobal(cil::Global::Kind kind, cil::Location loc) {
  cil::Global *g = cil::mkGlobal(arena, kind, loc);
  pushGlobal(g);
  return g;
}

void Converter::convertFile() {
  // CIL's built-ins are announced at the start of every file, so that a
  // local or a typedef of the same name is renamed as CIL renames it.
  if (!cil::msvcMode)
    for (const auto &entry : cil::gccBuiltins())
      names.announce("", entry.first);

  const clang::TranslationUnitDecl *tu = ctx.getTranslationUnitDecl();
  for (clang::Decl *d : tu->decls()) {
    if (d->isImplicit()) continue;
    emitPragmasBefore(d->getBeginLoc());
    cil::currentLoc = declLocation(d);
    // An anonymous tag written in a declaration with declarators is named
    // after the first declarator (`__anonstruct_s_1`), which converts it.
    if (const auto *tag = llvm::dyn_cast<clang::TagDecl>(d);
        tag && tag->getName().empty() && !tag->isFreeStanding())
      continue;
    try {
      convertTopLevelDecl(d);
    } catch (const Errormsg::Error &) {
      std::string name;
      if (const auto *nd = llvm::dyn_cast<clang::NamedDecl>(d)) name = nd->getNameAsString();
      cil::Global *g = pushGlobal(cil::Global::GAsm, cil::currentLoc);
      g->text = "booo - error in global " + name + " (" + cil::d_loc(cil::currentLoc) + ")";
    }
  }
  emitPragmasBefore(clang::SourceLocation());
  finishFile();
}

void Converter::convertTopLevelDecl(clang::Decl *d) {
  if (auto *vd = llvm::dyn_cast<clang::VarDecl>(d)) {
    convertGlobalVar(vd);
  } else if (auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d)) {
    if (fd->doesThisDeclarationHaveABody()) {
      if (sm.isInSystemHeader(fd->getLocation()))
        convertSystemFunctionDefinition(fd);
      else
        convertFunctionDefinition(fd);
    } else if (sm.isInSystemHeader(fd->getLocation())) {
      convertSystemDeclaration(fd);
    } else {
      convertPrototype(fd);
    }
  } else if (auto *td = llvm::dyn_cast<clang::TypedefNameDecl>(d)) {
    if (sm.isInSystemHeader(td->getLocation()))
      convertSystemDeclaration(td);
    else
      convertTypedef(td);
  } else if (auto *tag = llvm::dyn_cast<clang::TagDecl>(d)) {
    convertTagDecl(tag);
  } else if (auto *as = llvm::dyn_cast<clang::FileScopeAsmDecl>(d)) {
    cil::Global *g = pushGlobal(cil::Global::GAsm, cil::currentLoc);
    g->text = as->getAsmString()->getString().str();
  } else if (llvm::isa<clang::StaticAssertDecl>(d) || llvm::isa<clang::EmptyDecl>(d)) {
    // Nothing in the model.
  } else {
    unsupported(d->getBeginLoc(), std::string("the declaration kind ") + d->getDeclKindName());
  }
}

namespace {

cil::Storage storageOf(const clang::DeclaratorDecl *d) {
  clang::StorageClass sc = clang::SC_None;
  if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(d))
    sc = vd->getStorageClass();
  else if (const auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d))
    sc = fd->getStorageClass();
  switch (sc) {
  case clang::SC_Static:
    return cil::Storage::Static;
  case clang::SC_Extern:
    return cil::Storage::Extern;
  case clang::SC_Register:
    return cil::Storage::Register;
  default:
    // A function declarator without storage class is extern; a definition
    // says otherwise when it comes.
    if (const auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d))
      return fd->doesThisDeclarationHaveABody() ? cil::Storage::NoStorage : cil::Storage::Extern;
    return cil::Storage::NoStorage;
  }
}

// Redeclaration, in the cases C programs meet: a missing prototype or array
// length is filled in, parameter names of the newer declaration win.
const cil::Type *combineTypes(cil::Arena &a, const cil::Type *oldT, const cil::Type *newT) {
  if (oldT->kind == cil::Type::TFun && newT->kind == cil::Type::TFun) {
    if (cil::hasAttribute("missingproto", oldT->attrs) || !oldT->params) return newT;
    if (!newT->params) return oldT;
    if (oldT->params->size() != newT->params->size()) return newT;
    std::vector<cil::Param> params = *newT->params;
    for (size_t i = 0; i < params.size(); ++i) {
      const cil::Param &before = (*oldT->params)[i];
      // An equal parameter stays the one already made, so that a function
      // defined earlier keeps its formals' types shared with its type.
      if ((params[i].name.empty() || params[i].name == before.name) &&
          cil::typeEqual(params[i].type, before.type) &&
          cil::attributesEqual(params[i].attrs, before.attrs))
        params[i] = before;
      else if (params[i].name.empty())
        params[i].name = before.name;
    }
    return cil::mkFunType(a, newT->base, std::move(params), newT->isVarArg,
                          cil::addAttributes(oldT->attrs, newT->attrs));
  }
  if (oldT->kind == cil::Type::TArray && newT->kind == cil::Type::TArray) {
    if (!oldT->length && newT->length) return newT;
    return oldT;
  }
  return oldT;
}

bool definedBefore(const clang::FunctionDecl *fd) {
  for (const clang::FunctionDecl *d = fd->getPreviousDecl(); d; d = d->getPreviousDecl())
    if (d->doesThisDeclarationHaveABody()) return true;
  return false;
}

// The parameters of `oldT` under the rest of `newT`, when both list them.
const cil::Type *keepParameters(cil::Arena &a, const cil::Type *oldT, const cil::Type *newT) {
  if (oldT->kind != cil::Type::TFun || newT->kind != cil::Type::TFun || !oldT->params ||
      !newT->params || oldT->params->size() != newT->params->size())
    return newT;
  return cil::mkFunType(a, newT->base, *oldT->params, newT->isVarArg, newT->attrs);
}

} // namespace

void Converter::renameStaticLocalNamed(const std::string &name) {
  auto it = staticLocals.find(name);
  if (it == staticLocals.end()) return;
  cil::Varinfo *local = it->second;
  staticLocals.erase(it);
  local->vname = names.announce("", name);
  staticLocals[local->vname] = local;
}

cil::Varinfo *Converter::globalVarinfo(const clang::DeclaratorDecl *d) {
  const clang::Decl *key = d->getCanonicalDecl();
  if (auto it = varinfos_.find(key); it != varinfos_.end()) return it->second;
  const auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d);
  std::string name = d->getName().str();
  if (fd && fd->isImplicit()) {
    // A call to an undeclared function: built-ins are known (the table, or
    // Clang's prototype), everything else is `int ()` declared right here.
    if (cil::Varinfo *b = builtinVar(name, fd)) {
      varinfos_[key] = b;
      return b;
    }
    auto *vi = arena.make<cil::Varinfo>();
    vi->vname = name;
    names.announce("", name);
    renameStaticLocalNamed(name);
    // On x86_64 `int ()` would cut a returned pointer or size_t to 32 bits:
    // a library function GCC knows gets the prototype GCC gives it. (On i386
    // the two agree on every call, and CIL's `int ()` stays.)
    const cil::Type *library =
        cil::machine().kind == cil::MachineKind::X86_64 ? libraryFunctionType(name) : nullptr;
    cil::Attributes missing;
    cil::addAttribute(missing, cil::Attribute{"missingproto", {}});
    vi->vtype =
        library ? library : cil::mkFunType(arena, cil::intType(), std::nullopt, false, missing);
    vi->vstorage = cil::Storage::Extern;
    vi->vglob = true;
    vi->vdecl = cil::locUnknown;
    numberVar(vi);
    varinfos_[key] = vi;
    cil::Global *g = pushGlobal(cil::Global::GVarDecl, cil::currentLoc);
    g->varinfo = vi;
    globalStates_[vi].firstDecl = g;
    return vi;
  }
  auto *vi = arena.make<cil::Varinfo>();
  vi->vname = name;
  names.announce("", name);
  renameStaticLocalNamed(name);
  DeclAttrs attrs = declAttributes(d);
  if (fd) {
    const cil::Type *t = functionType(fd);
    if (!attrs.function.empty())
      t = cil::typeWithAttrs(arena, t, cil::addAttributes(t->attrs, attrs.function));
    if (!attrs.type.empty())
      t = cil::mkFunType(arena, addAttributesToBase(arena, t->base, attrs.type), t->params,
                         t->isVarArg, t->attrs);
    vi->vtype = t;
  } else {
    vi->vtype = addAttributesToBase(arena, convertDeclType(d, name), attrs.type);
  }
  vi->vattr = attrs.name;
  vi->vstorage = storageOf(d);
  vi->vglob = true;
  vi->vinline = fd && fd->isInlineSpecified() && fd->doesThisDeclarationHaveABody();
  vi->vdecl = location(d->getLocation());
  numberVar(vi);
  varinfos_[key] = vi;
  return vi;
}

cil::Varinfo *Converter::externInlineCopy(const clang::FunctionDecl *fd, cil::Varinfo *vi) {
  const clang::Decl *key = fd->getCanonicalDecl();
  cil::Varinfo *original = extinlineOriginals_.try_emplace(key, vi).first->second;
  auto *copy = arena.make<cil::Varinfo>(*original);
  copy->vname = names.announce("", original->vname + "__extinline");
  copy->vstorage = cil::Storage::Static;
  // GCC takes gnu_inline only on extern definitions.
  copy->vattr = cil::dropAttribute("gnu_inline", original->vattr);
  copy->vinline = true;
  numberVar(copy);
  // The name itself stays a declaration; only a definition of its own can
  // make it inline.
  original->vinline = false;
  varinfos_[key] = copy;
  return copy;
}

cil::Varinfo *Converter::externInlineOriginal(const clang::FunctionDecl *fd) {
  const clang::Decl *key = fd->getCanonicalDecl();
  auto it = extinlineOriginals_.find(key);
  if (it == extinlineOriginals_.end()) return nullptr;
  cil::Varinfo *original = it->second;
  varinfos_[key] = original;
  extinlineOriginals_.erase(it);
  return original;
}

namespace {

// The storage of a redeclaration: an equal or `extern` storage keeps the
// old one (`extern int x; int x;` is one variable, not extern); any other
// replaces it.
cil::Storage mergeStorage(cil::Storage oldS, cil::Storage newS) {
  if (newS == oldS || newS == cil::Storage::Extern) return oldS;
  return newS;
}

} // namespace

void Converter::convertGlobalVar(const clang::VarDecl *vd) {
  bool known = varinfos_.count(vd->getCanonicalDecl()) != 0;
  cil::Varinfo *vi = globalVarinfo(vd);
  if (known) {
    // Every redeclaration's varinfo consumes an id, as in CIL.
    skipVarId();
    vi->vstorage = mergeStorage(vi->vstorage, storageOf(vd));
    DeclAttrs attrs = declAttributes(vd);
    vi->vattr = cil::addAttributes(vi->vattr, attrs.name);
    vi->vtype = combineTypes(arena, vi->vtype, convertDeclType(vd, vi->vname));
  }
  GlobalState &state = globalStates_[vi];
  if (const clang::Expr *init = vd->getInit()) {
    if (state.initialised) cil::error("Global " + vi->vname + " was already defined");
    const cil::Type *t = vi->vtype;
    const cil::Init *converted = convertInit(init, t, /*staticStorage=*/true);
    vi->vtype = cil::unrollType(t);
    if (vi->vstorage == cil::Storage::Extern) vi->vstorage = cil::Storage::NoStorage;
    state.initialised = true;
    cil::Global *g = pushGlobal(cil::Global::GVar, cil::currentLoc);
    g->varinfo = vi;
    g->init = converted;
    return;
  }
  if (state.initialised) return;
  state.tentative = true;
  if (!known) {
    cil::Global *g = pushGlobal(cil::Global::GVarDecl, cil::currentLoc);
    g->varinfo = vi;
    state.firstDecl = g;
  }
}

void Converter::convertPrototype(const clang::FunctionDecl *fd) {
  bool known = varinfos_.count(fd->getCanonicalDecl()) != 0;
  cil::Varinfo *vi = globalVarinfo(fd);
  if (known) {
    skipVarId();
    vi->vstorage = mergeStorage(vi->vstorage, storageOf(fd));
    vi->vattr = cil::addAttributes(vi->vattr, declAttributes(fd).name);
    const cil::Type *declared = functionType(fd);
    // After the definition, the formals the body uses keep their names.
    if (definedBefore(fd)) declared = keepParameters(arena, vi->vtype, declared);
    vi->vtype = combineTypes(arena, vi->vtype, declared);
    if (globalStates_[vi].firstDecl) return;
  }
  cil::Global *g = pushGlobal(cil::Global::GVarDecl, cil::currentLoc);
  g->varinfo = vi;
  globalStates_[vi].firstDecl = g;
}

void Converter::convertTypedef(const clang::TypedefNameDecl *td) {
  const clang::Decl *key = td->getCanonicalDecl();
  if (typeinfos_.count(key) || isGccTypeKeyword(td->getName())) return;
  auto *ti = arena.make<cil::Typeinfo>();
  // Entered before its type: the type cannot refer back to it in C.
  typeinfos_[key] = ti;
  std::string written = td->getName().str();
  const cil::Type *t = nullptr;
  try {
    t = convertType(td->getUnderlyingType(), written);
    if (const clang::TypeSourceInfo *tsi = td->getTypeSourceInfo())
      t = withParameterNames(t, tsi->getTypeLoc());
  } catch (const Errormsg::Error &) {
    // No typedef without a type: every use fails again, as an error there.
    typeinfos_.erase(key);
    throw;
  }
  // In a typedef every attribute belongs to the type.
  DeclAttrs attrs = declAttributes(td);
  cil::Attributes all =
      cil::addAttributes(attrs.type, cil::addAttributes(attrs.name, attrs.function));
  if (!all.empty()) t = cil::typeWithAttrs(arena, t, cil::addAttributes(t->attrs, all));
  ti->ttype = t;
  ti->tname = names.announce("", written);
  cil::Global *g = pushGlobal(cil::Global::GType, cil::currentLoc);
  g->typeinfo = ti;
}

void Converter::convertTagDecl(const clang::TagDecl *tag) {
  if (const auto *rd = llvm::dyn_cast<clang::RecordDecl>(tag)) {
    if (rd->isThisDeclarationADefinition()) {
      defineRecord(rd, {});
    } else if (rd->isFreeStanding()) {
      // `struct S;` declares again even when the reference rule just did.
      cil::Compinfo *ci = compinfoFor(rd, {});
      cil::Global *g = pushGlobal(cil::Global::GCompTagDecl, cil::currentLoc);
      g->compinfo = ci;
    }
    return;
  }
  if (const auto *ed = llvm::dyn_cast<clang::EnumDecl>(tag)) {
    if (ed->isThisDeclarationADefinition()) {
      defineEnum(ed, {});
    } else if (ed->isFreeStanding()) {
      cil::Enuminfo *ei = enuminfoFor(ed, {});
      cil::Global *g = pushGlobal(cil::Global::GEnumTagDecl, cil::currentLoc);
      g->enuminfo = ei;
    }
  }
}

void Converter::finishFile() {
  for (cil::Global *g : varGlobals) {
    if (g->kind != cil::Global::GVarDecl || !g->varinfo) continue;
    cil::Varinfo *vi = g->varinfo;
    if (cil::isFunctionType(vi->vtype) || vi->vstorage == cil::Storage::Extern) continue;
    auto it = globalStates_.find(vi);
    if (it == globalStates_.end() || !it->second.tentative || it->second.initialised ||
        it->second.firstDecl != g)
      continue;
    g->kind = cil::Global::GVar;
  }
  file.globals.clear();
  file.globals.reserve(typeGlobals.size() + varGlobals.size());
  file.globals.insert(file.globals.end(), typeGlobals.begin(), typeGlobals.end());
  file.globals.insert(file.globals.end(), varGlobals.begin(), varGlobals.end());
}

} // namespace Frontc
