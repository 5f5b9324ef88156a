// Sizes, alignments and field offsets: the basic types as the machine table
// says (cil/machine.h: CIL's GCC/i386 table, or GCC's x86-64 one), structs
// and unions as GCC lays them out for the machine, with bit-fields,
// `packed`, `aligned` (on the struct, on fields, on typedefs), `#pragma
// pack` (Compinfo::packAlign) and flexible array members. GCC's layout
// rather than CIL's own: the printed C is compiled by gcc -m32 or -m64, and
// sizeof folded here and the layouts in the detail file must be the ones
// that program uses.
//
// GCC's rules as implemented here (stor-layout.c, i386 and x86-64
// targets), in bits:
// - A field's alignment is its type's (the table's, which already holds the
//   i386 field alignment of double and long long: 32); an `aligned(n)` on the
//   field raises it to at least n; `packed` (on the struct or the field) lowers it to 8 unless the
//   field has its own `aligned`; `#pragma pack(n)` caps it at 8n.
// - A bit-field of width w and type T starts at the first free bit unless it
//   would span more T-aligned units than T has; then it starts at the next
//   T-aligned boundary. Packed bit-fields and any bit-field under `#pragma
//   pack` never move. Named bit-fields give the record T's alignment (capped
//   by pack, or 8 when packed); unnamed ones give it nothing.
// - A zero-width bit-field moves the first free bit to T's alignment,
//   whatever packing is in force, and gives the record nothing.
// - The record's alignment starts at 8 and at its own `aligned(n)`; its size
//   is the first free bit rounded up to its alignment. A union's size is its
//   largest member's, a bit-field member counting whole bytes.
// - A flexible array member (an array without length as a struct's last
//   field) takes no room; any other array without constant length, void,
//   and incomplete structs raise SizeOfError.
// With msvcMode (builtins.h) structs are laid out as CIL does for MSVC (see
// layoutStructMsvc), and functions and empty structs have no size.

#include "cil/builtins.h"
#include "cil/cil.h"
#include "cil/machine.h"
#include "cil/vectors.h"

#include <algorithm>
#include <string>
#include <vector>

