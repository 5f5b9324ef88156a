// Function definitions: the shared varinfo, the formals renamed as CIL
// renames them, the type rebuilt from the formals, the body through
// convertFunctionBody(), and the GFun pushed after everything the body
// pushed (docs/lowering.md, "Globals and declarations").

#include "frontc/converter.h"

namespace Frontc {

void Converter::beginFunction(FunctionContext &fc) {
  names.beginScope();
  currentFunction = &fc;
}

void Converter::endFunction(FunctionContext &) {
  names.endScope();
  currentFunction = nullptr;
}

cil::Varinfo *Converter::newLocal(std::string_view name, const cil::Type *t, cil::Location loc) {
  auto *vi = arena.make<cil::Varinfo>();
  vi->vname = names.announce("", name, /*permanent=*/false);
  vi->vtype = t;
  vi->vdecl = loc;
  numberVar(vi);
  if (currentFunction) currentFunction->fundec->slocals.push_back(vi);
  return vi;
}

cil::Varinfo *Converter::builtinVar(const std::string &name, const clang::FunctionDecl *clangDecl,
                                    const cil::Type *genericType) {
  if (cil::msvcMode) return nullptr;
  auto &table = cil::gccBuiltins();
  auto entry = table.find(name);
  cil::Varinfo *&vi = builtins_[name];
  if (!vi) {
    const cil::Type *type = nullptr;
    if (entry != table.end()) {
      const cil::BuiltinSignature &sig = entry->second;
      std::optional<std::vector<cil::Param>> params;
      if (!sig.noProto) {
        params.emplace();
        for (const cil::Type *p : sig.params)
          params->push_back(cil::Param{"", p, {}});
      }
      type = cil::mkFunType(arena, sig.returnType, std::move(params), sig.isVarArg);
    } else if (clangDecl && clangDecl->getBuiltinID() != 0) {
      type = clangBuiltinType(clangDecl);
    } else {
      type = genericType;
    }
    if (!type) {
      builtins_.erase(name);
      return nullptr;
    }
    vi = arena.make<cil::Varinfo>();
    vi->vname = name;
    vi->vtype = type;
    vi->vglob = true;
    vi->vdecl = cil::locUnknown;
    numberVar(vi);
  }
  // Declared once, before the first global that uses it, so that later
  // stages find the variable (the printer leaves CIL's own out).
  if (builtinsDeclared_.insert(vi).second) {
    cil::Global *g = pushGlobal(cil::Global::GVarDecl, cil::currentLoc);
    g->varinfo = vi;
  }
  return vi;
}

const cil::Type *Converter::clangBuiltinType(const clang::FunctionDecl *fd) {
  // Type-generic built-ins have a custom type check; Clang declares them
  // `R (...)`, which C spells `R ()`.
  const auto *proto = fd->getType()->getAs<clang::FunctionProtoType>();
  const cil::Type *ret = convertType(fd->getReturnType());
  if (!proto || (proto->isVariadic() && proto->getNumParams() == 0)) {
    // A generic result (the __sync family) has no single C type.
    if (cil::isVoidType(ret) && ctx.BuiltinInfo.hasCustomTypechecking(fd->getBuiltinID()))
      return nullptr;
    return cil::mkFunType(arena, ret, std::nullopt, false);
  }
  std::vector<cil::Param> params;
  for (clang::QualType p : proto->getParamTypes())
    params.push_back(cil::Param{"", convertType(p), {}});
  return cil::mkFunType(arena, ret, std::move(params), proto->isVariadic());
}

const cil::Type *Converter::libraryFunctionType(llvm::StringRef name) {
  if (!libraryBuiltins_) {
    // The parse runs with -fno-builtin, which leaves library functions out
    // of the identifiers; a table of its own has them.
    clang::LangOptions withBuiltins = ctx.getLangOpts();
    withBuiltins.NoBuiltin = false;
    withBuiltins.NoBuiltinFuncs.clear();
    libraryBuiltins_ = std::make_unique<clang::IdentifierTable>(withBuiltins);
    ctx.BuiltinInfo.initializeBuiltins(*libraryBuiltins_, withBuiltins);
  }
  const unsigned id = libraryBuiltins_->get(name).getBuiltinID();
  if (id == 0 || !ctx.BuiltinInfo.isPredefinedLibFunction(id)) return nullptr;
  clang::ASTContext::GetBuiltinTypeError error = clang::ASTContext::GE_None;
  clang::QualType t = ctx.GetBuiltinType(id, error);
  const auto *proto = t.isNull() ? nullptr : t->getAs<clang::FunctionProtoType>();
  if (error != clang::ASTContext::GE_None || !proto) return nullptr;
  std::vector<cil::Param> params;
  for (clang::QualType p : proto->getParamTypes())
    params.push_back(cil::Param{"", convertType(p), {}});
  return cil::mkFunType(arena, convertType(proto->getReturnType()), std::move(params),
                        proto->isVariadic());
}

void Converter::convertFunctionDefinition(const clang::FunctionDecl *fd) {
  cil::Location defLoc = location(fd->getBeginLoc());
  bool known = varinfos_.count(fd->getCanonicalDecl()) != 0;
  cil::Varinfo *vi = globalVarinfo(fd);
  // A definition's own storage: only what is written.
  cil::Storage s = fd->getStorageClass() == clang::SC_Static   ? cil::Storage::Static
                   : fd->getStorageClass() == clang::SC_Extern ? cil::Storage::Extern
                                                               : cil::Storage::NoStorage;
  if (fd->isInlineSpecified() && s == cil::Storage::Extern &&
      !fd->isInlineDefinitionExternallyVisible()) {
    vi = externInlineCopy(fd, vi);
    known = false;
    s = cil::Storage::Static;
  } else if (cil::Varinfo *original = externInlineOriginal(fd)) {
    vi = original;
  }
  // CIL also makes a provisional varinfo for every definition.
  skipVarId();
  if (known) {
    // As for every redeclaration: an equal or extern storage keeps the old
    // one, any other replaces it.
    if (s != vi->vstorage && s != cil::Storage::Extern) vi->vstorage = s;
    vi->vattr = cil::addAttributes(vi->vattr, declAttributes(fd).name);
  } else {
    vi->vstorage = s;
  }
  // An inline definition the linker sees (a declaration of the file says
  // extern or leaves inline out; GNU89 inline) is an ordinary external
  // definition: printed without inline, gcc emits it in every language mode.
  if (fd->isInlineSpecified() && s != cil::Storage::Static &&
      fd->isInlineDefinitionExternallyVisible()) {
    vi->vinline = false;
    vi->vattr = cil::dropAttribute("gnu_inline", vi->vattr);
  } else {
    vi->vinline = vi->vinline || fd->isInlineSpecified();
  }

  FunctionContext fc;
  fc.decl = fd;
  fc.fundec = arena.make<cil::Fundec>();
  fc.fundec->svar = vi;
  beginFunction(fc);
  try {
    // The type as declared here; the formals replace its parameter list.
    // Attributes written before the specifiers are the return type's, but
    // for those on how the function is inlined (glibc's extern inlines).
    const cil::Type *declared = functionType(fd);
    if (cil::Attributes before = cil::dropAttributes({"always_inline", "artificial", "gnu_inline"},
                                                     declAttributes(fd).type);
        !before.empty())
      declared = cil::mkFunType(arena, addAttributesToBase(arena, declared->base, before),
                                declared->params, declared->isVarArg, declared->attrs);
    std::vector<cil::Param> params;
    for (const clang::ParmVarDecl *pd : fd->parameters()) {
      const cil::Type *pt = nullptr;
      size_t index = params.size();
      if (declared->params && index < declared->params->size())
        pt = (*declared->params)[index].type;
      else
        pt = convertType(pd->getType(), pd->getName());
      if (cil::hasAttribute("const", pt->attrs))
        pt = cil::typeWithAttrs(arena, pt, cil::dropAttribute("const", pt->attrs));
      // As for locals, a formal of a function-pointer typedef has the pointer type.
      if (pt->kind == cil::Type::TNamed && pt->attrs.empty()) {
        const cil::Type *u = cil::unrollType(pt);
        if (u->kind == cil::Type::TPtr && cil::isFunctionType(u->base)) pt = u;
      }
      auto *formal = arena.make<cil::Varinfo>();
      formal->vname = names.announce("", pd->getName(), /*permanent=*/false);
      formal->vtype = pt;
      formal->vattr = declAttributes(pd).name;
      formal->vdecl = location(pd->getLocation());
      numberVar(formal);
      fc.fundec->sformals.push_back(formal);
      fc.bindLocal(pd->getCanonicalDecl(), formal);
      params.push_back(cil::Param{formal->vname, pt, formal->vattr});
    }
    // The `int ()` of an implicit declaration says nothing about the
    // function: the definition's type replaces it entirely.
    cil::Attributes earlier = vi->vtype->attrs;
    if (cil::hasAttribute("missingproto", earlier))
      earlier = cil::dropAttribute("missingproto", earlier);
    vi->vtype = cil::mkFunType(arena, declared->base, std::move(params), declared->isVarArg,
                               cil::addAttributes(earlier, declared->attrs));
    fc.fundec->sbody = cil::mkBlock(arena, {});
    convertFunctionBody(*this, fc);
  } catch (...) {
    endFunction(fc);
    throw;
  }
  endFunction(fc);
  compoundLiteralCounter = fc.compoundLiteralCounter;
  fc.fundec->smaxid = static_cast<int>(fc.fundec->sformals.size() + fc.fundec->slocals.size());
  cil::Global *g = pushGlobal(cil::Global::GFun, defLoc);
  g->fundec = fc.fundec;
}

} // namespace Frontc
