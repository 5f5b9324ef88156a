#pragma once

// GCC's vector types (`__attribute__((vector_size(N)))`). In the model a
// vector is its element type, an integer or floating type, carrying the
// attribute `vector_size(N)` with N its size in bytes: the attribute prints
// back where GCC reads it, and typeSigEqual tells vectors from scalars and
// from each other by it. Operators on vectors work element by element; an
// Index offset on a vector is one element.

#include "cil/model.h"

#include <optional>

namespace cil {

// The size in bytes of a vector type (typedefs followed); none for any other.
std::optional<int> vectorBytes(const Type *t);
bool isVectorType(const Type *t);
// The size of this very node when it is a vector (no typedef followed).
std::optional<int> ownVectorBytes(const Type *t);
// The vector of `bytes` bytes holding elements of type elem (integer or floating).
const Type *mkVectorType(Arena &a, const Type *elem, int bytes);
// The type of one element of the vector type t (made once per vector type
// node, kept for the whole process like the predefined types).
const Type *vectorElementType(const Type *t);
// How many elements the vector type t holds.
int vectorLength(const Type *t);
// The type an Index offset selects in t: an array's or a vector's element.
// Null when t is neither.
const Type *indexedType(const Type *t);

} // namespace cil
