// Expressions, lvalues and offsets: constants, constructors and CIL's small
// helpers.

#include "cil/cil.h"

#include <cstdio>
#include <vector>

namespace cil {

namespace {

// Builds expression, lvalue and offset nodes in the caller's arena, and holds the integer rules
// they rely on. Integer constants pass through truncateInteger, which fits a value to its kind,
// before kinteger picks a shared node or makes a new one. Offsets are linked chains ending in a
// NoOffset node; the helpers that extend or split them build new links and leave the given chain
// as it was, so nodes can be shared freely.
Exp makeConstExp(IKind k, long long n) {
  Exp e{};
  e.kind = Exp::Const;
  e.constant.kind = Constant::CInt64;
  e.constant.ikind = k;
  e.constant.intValue = n;
  return e;
}

Exp *newExp(Arena &a, Exp::Kind kind) {
  Exp *e = a.make<Exp>();
  e->kind = kind;
  return e;
}

std::string hex(long long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(n));
  return buf;
}

} // namespace

const Exp *zero() {
  // A static node belongs to no arena, so the pointer stays valid after any arena is gone and can
  // be used in nodes of all of them.
  static const Exp e = makeConstExp(IKind::IInt, 0);
  return &e;
}
const Exp *one() {
  static const Exp e = makeConstExp(IKind::IInt, 1);
  return &e;
}
const Exp *mone() {
  static const Exp e = makeConstExp(IKind::IInt, -1);
  return &e;
}

// Fits n to kind k and says whether the value changed. Keeps the low bits, then sign-extends for
// signed kinds: 200 in a signed 8-bit kind has bit 7 set, so it becomes -56 and the flag is true;
// 300 in an unsigned 8-bit kind becomes 44.
std::pair<long long, bool> truncateInteger(IKind k, long long n) {
  if (k == IKind::IBool) {
    // A boolean is not masked: 2 becomes 1, where keeping the low bit would give 0.
    long long v = n != 0 ? 1 : 0;
    return {v, v != n};
  }
  const int bits = 8 * bytesSizeOfInt(k);
  // Must come before the mask, since shifting a 64-bit value by 64 is undefined. For an unsigned
  // 64-bit kind the bits are kept as they are, so a large value reads as negative here.
  if (bits >= 64) return {n, false};
  const unsigned long long u = static_cast<unsigned long long>(n);
  const unsigned long long mask = (1ULL << bits) - 1;
  unsigned long long low = u & mask;
  long long v;
  if (isSignedKind(k) && (low >> (bits - 1)) != 0)
    v = static_cast<long long>(low | ~mask);
  else
    v = static_cast<long long>(low);
  return {v, v != n};
}

const Exp *integer(Arena &a, long long n) {
  return kinteger(a, IKind::IInt, n);
}

const Exp *kinteger(Arena &a, IKind k, long long n) {
  auto [v, truncated] = truncateInteger(k, n);
  // The node is made from the truncated value whether or not the warning is shown. Both numbers
  // print as 64-bit hex, so -56 appears as 0xffffffffffffffc8.
  if (truncated) warnOpt("Truncating integer " + hex(n) + " to " + hex(v) + "\n");
  // Only plain int shares the static nodes; the same values in another kind need a node that
  // carries that kind.
  if (k == IKind::IInt && v >= -1 && v <= 1) return v == 0 ? zero() : v == 1 ? one() : mone();
  return a.make<Exp>(makeConstExp(k, v));
}

const Exp *mkConst(Arena &a, Constant c) {
  Exp *e = newExp(a, Exp::Const);
  e->constant = std::move(c);
  return e;
}

const Exp *mkString(Arena &a, std::string bytes) {
  Constant c;
  c.kind = Constant::CStr;
  c.text = SharedText(bytes);
  return mkConst(a, std::move(c));
}

const Exp *mkChr(Arena &a, char ch) {
  Constant c;
  c.kind = Constant::CChr;
  // Stored sign-extended whatever the host's char is, so the byte 0xff is held as -1, in line with
  // isInteger.
  c.intValue = static_cast<signed char>(ch);
  return mkConst(a, std::move(c));
}

const Exp *mkReal(Arena &a, double value, FKind k, std::optional<std::string> text) {
  Constant c;
  c.kind = Constant::CReal;
  c.realValue = value;
  c.fkind = k;
  if (text) c.text = SharedText(*text);
  return mkConst(a, std::move(c));
}

const Exp *mkLvalExp(Arena &a, const Lval *lv) {
  Exp *e = newExp(a, Exp::Lval);
  e->lval = lv;
  return e;
}

const Exp *mkAddrOf(Arena &a, const Lval *lv) {
  Exp *e = newExp(a, Exp::AddrOf);
  e->lval = lv;
  return e;
}

const Exp *mkStartOf(Arena &a, const Lval *lv) {
  Exp *e = newExp(a, Exp::StartOf);
  e->lval = lv;
  return e;
}

const Exp *mkCast(Arena &a, const Type *t, const Exp *e1) {
  Exp *e = newExp(a, Exp::CastE);
  e->type = t;
  e->e1 = e1;
  return e;
}

const Exp *mkUnOp(Arena &a, UnOp op, const Exp *e1, const Type *t) {
  Exp *e = newExp(a, Exp::UnOp);
  e->unop = op;
  e->e1 = e1;
  e->type = t;
  return e;
}

const Exp *mkBinOp(Arena &a, BinOp op, const Exp *l, const Exp *r, const Type *t) {
  Exp *e = newExp(a, Exp::BinOp);
  e->binop = op;
  e->e1 = l;
  e->e2 = r;
  e->type = t;
  return e;
}

