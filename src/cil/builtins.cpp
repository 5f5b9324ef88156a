#include "cil/builtins.h"

#include "cil/cil.h"

namespace cil {

bool msvcMode = false;

std::unordered_map<std::string, BuiltinSignature> &gccBuiltins() {
  static std::unordered_map<std::string, BuiltinSignature> table;
  return table;
}

void initCIL() {
  // The signatures outlive every file.
  static Arena arena;
  static const Type *vaList = [] {
    auto *t = arena.make<Type>();
    t->kind = Type::TBuiltin_va_list;
    return t;
  }();
  auto &table = gccBuiltins();
  table.clear();
  if (msvcMode) return;
  const Type *longDouble = mkFloatType(arena, FKind::FLongDouble);
  table["__builtin_next_arg"] = {vaList, {}};
  table["__builtin_constant_p"] = {intType(), {intType()}};
  table["__builtin_fabs"] = {doubleType(), {doubleType()}};
  table["__builtin_fabsl"] = {longDouble, {longDouble}};
  table["__builtin_va_end"] = {voidType(), {vaList}};
  table["__builtin_varargs_start"] = {voidType(), {vaList}};
  table["__builtin_va_start"] = {voidType(), {vaList}};
  table["__builtin_stdarg_start"] = {voidType(), {vaList}};
  table["__builtin_va_arg"] = {voidType(), {vaList, uintType(), voidPtrType()}};
  table["__builtin_va_copy"] = {voidType(), {vaList, vaList}};
  table["__builtin_memset"] = {voidPtrType(), {voidPtrType(), intType(), intType()}};
}

} // namespace cil
