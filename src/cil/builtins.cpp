/*
 * Builds the table that gives each known GCC built-in its return type and parameter types. initCIL
 * empties the table and fills it again, taking types from the shared predefined ones or making
 * them in an arena of its own. It reads msvcMode and the machine while it fills, so both must be
 * settled before the call, and a later change to either shows only after another call. Callers
 * reach the same table through gccBuiltins and may change it there.
 */
#include "cil/builtins.h"

#include "cil/cil.h"
#include "cil/machine.h"

namespace cil {

bool msvcMode = false;

// The table is built on first use and handed out by reference, so an entry added by one caller is
// seen by the next.
std::unordered_map<std::string, BuiltinSignature> &gccBuiltins() {
  static std::unordered_map<std::string, BuiltinSignature> table;
  return table;
}

void initCIL() {
  // The signatures outlive every file.
  static Arena arena;
  // Made once and kept across calls, so the va_list entries of every fill share one type node.
  static const Type *vaList = [] {
    auto *t = arena.make<Type>();
    t->kind = Type::TBuiltin_va_list;
    return t;
  }();
  auto &table = gccBuiltins();
  // This also drops entries that callers added since the last fill, so they have to be added again
  // after each call.
  table.clear();
  // In MSVC mode the table stays empty rather than keeping entries from an earlier fill.
  if (msvcMode) return;
  const Type *longDouble = mkFloatType(arena, FKind::FLongDouble);
  const Type *floatT = floatTypeOfKind(FKind::FFloat);
  const Type *ulongLong = intTypeOfKind(IKind::IULongLong);
  const Type *longLong = intTypeOfKind(IKind::ILongLong);
  const Type *sizeT = typeOfSizeOf();
  // The const sits on the void pointed to, not on the pointer itself.
  const Type *constVoidPtr = mkPtrType(arena, mkVoidType(arena, {mkAttr("const")}));
  const Type *constCharPtr = charConstPtrType();
  // CIL's own.
  table["__builtin_next_arg"] = {vaList, {}};
  table["__builtin_constant_p"] = {intType(), {intType()}};
  table["__builtin_fabs"] = {doubleType(), {doubleType()}};
  table["__builtin_fabsl"] = {longDouble, {longDouble}};
  table["__builtin_va_end"] = {voidType(), {vaList}};
  table["__builtin_varargs_start"] = {voidType(), {vaList}};
  table["__builtin_va_start"] = {voidType(), {vaList}};
  table["__builtin_stdarg_start"] = {voidType(), {vaList}};
  table["__builtin_va_arg"] = {voidType(), {vaList, sizeT, voidPtrType()}};
  table["__builtin_va_copy"] = {voidType(), {vaList, vaList}};
  table["__builtin_memset"] = {voidPtrType(), {voidPtrType(), intType(), intType()}};
  // Branch hints, traps, frames.
  table["__builtin_expect"] = {longType(), {longType(), longType()}};
  // An empty list with noProto left false means a function without parameters; the type-generic
  // entries further down set noProto instead.
  table["__builtin_trap"] = {voidType(), {}};
  table["__builtin_unreachable"] = {voidType(), {}};
  // The trailing true is isVarArg: the address is required and further arguments may follow.
  table["__builtin_prefetch"] = {voidType(), {constVoidPtr}, true};
  table["__builtin_frame_address"] = {voidPtrType(), {uintType()}};
  table["__builtin_return_address"] = {voidPtrType(), {uintType()}};
  table["__builtin_object_size"] = {sizeT, {constVoidPtr, intType()}};
  table["__builtin_alloca"] = {voidPtrType(), {sizeT}};
  // Floating constants.
  for (auto [suffix, t] : {std::pair<const char *, const Type *>{"", doubleType()},
                           {"f", floatT},
                           {"l", longDouble}}) {
    // The suffix picks name and type together: "f" gives __builtin_huge_valf returning float, "l"
    // gives __builtin_huge_vall returning long double.
    std::string s = suffix;
    table["__builtin_huge_val" + s] = {t, {}};
    table["__builtin_inf" + s] = {t, {}};
    table["__builtin_nan" + s] = {t, {constCharPtr}};
    table["__builtin_nans" + s] = {t, {constCharPtr}};
  }
  table["__builtin_fabsf"] = {floatT, {floatT}};
  // Type-generic classification: int, no prototype.
  for (const char *name :
       {"__builtin_isnan", "__builtin_isinf", "__builtin_isinf_sign", "__builtin_isfinite",
        "__builtin_isnormal", "__builtin_signbit", "__builtin_signbitf", "__builtin_signbitl",
        "__builtin_fpclassify", "__builtin_isgreater", "__builtin_isgreaterequal",
        "__builtin_isless", "__builtin_islessequal", "__builtin_islessgreater",
        "__builtin_isunordered"})
    table[name] = {intType(), {}, false, true};
  // Bits.
  for (auto [suffix, t] : {std::pair<const char *, const Type *>{"", uintType()},
                           {"l", ulongType()},
                           {"ll", ulongLong}}) {
    std::string s = suffix;
    table["__builtin_clz" + s] = {intType(), {t}};
    table["__builtin_ctz" + s] = {intType(), {t}};
    table["__builtin_popcount" + s] = {intType(), {t}};
    table["__builtin_parity" + s] = {intType(), {t}};
    // Unlike its neighbours in this loop, clrsb takes a signed operand, so t cannot serve: ""
    // gives int, "l" gives long, and "ll" falls through to long long.
    table["__builtin_clrsb" + s] = {intType(),
                                    {s.empty()  ? intType()
                                     : s == "l" ? longType()
                                                : longLong}};
  }
  table["__builtin_ffs"] = {intType(), {intType()}};
  table["__builtin_ffsl"] = {intType(), {longType()}};
  table["__builtin_ffsll"] = {intType(), {longLong}};
  table["__builtin_bswap16"] = {intTypeOfKind(IKind::IUShort), {intTypeOfKind(IKind::IUShort)}};
  table["__builtin_bswap32"] = {uintType(), {uintType()}};
  table["__builtin_bswap64"] = {ulongLong, {ulongLong}};
  table["__builtin_abs"] = {intType(), {intType()}};
  table["__builtin_labs"] = {longType(), {longType()}};
  table["__builtin_llabs"] = {longLong, {longLong}};
  // Memory and strings.
  table["__builtin_memcpy"] = {voidPtrType(), {voidPtrType(), constVoidPtr, sizeT}};
  table["__builtin_memmove"] = {voidPtrType(), {voidPtrType(), constVoidPtr, sizeT}};
  table["__builtin_memcmp"] = {intType(), {constVoidPtr, constVoidPtr, sizeT}};
  table["__builtin_memchr"] = {voidPtrType(), {constVoidPtr, intType(), sizeT}};
  table["__builtin_strlen"] = {sizeT, {constCharPtr}};
  table["__builtin_strcmp"] = {intType(), {constCharPtr, constCharPtr}};
  table["__builtin_strncmp"] = {intType(), {constCharPtr, constCharPtr, sizeT}};
  table["__builtin_strcpy"] = {charPtrType(), {charPtrType(), constCharPtr}};
  table["__builtin_strncpy"] = {charPtrType(), {charPtrType(), constCharPtr, sizeT}};
  table["__builtin_strcat"] = {charPtrType(), {charPtrType(), constCharPtr}};
  table["__builtin_strchr"] = {charPtrType(), {constCharPtr, intType()}};
  table["__builtin_strrchr"] = {charPtrType(), {constCharPtr, intType()}};
  // On x86_64 an int is narrower than a pointer or a size: the length of
  // __builtin_memset is a size_t, and the untyped calls return a pointer
  // (undeclared, int () would cut it). i386 keeps CIL's table.
  if (machine().kind == MachineKind::X86_64) {
    // Replaces the entry made above, whose length is an int, so this has to run after it.
    table["__builtin_memset"] = {voidPtrType(), {voidPtrType(), intType(), sizeT}};
    table["__builtin_apply_args"] = {voidPtrType(), {}};
    // The first parameter is a pointer to a function returning void; std::nullopt leaves that
    // function without a parameter list, where an empty vector would say it takes none.
    table["__builtin_apply"] = {
        voidPtrType(),
        {mkPtrType(arena, mkFunType(arena, voidType(), std::nullopt, false)), voidPtrType(),
         sizeT}};
    table["__builtin_return"] = {voidType(), {voidPtrType()}};
  }
}

} // namespace cil