namespace cil {

namespace {

constexpr int kBiggestAlignment = 16; // bytes: `aligned` without an argument

long long roundUp(long long n, long long align) {
  if (align <= 1) return n;
  long long r = n % align;
  if (r < 0) r += align;
  return r == 0 ? n : n + (align - r);
}

// The integer value of a constant expression, folding when needed.
std::optional<long long> foldInteger(const Exp *e) {
  if (auto v = isInteger(e)) return v;
  Arena scratch;
  return isInteger(constFold(scratch, true, e));
}

std::optional<long long> attrParamValue(const AttrParam *p) {
  if (!p) return std::nullopt;
  switch (p->kind) {
  case AttrParam::AInt:
    return p->intValue;
  case AttrParam::ASizeOf:
    return bitsSizeOf(p->type) / 8;
  case AttrParam::AAlignOf:
    return alignOf_int(p->type);
  case AttrParam::AUnOp: {
    if (p->params.empty()) return std::nullopt;
    auto v = attrParamValue(p->params[0]);
    if (!v) return std::nullopt;
    switch (p->unop) {
    case UnOp::Neg:
      return -*v;
    case UnOp::BNot:
      return ~*v;
    case UnOp::LNot:
      return *v == 0 ? 1 : 0;
    case UnOp::Real:
      return *v;
    case UnOp::Imag:
      return 0;
    }
    return std::nullopt;
  }
  case AttrParam::ABinOp: {
    if (p->params.size() != 2) return std::nullopt;
    auto l = attrParamValue(p->params[0]), r = attrParamValue(p->params[1]);
    if (!l || !r) return std::nullopt;
    switch (p->binop) {
    case BinOp::PlusA:
      return *l + *r;
    case BinOp::MinusA:
      return *l - *r;
    case BinOp::Mult:
      return *l * *r;
    case BinOp::Div:
      return *r == 0 ? std::nullopt : std::optional<long long>(*l / *r);
    case BinOp::Shiftlt:
      return *r >= 0 && *r < 63 ? std::optional<long long>(*l << *r) : std::nullopt;
    default:
      return std::nullopt;
    }
  }
  default:
    return std::nullopt;
  }
}

// The largest `aligned` of a list, in bytes; 0 when there is none.
int alignedAttr(const Attributes &attrs) {
  int best = 0;
  for (const Attribute &a : attrs) {
    if (a.name != "aligned" && a.name != "__aligned__") continue;
    if (a.params.empty()) {
      best = std::max(best, kBiggestAlignment);
      continue;
    }
    if (auto v = attrParamValue(a.params[0]); v && *v > 0)
      best = std::max(best, static_cast<int>(*v));
  }
  return best;
}

bool packedAttr(const Attributes &attrs) {
  return hasAttribute("packed", attrs) || hasAttribute("__packed__", attrs);
}

bool isFlexibleArray(const Type *t) {
  const Type *u = unrollType(t);
  return u->kind == Type::TArray && u->length == nullptr;
}

bool isNamedField(const Fieldinfo *f) {
  return !f->fname.empty() && f->fname != "___missing_field_name";
}

// ------------------------------------------------------------ enums

struct EnumShape {
  int size;  // bytes
  int align; // bytes
};

EnumShape enumShape(const Enuminfo *ei) {
  long long lo = 0, hi = 0;
  for (const EnumItem &item : ei->eitems)
    if (auto v = foldInteger(item.value)) {
      lo = std::min(lo, *v);
      hi = std::max(hi, *v);
    }
  int size;
  if (packedAttr(ei->eattr)) {
    if (lo >= 0)
      size = hi <= 0xff ? 1 : hi <= 0xffff ? 2 : hi <= 0xffffffffLL ? 4 : 8;
    else
      size = (lo >= -128 && hi <= 127)                     ? 1
             : (lo >= -32768 && hi <= 32767)               ? 2
             : (lo >= -2147483648LL && hi <= 2147483647LL) ? 4
                                                           : 8;
  } else {
    // int, or unsigned int, unless a value needs 64 bits (a GNU extension).
    bool fits = lo >= 0 ? hi <= 0xffffffffLL : (lo >= -2147483648LL && hi <= 2147483647LL);
    size = fits ? 4 : 8;
  }
  // A 64-bit enum aligns as long long does.
  int align = size == 8 ? machine().longLongAlign : size;
  align = std::max(align, alignedAttr(ei->eattr));
  return {size, align};
}

// ------------------------------------------------------------ alignment

// A type's alignment as a struct member. i386 holds an 8-byte vector of
// integers in a 64-bit integer mode, which as a member aligns like long long.
int fieldTypeAlign(const Type *t) {
  int align = alignOf_int(t);
  if (machine().kind != MachineKind::I386) return align;
  const Type *u = unrollType(t);
  while (u->kind == Type::TArray)
    u = unrollType(u->base);
  if (align == 8 && u->kind == Type::TInt && ownVectorBytes(u) == 8) return 4;
  return align;
}

// ------------------------------------------------------------ records

struct FieldPlace {
  long long start = 0; // bits
  long long width = 0; // bits: the bit-field's width, or the type's size
};

struct CompLayout {
  long long size = 0; // bits
  int align = 1;      // bytes
  std::vector<FieldPlace> fields;
};

// With alignOnly, sizes are not computed (so members of unknown size raise
// nothing) and only `align` is meaningful: a record's alignment does not
// depend on where its fields go.
CompLayout layoutComp(const Compinfo *ci, bool alignOnly) {
  CompLayout out;
  const bool packedStruct = packedAttr(ci->cattr);
  const long long mfa = ci->packAlign > 0 ? 8LL * ci->packAlign : 0; // #pragma pack
  long long recordAlign = std::max<long long>(8, 8LL * alignedAttr(ci->cattr));
  long long ff = 0;        // first free bit (structs)
  long long unionSize = 0; // bits (unions)
  const std::size_t n = ci->cfields.size();
  out.fields.resize(n);

  for (std::size_t i = 0; i < n; ++i) {
    const Fieldinfo *f = ci->cfields[i];
    const Type *t = f->ftype;
    const bool packed = packedStruct || packedAttr(f->fattr);
    const long long userAlign = 8LL * alignedAttr(f->fattr);
    FieldPlace &place = out.fields[i];

    if (f->fbitfield) {
      const long long w = *f->fbitfield;
      const long long typeAlign = 8LL * alignOf_int(t);
      const long long typeSize = alignOnly ? typeAlign : bitsSizeOf(t);
      if (w == 0) {
        // Closes the unit: not influenced by packing, gives no alignment.
        long long desired = std::max(typeAlign, userAlign);
        if (ci->cstruct) {
          ff = roundUp(ff, desired);
          place = {ff, 0};
        } else {
          place = {0, 0};
        }
        continue;
      }
      long long desired = std::max<long long>(1, userAlign);
      if (mfa) desired = std::min(desired, mfa);
      if (ci->cstruct) {
        ff = roundUp(ff, desired);
        if (!packed && mfa == 0) {
          long long offsetInUnit = ff % typeAlign;
          if ((offsetInUnit + w + typeAlign - 1) / typeAlign > typeSize / typeAlign)
            ff = roundUp(ff, typeAlign);
        }
        place = {ff, w};
        ff += w;
      } else {
        place = {0, w};
        unionSize = std::max(unionSize, roundUp(w, 8));
      }
      if (isNamedField(f)) {
        long long ta = typeAlign;
        if (mfa)
          ta = std::min(ta, mfa);
        else if (packed)
          ta = std::min<long long>(ta, 8);
        recordAlign = std::max({recordAlign, desired, ta});
      }
      continue;
    }

    long long desired;
    if (userAlign)
      desired = packed ? userAlign : std::max(userAlign, 8LL * fieldTypeAlign(t));
    else
      desired = packed ? 8 : 8LL * fieldTypeAlign(t);
    if (mfa) desired = std::min(desired, mfa);
    long long size;
    if (alignOnly || (isFlexibleArray(t) && ci->cstruct && i + 1 == n))
      size = 0;
    else
      size = bitsSizeOf(t);
    if (ci->cstruct) {
      ff = roundUp(ff, desired);
      place = {ff, size};
      ff += size;
    } else {
      place = {0, size};
      unionSize = std::max(unionSize, size);
    }
    recordAlign = std::max(recordAlign, desired);
  }
  out.align = static_cast<int>(recordAlign / 8);
  out.size = roundUp(ci->cstruct ? ff : unionSize, recordAlign);
  return out;
}

// MSVC mode, as CIL lays structs out there: attributes and pragmas play no
// part; a bit-field shares a storage unit only with the bit-fields right before
// it whose type has the same size and that leave it room; a zero-width
// bit-field closes the unit, and is ignored after a non-bit-field; a struct of
// zero-width bit-fields only is 32 bits.
CompLayout layoutStructMsvc(const Compinfo *ci) {
  CompLayout out;
  long long align = 1; // bytes
  long long ff = 0;
  bool inPack = false;
  long long packStart = 0, packWidth = 0; // the open storage unit, in bits
  auto closePack = [&] {
    if (inPack) ff = packStart + packWidth;
    inPack = false;
  };
  for (const Fieldinfo *f : ci->cfields) {
    const Type *t = f->ftype;
    const long long typeAlign = alignOf_int(t);
    const long long typeBits = bitsSizeOf(t);
    FieldPlace place;
    if (f->fbitfield && *f->fbitfield == 0) {
      closePack();
      place = {ff, 0};
    } else if (f->fbitfield) {
      const long long w = *f->fbitfield;
      if (inPack && (packWidth != typeBits || ff + w > packStart + packWidth)) closePack();
      if (!inPack) {
        packStart = roundUp(ff, 8 * typeAlign);
        packWidth = typeBits;
        inPack = true;
        ff = packStart;
      }
      place = {ff, w};
      ff += w;
      align = std::max(align, typeAlign);
    } else {
      closePack();
      long long start = roundUp(ff, 8 * typeAlign);
      place = {start, typeBits};
      ff = start + typeBits;
      align = std::max(align, typeAlign);
    }
    out.fields.push_back(place);
  }
  closePack();
  out.align = static_cast<int>(align);
  if (ff == 0 && !ci->cfields.empty())
    out.size = 32;
  else
    out.size = roundUp(ff, 8 * align);
  return out;
}

CompLayout layoutOf(const Type *compType) {
  const Compinfo *ci = compType->compinfo;
  if (ci->cfields.empty() && (!ci->cdefined || msvcMode)) throw SizeOfError(compType);
  if (msvcMode && ci->cstruct) return layoutStructMsvc(ci);
  return layoutComp(ci, false);
}

} // namespace

// ------------------------------------------------------------ public

int alignOf_int(const Type *t) {
  if (int user = alignedAttr(t->attrs))
    return user; // a typedef's `aligned` may raise or lower the alignment
  if (auto vector = ownVectorBytes(t)) return *vector; // GCC aligns a vector to its size
  switch (t->kind) {
  case Type::TInt:
    switch (t->ikind) {
    case IKind::ILongLong:
    case IKind::IULongLong:
      return machine().longLongAlign;
    default:
      return bytesSizeOfInt(t->ikind);
    }
  case Type::TFloat:
    switch (t->fkind) {
    case FKind::FDouble:
    case FKind::FComplexDouble:
      return machine().doubleAlign;
    case FKind::FLongDouble:
    case FKind::FComplexLongDouble:
      return machine().longDoubleAlign;
    default:
      return 4;
    }
  case Type::TEnum:
    return enumShape(t->enuminfo).align;
  case Type::TPtr:
    return machine().pointerBytes;
  case Type::TBuiltin_va_list:
    return machine().vaListAlign;
  case Type::TNamed:
    return alignOf_int(t->typeinfo->ttype);
  case Type::TArray:
    return alignOf_int(t->base);
  case Type::TComp:
    if (t->compinfo->cfields.empty() && !t->compinfo->cdefined) return 1;
    if (msvcMode && t->compinfo->cstruct) return layoutStructMsvc(t->compinfo).align;
    return layoutComp(t->compinfo, true).align;
  case Type::TFun:
    if (msvcMode) throw SizeOfError(t);
    return 1;
  case Type::TVoid:
    throw SizeOfError(t);
  }
  throw SizeOfError(t);
}

int bitsSizeOf(const Type *t) {
  if (auto vector = ownVectorBytes(t)) return 8 * *vector;
  switch (t->kind) {
  case Type::TInt:
    return 8 * bytesSizeOfInt(t->ikind);
  case Type::TFloat:
    switch (t->fkind) {
    case FKind::FFloat:
      return 32;
    case FKind::FDouble:
      return 64;
    case FKind::FLongDouble:
      return 8 * machine().longDoubleBytes;
    case FKind::FComplexFloat:
      return 64;
    case FKind::FComplexDouble:
      return 128;
    case FKind::FComplexLongDouble:
      return 16 * machine().longDoubleBytes;
    }
    return 64;
  case Type::TEnum:
    return 8 * enumShape(t->enuminfo).size;
  case Type::TPtr:
    return 8 * machine().pointerBytes;
  case Type::TBuiltin_va_list:
    return 8 * machine().vaListBytes;
  case Type::TNamed:
    return bitsSizeOf(t->typeinfo->ttype);
  case Type::TVoid:
  case Type::TFun:
    if (msvcMode) throw SizeOfError(t);
    return 8;
  case Type::TArray: {
    if (!t->length) throw SizeOfError(t);
    auto n = foldInteger(t->length);
    if (!n || *n < 0) throw SizeOfError(t->base);
    if (*n == 0) return 0;
    long long elem = bitsSizeOf(t->base);
    long long bits = roundUp(elem * *n, 8LL * alignOf_int(t->base));
    if (bits > 0x7fffffffLL) throw SizeOfError(t);
    return static_cast<int>(bits);
  }
  case Type::TComp: {
    long long bits = layoutOf(t).size;
    if (bits > 0x7fffffffLL) throw SizeOfError(t);
    return static_cast<int>(bits);
  }
  }
  throw SizeOfError(t);
}

std::pair<int, int> bitsOffset(const Type *base, const Offset *off) {
  long long start = 0;
  long long width = bitsSizeOf(base);
  for (; off->kind != Offset::NoOffset; off = off->next) {
    if (off->kind == Offset::Index) {
      auto i = isInteger(off->index);
      if (!i) throw SizeOfError(base);
      const Type *elem = indexedType(base);
      if (!elem) Errormsg::bug("bitsOffset: Index on a non-array");
      base = elem;
      width = bitsSizeOf(base);
      start += *i * width;
      continue;
    }
    const Fieldinfo *f = off->field;
    const Compinfo *ci = f->fcomp;
    if (!ci->cstruct) {
      base = f->ftype;
      width = bitsSizeOf(base);
      continue;
    }
    std::size_t idx = 0;
    while (idx < ci->cfields.size() && ci->cfields[idx] != f)
      ++idx;
    if (idx == ci->cfields.size())
      Errormsg::bug("bitsOffset: Cannot find field " + f->fname + " in " + ci->cname + "\n");
    CompLayout lay = msvcMode ? layoutStructMsvc(ci) : layoutComp(ci, false);
    start += lay.fields[idx].start;
    width = lay.fields[idx].width;
    base = f->ftype;
  }
  return {static_cast<int>(start), static_cast<int>(width)};
}

const Exp *sizeOf(Arena &a, const Type *t) {
  try {
    return integer(a, bitsSizeOf(t) / 8);
  } catch (const SizeOfError &) {
    return mkSizeOf(a, t);
  }
}

} // namespace cil
