// GCC's vector types: the attribute that makes a scalar type a vector.

#include "cil/vectors.h"

#include "cil/cil.h"

#include <mutex>
#include <unordered_map>

namespace cil {

namespace {

constexpr std::string_view kVectorSize = "vector_size";

} // namespace

// The attribute counts only with exactly one integer parameter; in any other form the type is
// treated as a scalar. Typedefs are not followed, so a TNamed node gives none.
std::optional<int> ownVectorBytes(const Type *t) {
  if (t->kind != Type::TInt && t->kind != Type::TFloat) return std::nullopt;
  const Attribute *a = findAttribute(kVectorSize, t->attrs);
  if (!a || a->params.size() != 1 || a->params[0]->kind != AttrParam::AInt) return std::nullopt;
  return static_cast<int>(a->params[0]->intValue);
}

std::optional<int> vectorBytes(const Type *t) {
  return ownVectorBytes(unrollType(t));
}

bool isVectorType(const Type *t) {
  return vectorBytes(t).has_value();
}

// Keeps the element's own attributes beside the new one, so a const element gives a const vector.
const Type *mkVectorType(Arena &a, const Type *elem, int bytes) {
  Attributes attrs = elem->attrs;
  addAttribute(attrs, mkAttr(std::string(kVectorSize), {mkAInt(a, bytes)}));
  return typeWithAttrs(a, elem, std::move(attrs));
}

// Expects a vector: any kind other than TInt is read as floating. If vector_size was the only
// attribute, the shared predefined type is enough.
const Type *vectorElementType(const Type *t) {
  const Type *u = unrollType(t);
  Attributes rest = dropAttribute(kVectorSize, u->attrs);
  if (rest.empty())
    return u->kind == Type::TInt ? intTypeOfKind(u->ikind) : floatTypeOfKind(u->fkind);
  // Qualified elements are rare; each vector node makes its element once.
  // Files are converted on several threads at once.
  static std::mutex lock;
  static Arena arena;
  static std::unordered_map<const Type *, const Type *> made;
  std::lock_guard<std::mutex> held(lock);
  // Keyed by the unrolled node, so typedefs of one vector share one element type.
  auto [it, fresh] = made.try_emplace(u, nullptr);
  if (fresh) it->second = typeWithAttrs(arena, u, std::move(rest));
  return it->second;
}

// A 16-byte vector of int gives 16 / 4 = 4; a type that is no vector gives 0.
int vectorLength(const Type *t) {
  const Type *u = unrollType(t);
  auto bytes = ownVectorBytes(u);
  if (!bytes) return 0;
  // The size is asked of the plain floating type, because u itself is the whole vector.
  int elem =
      u->kind == Type::TInt ? bytesSizeOfInt(u->ikind) : bitsSizeOf(floatTypeOfKind(u->fkind)) / 8;
  return *bytes / elem;
}

const Type *indexedType(const Type *t) {
  const Type *u = unrollType(t);
  if (u->kind == Type::TArray) return u->base;
  if (ownVectorBytes(u)) return vectorElementType(u);
  return nullptr;
}

} // namespace cil
