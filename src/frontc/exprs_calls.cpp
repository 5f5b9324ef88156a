// Calls: the callee, the arguments converted last to first, the result as
// CIL places it (no result, straight into the assigned lvalue, or a
// temporary), and the variadic built-ins. The rules, and why their order
// matters, are in docs/lowering.md ("Calls").

#include "frontc/body.h"

#include "cil/cil.h"

namespace Frontc {

namespace {

// CIL's isConstant: built from constants only.
bool isConstantExp(const cil::Exp *e) {
  switch (e->kind) {
  case cil::Exp::Const:
  case cil::Exp::SizeOf:
  case cil::Exp::SizeOfStr:
  case cil::Exp::AlignOf:
    return true;
  case cil::Exp::SizeOfE:
  case cil::Exp::AlignOfE:
    return true;
  case cil::Exp::UnOp:
  case cil::Exp::CastE:
    return isConstantExp(e->e1);
  case cil::Exp::BinOp:
    return isConstantExp(e->e1) && isConstantExp(e->e2);
  case cil::Exp::AddrOf:
  case cil::Exp::StartOf:
    return e->lval->host == cil::Lval::Var && e->lval->var->vglob;
  default:
    return false;
  }
}

// Whether C checks the call's arguments against a prototype.
bool calleeHasPrototype(const clang::CallExpr *call) {
  clang::QualType t = call->getCallee()->getType();
  if (const auto *p = t->getAs<clang::PointerType>()) t = p->getPointeeType();
  return !t->getAs<clang::FunctionNoProtoType>();
}

} // namespace

Converted BodyConverter::convertCall(const clang::CallExpr *call, const Action &action) {
  Chunk chunk;
  const cil::Exp *fn;
  const cil::Type *ft;
  const clang::Expr *callee = stripImplicit(call->getCallee());
  const auto *ref = llvm::dyn_cast<clang::DeclRefExpr>(callee);
  if (ref && (llvm::isa<clang::FunctionDecl>(ref->getDecl()) ||
              llvm::isa<clang::VarDecl>(ref->getDecl()))) {
    // A function called by name is neither decayed nor marked.
    cil::Varinfo *vi = localVarinfo(ref->getDecl());
    fn = cil::mkLvalExp(arena, cil::var(arena, vi));
    ft = vi->vtype;
  } else {
    Converted c = convertExp(callee, Action::value());
    chunk = std::move(c.chunk);
    fn = c.exp;
    ft = c.type;
  }
  const cil::Type *fu = cil::unrollType(ft);
  if (fu->kind == cil::Type::TPtr) {
    fu = cil::unrollType(fu->base);
    if (fn->kind == cil::Exp::AddrOf)
      fn = cil::mkLvalExp(arena, fn->lval);
    else
      fn = cil::mkLvalExp(arena, cil::mkMem(arena, fn));
  }
  if (fu->kind != cil::Type::TFun)
    cil::errorLoc(loc(call->getBeginLoc()), "Calling a non-function");
  const cil::Type *resType = fu->base;
  if (cil::hasAttribute("warn_unused_result", resType->attrs))
    resType = cil::typeWithAttrs(arena, resType,
                                 cil::dropAttribute("warn_unused_result", resType->attrs));

  std::string name;
  if (fn->kind == cil::Exp::Lval && fn->lval->host == cil::Lval::Var &&
      fn->lval->offset->kind == cil::Offset::NoOffset)
    name = fn->lval->var->vname;

  // Arguments, last first: their side effects come in that order.
  unsigned n = call->getNumArgs();
  size_t nparams = fu->params ? fu->params->size() : 0;
  std::vector<const cil::Exp *> args(n);
  std::vector<Chunk> argChunks;
  argChunks.reserve(n);
  for (unsigned i = n; i-- > 0;) {
    const clang::Expr *arg = call->getArg(i);
    // A transparent union parameter has its first field's type: the argument
    // converts to that, not to the union Clang wraps it in (a compound
    // literal with no place in the source).
    if (const auto *wrapped = llvm::dyn_cast<clang::CompoundLiteralExpr>(arg);
        wrapped && wrapped->getLParenLoc().isInvalid())
      if (const auto *init = llvm::dyn_cast<clang::InitListExpr>(wrapped->getInitializer());
          init && init->getNumInits() == 1)
        arg = init->getInit(0);
    if (i < nparams) {
      const cil::Type *pt = (*fu->params)[i].type;
      Converted a = convertExp(arg, Action::value(pt));
      args[i] = castTo(a.type, pt, a.exp).second;
      argChunks.push_back(std::move(a.chunk));
    } else {
      Converted a = convertExp(arg, Action::value());
      args[i] = a.exp;
      argChunks.push_back(std::move(a.chunk));
    }
  }
  for (Chunk &c : argChunks)
    chunk.append(std::move(c));
  // A function defined in the old style has no prototype, and C lets a call
  // pass it another number of arguments; the printed definition has one, so
  // such a call goes through a pointer to a function without a prototype.
  if (fu->params && !fu->isVarArg && n != nparams && !calleeHasPrototype(call)) {
    const cil::Exp *address = fn->kind == cil::Exp::Lval && fn->lval->host == cil::Lval::Mem &&
                                      fn->lval->offset->kind == cil::Offset::NoOffset
                                  ? fn->lval->mem
                                  : addrOfMarked(fn->lval);
    const cil::Type *unprototyped = cil::mkFunType(arena, fu->base, std::nullopt, false, fu->attrs);
    fn = cil::mkLvalExp(
        arena, cil::mkMem(arena, cil::mkCast(arena, cil::mkPtrType(arena, unprototyped), address)));
  }

  // The variadic built-ins as CIL rewrites them, to fit its prototypes:
  // __builtin_stdarg_start takes the va_list alone, __builtin_next_arg
  // nothing, and __builtin_varargs_start is the old name of the first.
  if (name == "__builtin_stdarg_start" && args.size() == 2) {
    args.pop_back();
  } else if (name == "__builtin_next_arg" && !args.empty()) {
    args.clear();
  } else if (name == "__builtin_varargs_start") {
    if (cil::Varinfo *start = conv.builtinVar("__builtin_stdarg_start"))
      fn = cil::mkLvalExp(arena, cil::var(arena, start));
  }
  if (name == "__builtin_constant_p" && args.size() == 1 && action.kind != Action::Drop &&
      action.kind != Action::Set && isConstantExp(args[0]))
    return finish(std::move(chunk), cil::one(), cil::intType(), action);

  return placeCall(std::move(chunk), fn, std::move(args), resType,
                   action.expected ? action.expected : resType, action);
}

Converted BodyConverter::placeCall(Chunk chunk, const cil::Exp *fn,
                                   std::vector<const cil::Exp *> args, const cil::Type *resType,
                                   const cil::Type *tmpType, const Action &action) {
  cil::Location where = cil::currentLoc;
  if (action.kind == Action::Drop || cil::isVoidType(resType)) {
    chunk.addInstr(arena, cil::mkCall(arena, nullptr, fn, std::move(args), where));
    return finish(std::move(chunk), cil::zero(), cil::intType(),
                  action.kind == Action::Drop ? action : Action::drop());
  }
  if (action.kind == Action::Set) {
    chunk.addInstr(arena, cil::mkCall(arena, action.lv, fn, std::move(args), where));
    return finish(std::move(chunk), cil::mkLvalExp(arena, action.lv), action.lvType, action);
  }
  cil::Varinfo *tmp = newTemp(tmpType);
  const cil::Lval *lv = cil::var(arena, tmp);
  chunk.addInstr(arena, cil::mkCall(arena, lv, fn, std::move(args), where));
  return finish(std::move(chunk), cil::mkLvalExp(arena, lv), tmp->vtype, action);
}

Converted BodyConverter::convertVAArg(const clang::VAArgExpr *va, const Action &action) {
  Converted ap = convertExp(va->getSubExpr(), Action::value());
  const cil::Type *t = conv.convertType(va->getWrittenTypeInfo()->getType());
  cil::Varinfo *builtin = conv.builtinVar("__builtin_va_arg");
  if (!builtin) conv.unsupported(va->getBeginLoc(), "va_arg without __builtin_va_arg");
  const cil::Lval *dest;
  const cil::Type *destType;
  if (action.kind == Action::Set) {
    dest = action.lv;
    destType = action.lvType;
  } else {
    dest = cil::var(arena, newTemp(t));
    destType = t;
  }
  std::vector<const cil::Exp *> args = {ap.exp, cil::mkSizeOf(arena, t),
                                        cil::mkAddrOf(arena, dest)};
  ap.chunk.addInstr(arena,
                    cil::mkCall(arena, nullptr, cil::mkLvalExp(arena, cil::var(arena, builtin)),
                                std::move(args), cil::currentLoc));
  return finish(std::move(ap.chunk), cil::mkLvalExp(arena, dest), destType, action);
}

} // namespace Frontc
