// The two vector built-ins Clang keeps as nodes of their own rather than
// calls: `__builtin_shufflevector(a, b, i...)` and
// `__builtin_convertvector(v, T)`. Both become calls of the built-in by its
// own name, as GCC (12 and later) spells them, so the SSE and AVX headers
// convert like any other. As for the atomic built-ins, the C compiler types
// each call again from its arguments, so one declaration serves every use;
// the printer declares neither. The type operand of `__builtin_convertvector`
// is kept as `sizeof(T)`, which the printer writes back as the type, as it
// does for `__builtin_va_arg`.

#include "frontc/body.h"

#include "cil/cil.h"

namespace Frontc {

namespace {

// The result type stands in for the generic signature, which C cannot write.
cil::Varinfo *genericBuiltin(Converter &conv, cil::Arena &arena, const std::string &name,
                             const cil::Type *resultType) {
  const cil::Type *generic = cil::mkFunType(arena, resultType, std::nullopt, false);
  return conv.builtinVar(name, nullptr, generic);
}

} // namespace

Converted BodyConverter::convertShuffleVector(const clang::ShuffleVectorExpr *shuffle,
                                              const Action &action) {
  const cil::Type *resultType = conv.convertType(shuffle->getType());
  cil::Varinfo *builtin = genericBuiltin(conv, arena, "__builtin_shufflevector", resultType);
  const cil::Exp *fn = cil::mkLvalExp(arena, cil::var(arena, builtin));
  // The two vectors are expressions; the indices are integer constants.
  std::vector<const clang::Expr *> operands;
  for (unsigned i = 0; i < shuffle->getNumSubExprs(); ++i)
    operands.push_back(shuffle->getExpr(i));
  std::vector<const cil::Exp *> args;
  Chunk chunk = convertArgsLastFirst(operands, args);
  return placeCall(std::move(chunk), fn, std::move(args), resultType, resultType, action);
}

Converted BodyConverter::convertConvertVector(const clang::ConvertVectorExpr *convert,
                                              const Action &action) {
  const cil::Type *resultType = conv.convertType(convert->getType());
  cil::Varinfo *builtin = genericBuiltin(conv, arena, "__builtin_convertvector", resultType);
  const cil::Exp *fn = cil::mkLvalExp(arena, cil::var(arena, builtin));
  Converted source = convertExp(convert->getSrcExpr(), Action::value());
  std::vector<const cil::Exp *> args = {source.exp, cil::mkSizeOf(arena, resultType)};
  return placeCall(std::move(source.chunk), fn, std::move(args), resultType, resultType, action);
}

} // namespace Frontc
