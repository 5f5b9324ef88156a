// Expressions, lvalues and constants: transExp, transLval, transOffset,
// transConstant, the operator maps and the size functions.

#include "translate/cil_to_ast.h"

#include "cil/cil.h"
#include "facts/escape.h"
#include "printer/printer.h"
#include "translate/detail_recorder.h"

namespace CilToAst {

namespace {

// Kept out of line so that the recursion over deep expressions keeps small
// frames.
[[gnu::noinline]] void traceExp(const cil::Exp *e) {
  trace("transExp (" + cil::d_exp(e) + ") at " + cil::d_loc(cil::currentLoc) + " \n");
}

[[gnu::noinline]] void traceFoundExp(const cil::Exp *e) {
  trace("Found translated expr (" + cil::d_exp(e) + ") \n");
}

[[gnu::noinline]] void traceFoundLval(const cil::Lval *lv) {
  trace("Found translated lval (" + cil::d_lval(lv) + ") \n");
}

[[gnu::noinline, noreturn]] void reportExpFailure(const cil::Exp *e, const std::string &function) {
  cil::bug("transExp (" + currentFailureName() + "): " + cil::d_exp(e) + " in " + function + "\n");
}

} // namespace

const Ast::Expr *Translator::intConstExpr(long long value) {
  return placeExpr(Ast::ConstExpr{Ast::IntConst{narrowTo31Bits(value)}});
}

// The record of an expression not translated yet (transExp looks in the
// memo first and stores the result under e). x is e without its top casts:
// the fact model has no casts, so (long)i and i are one Expr.
const Ast::Expr *Translator::buildExpr(const cil::Exp *e, const cil::Exp *x) {
  switch (x->kind) {
  case cil::Exp::Const:
    return placeExpr(Ast::ConstExpr{transConstant(x->constant)});
  case cil::Exp::Lval:
  case cil::Exp::StartOf:
    // An array and the pointer to its first element are the same Expr.
    return transLval(x->lval);
  case cil::Exp::SizeOf:
    return intConstExpr(cal_type_size(x->type));
  case cil::Exp::SizeOfE:
    return intConstExpr(cal_expr_size(x->e1));
  case cil::Exp::SizeOfStr:
    // The terminating zero byte counts.
    return intConstExpr(static_cast<long long>(x->str().size()) + 1);
  case cil::Exp::AlignOf:
    return intConstExpr(cal_type_align(x->type));
  case cil::Exp::AlignOfE:
    if (x->e1->kind != cil::Exp::Lval)
      cil::bug("Unexpected expression kind (" + cil::d_exp(e) + ")\n");
    return intConstExpr(cal_expr_align(x->e1));
  case cil::Exp::UnOp: {
    const Ast::Expr *operand = transExp(x->e1);
    return placeExpr(Ast::UnaryExpr{tr_un_op(x->unop), operand});
  }
  case cil::Exp::BinOp: {
    // The right operand first: its records take the smaller ids.
    const Ast::Expr *right = transExp(x->e2);
    const Ast::Expr *left = transExp(x->e1);
    return placeExpr(Ast::BinaryExpr{tr_bin_op(x->binop), left, right});
  }
  case cil::Exp::AddrOf: {
    const Ast::Expr *operand = transLval(x->lval);
    return placeExpr(Ast::AddrOfExpr{operand});
  }
  case cil::Exp::CastE:
    break; // dropCasts has removed it
  }
  Errormsg::bug("transExp: a cast left after dropCasts\n");
}

const Ast::Expr *Translator::transExp(const cil::Exp *e) {
  if (tracing()) traceExp(e);
  // Expressions never change: one hash serves the lookup and the binding.
  const std::size_t hash = hashes_.exp(e);
  if (const Ast::Expr *found = exprMemo_.find(e, hash)) {
    if (tracing()) traceFoundExp(e);
    return found;
  }
  try {
    const cil::Exp *x = dropCasts(e);
    const Ast::Expr *result = buildExpr(e, x);
    if (detail_) detail_->expr(result, x);
    // Under e itself, casts included: (long)x and x share one Expr.
    exprMemo_.insert(e, result, hash);
    return result;
  } catch (...) {
    reportExpFailure(e, currentFunctionName());
  }
}

// __real__ and __imag__ go with the casts: the fact model has no complex
// values, so a part of one is the record of the whole.
const cil::Exp *dropCasts(const cil::Exp *e) {
  while (e->kind == cil::Exp::CastE ||
         (e->kind == cil::Exp::UnOp && (e->unop == cil::UnOp::Real || e->unop == cil::UnOp::Imag)))
    e = e->e1;
  return e;
}

const Ast::Expr *Translator::transLval(const cil::Lval *lv) {
  const std::size_t hash = hashes_.lval(lv);
  if (const Ast::Expr *found = lvalMemo_.find(lv, hash)) {
    if (tracing()) traceFoundLval(lv);
    return found;
  }
  const Ast::Expr *result;
  if (lv->host == cil::Lval::Var) {
    const Ast::Var *var = nullptr;
    if (auto local = localVars_.find(lv->var->vname); local != localVars_.end())
      var = local->second;
    else if (auto global = globalVars_.find(lv->var->vname); global != globalVars_.end())
      var = global->second;
    else
      cil::bug("Undefined variable " + cil::d_lval(lv) + "\n");
    result = placeExpr(Ast::VariableExpr{var, transOffset(lv->offset)});
  } else {
    const Ast::Expr *pointer = transExp(lv->mem);
    result = placeExpr(Ast::DerefExpr{pointer, transOffset(lv->offset)});
  }
  lvalMemo_.insert(lv, result, hash);
  if (detail_) detail_->lval(result, lv);
  return result;
}

std::vector<Ast::Offset> Translator::transOffset(const cil::Offset *o) {
  std::vector<Ast::Offset> offsets;
  for (; o && o->kind != cil::Offset::NoOffset; o = o->next) {
    if (o->kind == cil::Offset::Field)
      offsets.emplace_back(Ast::FieldOffset{o->field->fname});
    else
      offsets.emplace_back(Ast::IndexOffset{transExp(o->index)});
  }
  return offsets;
}

Ast::Constant transConstant(const cil::Constant &c) {
  switch (c.kind) {
  case cil::Constant::CInt64:
    return Ast::IntConst{narrowTo31Bits(c.intValue)};
  case cil::Constant::CStr:
    return Ast::StringConst{Ast::escapeString(c.text ? *c.text : std::string())};
  case cil::Constant::CChr: {
    // A one-character text, like the string literal of that character.
    const char ch = static_cast<char>(c.intValue);
    return Ast::StringConst{Ast::escapeString(std::string_view(&ch, 1))};
  }
  case cil::Constant::CReal:
    return Ast::FloatConst{c.realValue};
  }
  return Ast::IntConst{0};
}

int narrowTo31Bits(long long v) {
  const unsigned long long low = static_cast<unsigned long long>(v) & 0x7fffffffULL;
  return low >= 0x40000000ULL ? static_cast<int>(static_cast<long long>(low) - 0x80000000LL)
                              : static_cast<int>(low);
}

Ast::UnaryOp tr_un_op(cil::UnOp op) {
  switch (op) {
  case cil::UnOp::Neg:
    return Ast::UnaryOp::Neg;
  case cil::UnOp::BNot:
    return Ast::UnaryOp::BitNot;
  case cil::UnOp::LNot:
    return Ast::UnaryOp::Not;
  case cil::UnOp::Real:
  case cil::UnOp::Imag:
    break; // dropCasts has removed them
  }
  return Ast::UnaryOp::Neg;
}

Ast::BinaryOp tr_bin_op(cil::BinOp op) {
  using B = cil::BinOp;
  using A = Ast::BinaryOp;
  switch (op) {
  case B::PlusA:
  case B::PlusPI:
  case B::IndexPI:
    return A::Add;
  case B::MinusA:
  case B::MinusPI:
  case B::MinusPP:
    return A::Sub;
  case B::Mult:
    return A::Mul;
  case B::Div:
    return A::Div;
  case B::Mod:
    return A::Mod;
  case B::Shiftlt:
    return A::LShift;
  case B::Shiftrt:
    return A::RShift;
  case B::Lt:
    return A::Less;
  case B::Gt:
    return A::Greater;
  case B::Le:
    return A::Leq;
  case B::Ge:
    return A::Geq;
  case B::Eq:
    return A::Equal;
  case B::Ne:
    return A::Neq;
  case B::BAnd:
    return A::BitAnd;
  case B::BXor:
    return A::BitXor;
  case B::BOr:
    return A::BitOr;
  case B::LAnd:
    return A::And;
  case B::LOr:
    return A::Or;
  }
  return A::Add;
}

// ------------------------------------------------------------ sizes

int cal_type_size(const cil::Type *t) {
  // Bits rounded up to whole bytes.
  const int bits = cil::bitsSizeOf(t);
  return bits / 8 + (bits % 8 != 0 ? 1 : 0);
}

int cal_expr_size(const cil::Exp *e) {
  return cal_type_size(cil::typeOf(e));
}

int cal_type_align(const cil::Type *t) {
  return cil::alignOf_int(t);
}

int cal_expr_align(const cil::Exp *e) {
  return cal_type_align(cil::typeOf(e));
}

} // namespace CilToAst