const Exp *mkSizeOf(Arena &a, const Type *t) {
  Exp *e = newExp(a, Exp::SizeOf);
  e->type = t;
  return e;
}

const Exp *mkSizeOfE(Arena &a, const Exp *e1) {
  Exp *e = newExp(a, Exp::SizeOfE);
  e->e1 = e1;
  return e;
}

const Exp *mkSizeOfStr(Arena &a, std::string s) {
  Exp *e = newExp(a, Exp::SizeOfStr);
  // The text sits in the constant member although the node's kind is SizeOfStr, so readers must go
  // by the expression's kind first.
  e->constant.text = SharedText(s);
  return e;
}

const Exp *mkAlignOf(Arena &a, const Type *t) {
  Exp *e = newExp(a, Exp::AlignOf);
  e->type = t;
  return e;
}

const Exp *mkAlignOfE(Arena &a, const Exp *e1) {
  Exp *e = newExp(a, Exp::AlignOfE);
  e->e1 = e1;
  return e;
}

// Looks through casts without applying them: a cast of 300 to a char type still gives 300. Other
// expressions are not folded, so 1 + 2 gives nothing; a caller that wants that folds first.
std::optional<long long> isInteger(const Exp *e) {
  while (e->kind == Exp::CastE)
    e = e->e1;
  if (e->kind != Exp::Const) return std::nullopt;
  if (e->constant.kind == Constant::CInt64) return e->constant.intValue;
  if (e->constant.kind == Constant::CChr)
    return static_cast<signed char>(e->constant.intValue); // plain char is signed
  return std::nullopt;
}

bool isZero(const Exp *e) {
  auto v = isInteger(e);
  return v && *v == 0;
}

// ------------------------------------------------------------ lvalues and offsets

const Lval *var(Arena &a, Varinfo *v) {
  return mkLval(a, Lval::Var, v, nullptr, noOffset());
}

const Lval *mkLval(Arena &a, Lval::HostKind host, Varinfo *v, const Exp *mem, const Offset *off) {
  Lval *lv = a.make<Lval>();
  lv->host = host;
  // Keeps only the part that belongs to the host and nulls the other, so a caller may pass both.
  lv->var = host == Lval::Var ? v : nullptr;
  lv->mem = host == Lval::Mem ? mem : nullptr;
  // A null offset becomes the NoOffset node, which lets chain walks test the kind without a null
  // check.
  lv->offset = off ? off : noOffset();
  return lv;
}

const Lval *mkMem(Arena &a, const Exp *addr, const Offset *off) {
  // As CIL: *&lv becomes lv, and *array becomes array[0].
  if (addr->kind == Exp::AddrOf) return addOffsetLval(a, off, addr->lval);
  // The new index goes between the array's own offset and off: for the start of arr with off .f,
  // the result is arr[0].f.
  if (addr->kind == Exp::StartOf) return addOffsetLval(a, mkIndex(a, zero(), off), addr->lval);
  return mkLval(a, Lval::Mem, nullptr, addr, off);
}

const Offset *mkField(Arena &a, const Fieldinfo *f, const Offset *rest) {
  Offset *o = a.make<Offset>();
  o->kind = Offset::Field;
  o->field = f;
  o->next = rest ? rest : noOffset();
  return o;
}

const Offset *mkIndex(Arena &a, const Exp *i, const Offset *rest) {
  Offset *o = a.make<Offset>();
  o->kind = Offset::Index;
  o->index = i;
  o->next = rest ? rest : noOffset();
  return o;
}

// Puts toadd at the end of off: off .a[2] with toadd .b gives .a[2].b. Links point forward, so the
// chain is collected first and rebuilt from its last link back; toadd itself becomes the tail
// without being copied.
const Offset *addOffset(Arena &a, const Offset *toadd, const Offset *off) {
  std::vector<const Offset *> chain;
  for (const Offset *o = off; o->kind != Offset::NoOffset; o = o->next)
    chain.push_back(o);
  const Offset *result = toadd;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    result = (*it)->kind == Offset::Field ? mkField(a, (*it)->field, result)
                                          : mkIndex(a, (*it)->index, result);
  return result;
}

const Lval *addOffsetLval(Arena &a, const Offset *toadd, const Lval *lv) {
  // With nothing to add, the same lvalue comes back and no node is made. toadd is read here, so it
  // must not be null.
  if (toadd->kind == Offset::NoOffset) return lv;
  return mkLval(a, lv->host, lv->var, lv->mem, addOffset(a, toadd, lv->offset));
}

// Splits off the last link: .a[2].b gives .a[2] and .b, and a single link gives NoOffset and that
// link. An empty offset gives NoOffset twice.
std::pair<const Offset *, const Offset *> removeOffset(Arena &a, const Offset *off) {
  if (off->kind == Offset::NoOffset) return {noOffset(), noOffset()};
  std::vector<const Offset *> chain;
  for (const Offset *o = off; o->kind != Offset::NoOffset; o = o->next)
    chain.push_back(o);
  const Offset *last = chain.back();
  // Copied even though it is already last, so that both results are new links apart from the
  // NoOffset ends.
  const Offset *lastAlone = last->kind == Offset::Field ? mkField(a, last->field, noOffset())
                                                        : mkIndex(a, last->index, noOffset());
  chain.pop_back();
  const Offset *rest = noOffset();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    rest = (*it)->kind == Offset::Field ? mkField(a, (*it)->field, rest)
                                        : mkIndex(a, (*it)->index, rest);
  return {rest, lastAlone};
}

} // namespace cil
