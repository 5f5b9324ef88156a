// GCC's atomic built-ins (__atomic_load_n, __atomic_fetch_add, ...), which
// Clang keeps as AtomicExpr nodes rather than calls: they become calls of the
// built-in by its own name, arguments in source order, as any other GCC
// built-in call. The C compiler gives each call its type again from the
// arguments, so one declaration serves every use.

#include "frontc/body.h"

#include "cil/cil.h"

namespace Frontc {

namespace {

// Clang stores the operands as pointer, order, value, failure order, second
// value, weak flag; the source order depends on how many there are.
std::vector<const clang::Expr *> sourceOrder(const clang::AtomicExpr *atomic) {
  const clang::Expr *const *sub = atomic->getSubExprs();
  static const std::vector<std::vector<unsigned>> orders = {
      {}, {}, {0, 1}, {0, 2, 1}, {0, 2, 3, 1}, {0, 2, 4, 1, 3}, {0, 2, 4, 5, 1, 3}};
  std::vector<const clang::Expr *> args;
  for (unsigned i : orders[atomic->getNumSubExprs()])
    args.push_back(sub[i]);
  return args;
}

} // namespace

Chunk BodyConverter::convertArgsLastFirst(const std::vector<const clang::Expr *> &operands,
                                          std::vector<const cil::Exp *> &args) {
  // Arguments last first, as for any call.
  args.assign(operands.size(), nullptr);
  std::vector<Chunk> argChunks;
  for (size_t i = operands.size(); i-- > 0;) {
    Converted a = convertExp(operands[i], Action::value());
    args[i] = a.exp;
    argChunks.push_back(std::move(a.chunk));
  }
  Chunk chunk;
  for (Chunk &c : argChunks)
    chunk.append(std::move(c));
  return chunk;
}

Converted BodyConverter::convertAtomic(const clang::AtomicExpr *atomic, const Action &action) {
  if (atomic->isOpenCL() || atomic->getScopeModel() || atomic->getNumSubExprs() < 2 ||
      atomic->getNumSubExprs() > 6)
    conv.unsupported(atomic->getBuiltinLoc(),
                     "the atomic operation " + atomic->getOpAsString().str());
  const cil::Type *resultType = conv.convertType(atomic->getType());
  const cil::Type *generic = cil::mkFunType(arena, resultType, std::nullopt, false);
  cil::Varinfo *builtin = conv.builtinVar(atomic->getOpAsString().str(), nullptr, generic);
  const cil::Exp *fn = cil::mkLvalExp(arena, cil::var(arena, builtin));

  std::vector<const cil::Exp *> args;
  Chunk chunk = convertArgsLastFirst(sourceOrder(atomic), args);
  return placeCall(std::move(chunk), fn, std::move(args), resultType, resultType, action);
}

} // namespace Frontc
