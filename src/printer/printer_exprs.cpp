// Expressions and lvalues, with CIL's precedence levels.

#include "printer/printer_internal.h"

namespace cil::cprint {

using namespace pretty;

namespace {

// A lower level binds tighter. An operand is printed with its parent's level as context, and
// needsParens compares the two.
constexpr int kDerefLevel = 20;
constexpr int kUnaryLevel = 30;
constexpr int kMultLevel = 40;
constexpr int kAdditiveLevel = 60;
constexpr int kComparativeLevel = 70;
constexpr int kBitwiseLevel = 75;

int binopLevel(BinOp op) {
  switch (op) {
  case BinOp::Mult:
  case BinOp::Div:
  case BinOp::Mod:
    return kMultLevel;
  case BinOp::PlusA:
  case BinOp::PlusPI:
  case BinOp::IndexPI:
  case BinOp::MinusA:
  case BinOp::MinusPI:
  case BinOp::MinusPP:
  // Shifts share the level of `+` and `-`, so a mix of them is parenthesised, as in `(a + b) <<
  // c`, even where C would group it that way unaided.
  case BinOp::Shiftlt:
  case BinOp::Shiftrt:
    return kAdditiveLevel;
  case BinOp::Lt:
  case BinOp::Gt:
  case BinOp::Le:
  case BinOp::Ge:
  case BinOp::Eq:
  case BinOp::Ne:
    return kComparativeLevel;
  case BinOp::BAnd:
  case BinOp::BXor:
  case BinOp::BOr:
    return kBitwiseLevel;
  case BinOp::LAnd:
  case BinOp::LOr:
    return 80;
  }
  return 80;
}

// An equal level also gets parentheses, which keeps `a - (b - c)` right without tracking
// associativity; the left operand gets them too, as in `(a - b) - c`. Under `&`, `^` and `|`,
// additive, shift and comparison operands (60 to 70) are wrapped as well, although they are below
// 75: `(a == b) & c`.
bool needsParens(int context, const Exp *e) {
  int level = expLevel(e);
  return level >= context ||
         (context == kBitwiseLevel && level >= kAdditiveLevel && level <= kComparativeLevel);
}

} // namespace

const char *binopText(BinOp op) {
  switch (op) {
  case BinOp::PlusA:
  case BinOp::PlusPI:
  case BinOp::IndexPI:
    return "+";
  case BinOp::MinusA:
  case BinOp::MinusPI:
  case BinOp::MinusPP:
    return "-";
  case BinOp::Mult:
    return "*";
  case BinOp::Div:
    return "/";
  case BinOp::Mod:
    return "%";
  case BinOp::Shiftlt:
    return "<<";
  case BinOp::Shiftrt:
    return ">>";
  case BinOp::Lt:
    return "<";
  case BinOp::Gt:
    return ">";
  case BinOp::Le:
    return "<=";
  case BinOp::Ge:
    return ">=";
  case BinOp::Eq:
    return "==";
  case BinOp::Ne:
    return "!=";
  case BinOp::BAnd:
    return "&";
  case BinOp::BXor:
    return "^";
  case BinOp::BOr:
    return "|";
  case BinOp::LAnd:
    return "&&";
  case BinOp::LOr:
    return "||";
  }
  return "?";
}

const char *unopText(UnOp op) {
  switch (op) {
  case UnOp::Neg:
    return "-";
  case UnOp::BNot:
    return "~";
  case UnOp::LNot:
    return "!";
  case UnOp::Real:
    return "__real__";
  case UnOp::Imag:
    return "__imag__";
  }
  return "?";
}

// Must agree with the text that pExp builds: a form that prints as an open expression needs a
// level high enough to be wrapped.
int expLevel(const Exp *e) {
  switch (e->kind) {
  case Exp::Const:
    return 0;
  case Exp::Lval:
    // A bare variable can stand anywhere, but `p->x` ranks 20, so following it as a pointer prints
    // `(p->x)->y`.
    return e->lval->host == Lval::Var && e->lval->offset->kind == Offset::NoOffset ? 0
                                                                                   : kDerefLevel;
  case Exp::SizeOf:
  case Exp::SizeOfE:
  case Exp::SizeOfStr:
  case Exp::AlignOf:
  case Exp::AlignOfE:
    return kDerefLevel;
  case Exp::UnOp:
  case Exp::CastE:
  case Exp::AddrOf:
  case Exp::StartOf:
    return kUnaryLevel;
  case Exp::BinOp:
    return binopLevel(e->binop);
  }
  return 0;
}

Doc pExpPrec(int context, const Exp *e) {
  Doc d = pExp(e);
  return needsParens(context, e) ? "(" + d + ")" : d;
}

Doc pExp(const Exp *e) {
  switch (e->kind) {
  case Exp::Const:
    return pConst(e->constant);
  case Exp::Lval:
  // StartOf prints as the plain array lvalue, because C turns an array into a pointer to its first
  // element by itself.
  case Exp::StartOf:
    return pLval(e->lval);
  case Exp::UnOp:
    // The space matters: minus applied to the constant -5 prints `- -5`, where `--5` would be read
    // as a decrement.
    return text(unopText(e->unop)) + " " + pExpPrec(kUnaryLevel, e->e1);
  case Exp::BinOp: {
    int level = binopLevel(e->binop);
    Doc left = pExpPrec(level, e->e1);
    // C binds a unary operator tighter than `*`, `/` and `%`; the parentheses
    // keep readers that do not (CIL's own parser) from regrouping.
    if (level == kMultLevel && e->e1->kind == Exp::UnOp && !needsParens(level, e->e1))
      left = "(" + left + ")";
    // The line may break after the operator, and the align pair keeps the right operand under the
    // start of the left one.
    return align() + left + " " + binopText(e->binop) + brk() + pExpPrec(level, e->e2) + unalign();
  }
  case Exp::CastE:
    return "(" + pTypeAlone(e->type) + ")" + pExpPrec(kUnaryLevel, e->e1);
  case Exp::SizeOf:
    return "sizeof(" + pTypeAlone(e->type) + ")";
  case Exp::SizeOfE:
    return "sizeof(" + pExp(e->e1) + ")";
  case Exp::SizeOfStr:
    return "sizeof(\"" + text(escapeString(e->str())) + "\")";
  case Exp::AlignOf:
    return "__alignof__(" + pTypeAlone(e->type) + ")";
  case Exp::AlignOfE:
    return "__alignof__(" + pExp(e->e1) + ")";
  case Exp::AddrOf:
    return "& " + pLval(e->lval);
  }
  return Doc();
}

// Walks the chain until its NoOffset node, which must be there to end the loop. On base `s`, field
// `x` followed by index 2 gives `s.x[2]`.
Doc pOffset(Doc base, const Offset *off) {
  for (; off->kind != Offset::NoOffset; off = off->next) {
    if (off->kind == Offset::Field)
      base += "." + text(off->field->fname);
    else
      base += "[" + pExp(off->index) + "]";
  }
  return base;
}

Doc pLval(const Lval *lv) {
  if (lv->host == Lval::Var) return pOffset(text(lv->var->vname), lv->offset);
  const Offset *off = lv->offset;
  // The arrow takes up the first field, so the walk goes on from the offset after it.
  if (off->kind == Offset::Field)
    return pOffset(pExpPrec(kDerefLevel, lv->mem) + "->" + text(off->field->fname), off->next);
  // `[` binds tighter than `*` in C, so without the parentheses `(*p)[3]` would index first and
  // dereference afterwards.
  return pOffset("(*" + pExpPrec(kDerefLevel, lv->mem) + ")", off);
}

} // namespace cil::cprint
