// Value equality and bounded hashing of expressions, lvalues, offsets, types
// and statements, for tables keyed by the shape of a node.
//
// What compares how:
// - struct/union, enum and typedef descriptors, fields and a goto's target
//   statement: by identity;
// - variables (varinfo): by identity. CIL shares one varinfo per variable and
//   gives every varinfo a unique vid, so in CIL two distinct varinfos are
//   never equal component by component either; comparing contents would also
//   make a key change when a pass sets vaddrof or vreferenced;
// - a switch's list of case statements: pairwise by labels and kind only
//   (those statements sit in the switch's body, which is compared in full;
//   comparing them twice would cost exponential time on nested switches);
// - everything else (constants with their kinds and texts, operators, types,
//   attributes, locations, labels, instructions, blocks): component by
//   component.
// Equality walks expressions and statements with an explicit stack, so deep
// nodes (an expression 100,000 operators deep, long else-if chains) do not
// exhaust the call stack. Hashes look at most kDepth levels down.

#include "cil/equality.h"

#include <cstring>
#include <functional>
#include <vector>

namespace cil {

namespace {

// Comparing bits instead of using == keeps 0.0 and -0.0 apart and lets a NaN equal a NaN with the
// same bits. constantHash mixes the same bits, so the two agree.
bool realBitsEqual(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Value alone is not enough for integers: 1 of kind int and 1 of kind long are different keys.
bool constantEqual(const Constant &a, const Constant &b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
  case Constant::CInt64:
    return a.intValue == b.intValue && a.ikind == b.ikind && a.text == b.text;
  case Constant::CStr:
    return a.text == b.text;
  case Constant::CChr:
    return a.intValue == b.intValue;
  case Constant::CReal:
    return realBitsEqual(a.realValue, b.realValue) && a.fkind == b.fkind && a.text == b.text;
  }
  return false;
}

bool labelEqualShallow(const Label &a, const Label &b) {
  if (a.kind != b.kind || !(a.loc == b.loc)) return false;
  if (a.kind == Label::Named) return a.name == b.name && a.fromSource == b.fromSource;
  return true; // Case: the expression is compared by the caller
}

// Instr and Block statements take no part in location comparison. Both stmt() and stmtHash ask
// here, which keeps them in step: hashing a location that equality ignores would give equal
// statements different hashes.
bool stmtUsesLoc(Stmt::Kind k) {
  return k != Stmt::Instr && k != Stmt::Block;
}

// The comparison engine: a stack of node pairs still to compare.
class Comparer {
public:
  // Work lists are kept for the next comparison: the translator compares
  // millions of small nodes, and a fresh vector each time costs more than
  // the comparison. Comparisons nest (array lengths inside types), so each
  // live comparer has a list of its own.
  Comparer() {
    // The list is taken out of the pool, not shared, so a comparer created while this one is live
    // gets another list.
    std::vector<std::vector<Item>> &pool = spares();
    if (!pool.empty()) {
      work_ = std::move(pool.back());
      pool.pop_back();
    }
  }
  ~Comparer() {
    // After a mismatch, pairs may still be waiting. They must go before the list is reused, or the
    // next comparison would test them too; clearing a vector keeps its capacity.
    work_.clear();
    spares().push_back(std::move(work_));
  }
  Comparer(const Comparer &) = delete;
  Comparer &operator=(const Comparer &) = delete;

  // Pops one pair at a time and lets the handler for its kind check the node's own fields and push
  // its children. The nodes are equal once the stack runs empty; the first mismatch ends the run.
  bool run() {
    while (!work_.empty()) {
      Item it = work_.back();
      work_.pop_back();
      // Identical pointers need no descent, so shared subtrees cost one test. This also accepts
      // two nulls, which leaves the next line to reject a null on one side only.
      if (it.a == it.b) continue;
      if (!it.a || !it.b) return false;
      bool ok = false;
      switch (it.kind) {
      case Item::E:
        ok = exp(static_cast<const Exp *>(it.a), static_cast<const Exp *>(it.b));
        break;
      case Item::L:
        ok = lval(static_cast<const Lval *>(it.a), static_cast<const Lval *>(it.b));
        break;
      case Item::O:
        ok = offset(static_cast<const Offset *>(it.a), static_cast<const Offset *>(it.b));
        break;
      case Item::S:
        ok = stmt(static_cast<const Stmt *>(it.a), static_cast<const Stmt *>(it.b));
        break;
      case Item::B:
        ok = block(static_cast<const Block *>(it.a), static_cast<const Block *>(it.b));
        break;
      }
      if (!ok) return false;
    }
    return true;
  }

  // The push functions accept null pointers, since run() tests for them before any handler
  // dereferences. The last pair pushed is the first compared.
  void pushExp(const Exp *a, const Exp *b) { work_.push_back({Item::E, a, b}); }
  void pushLval(const Lval *a, const Lval *b) { work_.push_back({Item::L, a, b}); }
  void pushOffset(const Offset *a, const Offset *b) { work_.push_back({Item::O, a, b}); }
  void pushStmt(const Stmt *a, const Stmt *b) { work_.push_back({Item::S, a, b}); }
  void pushBlock(const Block *a, const Block *b) { work_.push_back({Item::B, a, b}); }

private:
  // The pointers lose their type here, and run() casts them back by kind alone, so a pair must
  // carry the kind that matches its real type.
  struct Item {
    enum Kind { E, L, O, S, B } kind;
    const void *a;
    const void *b;
  };
  std::vector<Item> work_;

  // One pool per thread, so borrowing and returning lists needs no lock.
  static std::vector<std::vector<Item>> &spares() {
    static thread_local std::vector<std::vector<Item>> pool;
    return pool;
  }

  // True from this and the other handlers means only "no mismatch so far": the children may still
  // be waiting on the stack, so the verdict belongs to run().
  bool exp(const Exp *a, const Exp *b) {
    if (a->kind != b->kind) return false;
    switch (a->kind) {
    case Exp::Const:
      return constantEqual(a->constant, b->constant);
    case Exp::Lval:
    case Exp::AddrOf:
    case Exp::StartOf:
      pushLval(a->lval, b->lval);
      return true;
    case Exp::SizeOf:
    case Exp::AlignOf:
      // Types are compared at once through typeEqual, not stacked. An array length inside the type
      // opens a nested Comparer.
      return typeEqual(a->type, b->type);
    case Exp::SizeOfE:
    case Exp::AlignOfE:
      pushExp(a->e1, b->e1);
      return true;
    case Exp::SizeOfStr:
      return a->str() == b->str();
    case Exp::UnOp:
      if (a->unop != b->unop || !typeEqual(a->type, b->type)) return false;
      pushExp(a->e1, b->e1);
      return true;
    case Exp::BinOp:
      if (a->binop != b->binop || !typeEqual(a->type, b->type)) return false;
      // The right operand goes in first, so the left one is compared first.
      pushExp(a->e2, b->e2);
      pushExp(a->e1, b->e1);
      return true;
    case Exp::CastE:
      if (!typeEqual(a->type, b->type)) return false;
      pushExp(a->e1, b->e1);
      return true;
    }
    return false;
  }

  // A variable host needs no further work than the identity test. A memory host leaves its address
  // expression on the stack; in both cases the offset follows.
  bool lval(const Lval *a, const Lval *b) {
    if (a->host != b->host) return false;
    if (a->host == Lval::Var) {
      if (a->var != b->var) return false;
    } else {
      pushExp(a->mem, b->mem);
    }
    pushOffset(a->offset, b->offset);
    return true;
  }

  bool offset(const Offset *a, const Offset *b) {
    // Walks the chain here; pushes only the index expressions.
    while (a != b) {
      // Chains of different length fail here, when one side has reached its NoOffset or a null and
      // the other has not. A tail shared by both chains ends the loop early as equal.
      if (!a || !b || a->kind != b->kind) return false;
      if (a->kind == Offset::NoOffset) return true;
      if (a->kind == Offset::Field) {
        if (a->field != b->field) return false;
      } else {
        pushExp(a->index, b->index);
      }
      a = a->next;
      b = b->next;
    }
    return true;
  }

  // Called directly by stmt(), not through run(), so it makes its own identity test. Locations
  // count: the same assignment at two places in the source is not equal.
  bool instr(const Instr *a, const Instr *b) {
    if (a == b) return true;
    if (a->kind != b->kind || !(a->loc == b->loc)) return false;
    switch (a->kind) {
    case Instr::Set:
      pushLval(a->lval, b->lval);
      pushExp(a->exp, b->exp);
      return true;
    case Instr::Call:
      // Either both calls store a result or neither does, so testing a->lval below is enough for
      // both. Equal argument counts make the shared index valid.
      if (a->args.size() != b->args.size() || (a->lval == nullptr) != (b->lval == nullptr))
        return false;
      if (a->lval) pushLval(a->lval, b->lval);
      pushExp(a->exp, b->exp);
      for (std::size_t i = 0; i < a->args.size(); ++i)
        pushExp(a->args[i], b->args[i]);
      return true;
    case Instr::Asm: {
      const InlineAsm &x = *a->inlineAsm, &y = *b->inlineAsm;
      // Operand counts are checked before the loops, which index both lists with one counter.
      // Constraints and names are compared on the spot, while operand lvalues and expressions go
      // on the stack.
      if (!attributesEqual(x.attrs, y.attrs) || x.templates != y.templates ||
          x.clobbers != y.clobbers || x.outputs.size() != y.outputs.size() ||
          x.inputs.size() != y.inputs.size())
        return false;
      for (std::size_t i = 0; i < x.outputs.size(); ++i) {
        if (x.outputs[i].constraint != y.outputs[i].constraint ||
            x.outputs[i].name != y.outputs[i].name)
          return false;
        pushLval(x.outputs[i].lval, y.outputs[i].lval);
      }
      for (std::size_t i = 0; i < x.inputs.size(); ++i) {
        if (x.inputs[i].constraint != y.inputs[i].constraint ||
            x.inputs[i].name != y.inputs[i].name)
          return false;
        pushExp(x.inputs[i].exp, y.inputs[i].exp);
      }
      return true;
    }
    }
    return false;
  }

  // Labels are matched by position, so the same labels in another order are not equal. Without
  // withExps, two case labels match on location alone and their expressions are left to another
  // comparison.
  bool labels(const std::vector<Label> &a, const std::vector<Label> &b, bool withExps) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!labelEqualShallow(a[i], b[i])) return false;
      if (withExps && a[i].kind == Label::Case) pushExp(a[i].exp, b[i].exp);
    }
    return true;
  }

  bool stmt(const Stmt *a, const Stmt *b) {
    // The sid is part of the key, so two copies of a statement numbered differently are not equal.
    if (a->kind != b->kind || a->sid != b->sid || !labels(a->labels, b->labels, true)) return false;
    if (stmtUsesLoc(a->kind) && !(a->loc == b->loc)) return false;
    switch (a->kind) {
    case Stmt::Instr:
      if (a->instrs.size() != b->instrs.size()) return false;
      for (std::size_t i = 0; i < a->instrs.size(); ++i)
        if (!instr(a->instrs[i], b->instrs[i])) return false;
      return true;
    case Stmt::Return:
      pushExp(a->exp, b->exp); // both null is fine
      return true;
    case Stmt::Goto:
      // Following the target instead would not end on a goto that jumps back to a statement
      // enclosing it.
      return a->target == b->target;
    case Stmt::Break:
    case Stmt::Continue:
      return true;
    case Stmt::If:
      pushExp(a->exp, b->exp);
      // An else block missing on one side only is pushed as a null and rejected by run().
      pushBlock(a->elseBlock, b->elseBlock);
      pushBlock(a->body, b->body);
      return true;
    case Stmt::Switch:
      if (a->cases.size() != b->cases.size()) return false;
      for (std::size_t i = 0; i < a->cases.size(); ++i) {
        const Stmt *x = a->cases[i], *y = b->cases[i];
        if (x == y) continue;
        // This shallow test only makes sure both lists name corresponding statements. Case
        // expressions are compared when the body pushed below reaches those statements.
        if (!x || !y || x->kind != y->kind || !labels(x->labels, y->labels, false)) return false;
      }
      pushExp(a->exp, b->exp);
      pushBlock(a->body, b->body);
      return true;
    case Stmt::Loop:
    case Stmt::Block:
      pushBlock(a->body, b->body);
      return true;
    }
    return false;
  }

  bool block(const Block *a, const Block *b) {
    if (!attributesEqual(a->battrs, b->battrs) || a->bstmts.size() != b->bstmts.size())
      return false;
    // Pushed from last to first, so that the statements are popped and compared in source order.
    for (std::size_t i = a->bstmts.size(); i-- > 0;)
      pushStmt(a->bstmts[i], b->bstmts[i]);
    return true;
  }
};

// ------------------------------------------------------------ hashing

constexpr int kDepth = 3;

// Shifted copies of the running hash take part in each step, so the order of values matters: x - y
// and y - x normally hash differently.
inline void mix(std::size_t &h, std::size_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

// The hash follows the address, so it is stable only while the program runs. Results must not be
// saved, and nothing that should be repeatable may depend on their order.
std::size_t ptrHash(const void *p) {
  return std::hash<const void *>()(p);
}

// The text of an integer constant is compared by constantEqual but not mixed here. That is
// allowed: equal keys must hash alike, while unequal ones may collide.
std::size_t constantHash(const Constant &c) {
  std::size_t h = static_cast<std::size_t>(c.kind);
  switch (c.kind) {
  case Constant::CInt64:
    mix(h, static_cast<std::size_t>(c.intValue));
    mix(h, static_cast<std::size_t>(c.ikind));
    break;
  case Constant::CStr:
    if (c.text) mix(h, std::hash<std::string>()(*c.text));
    break;
  case Constant::CChr:
    mix(h, static_cast<std::size_t>(c.intValue));
    break;
  case Constant::CReal: {
    unsigned long long bits;
    std::memcpy(&bits, &c.realValue, sizeof bits);
    mix(h, static_cast<std::size_t>(bits));
    mix(h, static_cast<std::size_t>(c.fkind));
    break;
  }
  }
  return h;
}

// Looks at the outermost type node only. int * and char * with equally many attributes get the
// same hash, and typeEqual tells them apart afterwards.
std::size_t typeHashShallow(const Type *t) {
  if (!t) return 7;
  std::size_t h = static_cast<std::size_t>(t->kind);
  switch (t->kind) {
  case Type::TInt:
    mix(h, static_cast<std::size_t>(t->ikind));
    break;
  case Type::TFloat:
    mix(h, static_cast<std::size_t>(t->fkind));
    break;
  case Type::TNamed:
    mix(h, ptrHash(t->typeinfo));
    break;
  case Type::TComp:
    mix(h, ptrHash(t->compinfo));
    break;
  case Type::TEnum:
    mix(h, ptrHash(t->enuminfo));
    break;
  default:
    break;
  }
  // Only the number of attributes is mixed, which equal types are bound to share.
  mix(h, t->attrs.size());
  return h;
}

std::size_t expHashD(const Exp *e, int depth);

// Follows at most four steps of the chain. Index expressions are hashed only while depth is left;
// at depth 0 an index step still adds its kind.
std::size_t offsetHashD(const Offset *o, int depth) {
  std::size_t h = 11;
  for (int n = 0; o && o->kind != Offset::NoOffset && n < 4; o = o->next, ++n) {
    mix(h, static_cast<std::size_t>(o->kind));
    if (o->kind == Offset::Field)
      mix(h, ptrHash(o->field));
    else if (depth > 0)
      mix(h, expHashD(o->index, depth - 1));
  }
  return h;
}

// A variable is mixed at any depth, but the address expression of a memory host needs a level to
// spare.
std::size_t lvalHashD(const Lval *lv, int depth) {
  if (!lv) return 13;
  std::size_t h = static_cast<std::size_t>(lv->host) + 17;
  if (lv->host == Lval::Var)
    mix(h, ptrHash(lv->var));
  else if (depth > 0)
    mix(h, expHashD(lv->mem, depth - 1));
  mix(h, offsetHashD(lv->offset, depth));
  return h;
}

// Each descent uses up one level, which bounds the work however deep the node is. From depth 3, a
// tree of binary operators visits at most 1 + 2 + 4 + 8 = 15 nodes.
std::size_t expHashD(const Exp *e, int depth) {
  if (!e) return 19;
  std::size_t h = static_cast<std::size_t>(e->kind) * 31 + 5;
  switch (e->kind) {
  case Exp::Const:
    mix(h, constantHash(e->constant));
    break;
  case Exp::Lval:
  case Exp::AddrOf:
  case Exp::StartOf:
    // Passing through an lvalue costs a level of its own: from depth 3, lvalHashD runs at 2 and
    // the address expression of a memory host at 1.
    if (depth > 0) mix(h, lvalHashD(e->lval, depth - 1));
    break;
  case Exp::SizeOf:
  case Exp::AlignOf:
    mix(h, typeHashShallow(e->type));
    break;
  case Exp::SizeOfE:
  case Exp::AlignOfE:
    if (depth > 0) mix(h, expHashD(e->e1, depth - 1));
    break;
  case Exp::SizeOfStr:
    mix(h, std::hash<std::string>()(e->str()));
    break;
  case Exp::UnOp:
    mix(h, static_cast<std::size_t>(e->unop));
    mix(h, typeHashShallow(e->type));
    if (depth > 0) mix(h, expHashD(e->e1, depth - 1));
    break;
  case Exp::BinOp:
    mix(h, static_cast<std::size_t>(e->binop));
    mix(h, typeHashShallow(e->type));
    if (depth > 0) {
      mix(h, expHashD(e->e1, depth - 1));
      mix(h, expHashD(e->e2, depth - 1));
    }
    break;
  case Exp::CastE:
    mix(h, typeHashShallow(e->type));
    if (depth > 0) mix(h, expHashD(e->e1, depth - 1));
    break;
  }
  return h;
}

std::size_t locHash(const Location &l) {
  std::size_t h = static_cast<std::size_t>(l.line);
  mix(h, static_cast<std::size_t>(l.byte));
  return h;
}

// Inline assembly is hashed by kind and location alone. For a call without a result the null
// lvalue gives lvalHashD's fixed value.
std::size_t instrHash(const Instr *i) {
  std::size_t h = static_cast<std::size_t>(i->kind) + 23;
  mix(h, locHash(i->loc));
  if (i->kind != Instr::Asm) {
    mix(h, lvalHashD(i->lval, 1));
    mix(h, expHashD(i->exp, 1));
    mix(h, i->args.size());
  }
  return h;
}

} // namespace

// ------------------------------------------------------------ public equality

bool attrParamEqual(const AttrParam *a, const AttrParam *b) {
  // Attribute parameters are compared by plain recursion, unlike expressions, which use the
  // Comparer's stack.
  if (a == b) return true;
  if (!a || !b || a->kind != b->kind) return false;
  switch (a->kind) {
  case AttrParam::AInt:
    return a->intValue == b->intValue;
  case AttrParam::AStr:
    return a->text == b->text;
  case AttrParam::ACons:
    if (a->text != b->text || a->params.size() != b->params.size()) return false;
    for (std::size_t i = 0; i < a->params.size(); ++i)
      if (!attrParamEqual(a->params[i], b->params[i])) return false;
    return true;
  case AttrParam::ASizeOf:
  case AttrParam::AAlignOf:
    return typeEqual(a->type, b->type);
  case AttrParam::ASizeOfE:
  case AttrParam::AAlignOfE:
    // Requires an operand on both sides before reading params[0]. Two distinct nodes with empty
    // lists therefore compare unequal.
    return a->params.size() == b->params.size() && !a->params.empty() &&
           attrParamEqual(a->params[0], b->params[0]);
  case AttrParam::AUnOp:
    return a->unop == b->unop && a->params.size() == b->params.size() && !a->params.empty() &&
           attrParamEqual(a->params[0], b->params[0]);
  case AttrParam::ABinOp:
    return a->binop == b->binop && a->params.size() == 2 && b->params.size() == 2 &&
           attrParamEqual(a->params[0], b->params[0]) && attrParamEqual(a->params[1], b->params[1]);
  }
  return false;
}

bool attributeEqual(const Attribute &a, const Attribute &b) {
  if (a.name != b.name || a.params.size() != b.params.size()) return false;
  for (std::size_t i = 0; i < a.params.size(); ++i)
    if (!attrParamEqual(a.params[i], b.params[i])) return false;
  return true;
}

// Attributes are compared pairwise in list order, so the same set in a different order counts as
// different.
bool attributesEqual(const Attributes &a, const Attributes &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!attributeEqual(a[i], b[i])) return false;
  return true;
}

bool typeEqual(const Type *a, const Type *b) {
  // Iterates along pointer/array/function-result chains; recurses into
  // parameter types and array lengths only.
  while (a != b) {
    // Attributes are checked again at each level of the chain, so const int * and int * differ
    // once the loop reaches the pointed-to type.
    if (!a || !b || a->kind != b->kind || !attributesEqual(a->attrs, b->attrs)) return false;
    switch (a->kind) {
    case Type::TVoid:
    case Type::TBuiltin_va_list:
      return true;
    case Type::TInt:
      return a->ikind == b->ikind;
    case Type::TFloat:
      return a->fkind == b->fkind;
    case Type::TNamed:
      // Typedefs are not unrolled: a typedef for int is not equal to int, nor to a second typedef
      // of the same type.
      return a->typeinfo == b->typeinfo;
    case Type::TComp:
      return a->compinfo == b->compinfo;
    case Type::TEnum:
      return a->enuminfo == b->enuminfo;
    case Type::TPtr:
      break;
    case Type::TArray:
      // Two arrays without a length pass, because expEqual accepts two nulls; int[] and int[3] do
      // not.
      if (!expEqual(a->length, b->length)) return false;
      break;
    case Type::TFun:
      // A function type without a parameter list differs from one with an empty list, so has_value
      // is compared before the sizes.
      if (a->isVarArg != b->isVarArg || a->params.has_value() != b->params.has_value())
        return false;
      if (a->params) {
        if (a->params->size() != b->params->size()) return false;
        for (std::size_t i = 0; i < a->params->size(); ++i) {
          const Param &x = (*a->params)[i], &y = (*b->params)[i];
          // Parameter names count too: int (int x) and int (int y) are different types here.
          if (x.name != y.name || !attributesEqual(x.attrs, y.attrs) || !typeEqual(x.type, y.type))
            return false;
        }
      }
      break;
    }
    // Moves on to the pointed-to, element or result type. Kinds without such a part have already
    // returned from the switch.
    a = a->base;
    b = b->base;
  }
  return true;
}

// The identity test comes first so that the common case borrows no work list. A null on one side
// only is settled by run().
bool expEqual(const Exp *a, const Exp *b) {
  if (a == b) return true;
  Comparer c;
  c.pushExp(a, b);
  return c.run();
}

bool lvalEqual(const Lval *a, const Lval *b) {
  if (a == b) return true;
  Comparer c;
  c.pushLval(a, b);
  return c.run();
}

bool offsetEqual(const Offset *a, const Offset *b) {
  if (a == b) return true;
  Comparer c;
  c.pushOffset(a, b);
  return c.run();
}

// Statement expressions and nested blocks share this one comparer's stack, so nesting depth uses
// heap memory instead of call frames.
bool stmtEqual(const Stmt *a, const Stmt *b) {
  if (a == b) return true;
  Comparer c;
  c.pushStmt(a, b);
  return c.run();
}

bool blockEqual(const Block *a, const Block *b) {
  if (a == b) return true;
  Comparer c;
  c.pushBlock(a, b);
  return c.run();
}

// ------------------------------------------------------------ public hashes

std::size_t expHash(const Exp *e) {
  return expHashD(e, kDepth);
}
std::size_t lvalHash(const Lval *lv) {
  // Starts from the same depth as expHash, though an lvalue inside an expression is hashed one
  // level lower. The two hashes are not meant to be interchangeable.
  return lvalHashD(lv, kDepth);
}
std::size_t offsetHash(const Offset *o) {
  return offsetHashD(o, kDepth);
}

// Mixes only things that stmt() compares, a rule to keep when adding fields: anything equality
// ignores would send equal statements to different buckets.
std::size_t stmtHash(const Stmt *s) {
  if (!s) return 29;
  std::size_t h = static_cast<std::size_t>(s->kind) * 37 + 3;
  mix(h, static_cast<std::size_t>(s->sid));
  mix(h, s->labels.size());
  // Only the first label contributes, and only if it is a named one; a case label adds nothing
  // beyond the label count.
  if (!s->labels.empty() && s->labels.front().kind == Label::Named)
    mix(h, std::hash<std::string>()(s->labels.front().name));
  if (stmtUsesLoc(s->kind)) mix(h, locHash(s->loc));
  switch (s->kind) {
  case Stmt::Instr:
    mix(h, s->instrs.size());
    // Two instructions at most are hashed, so long runs stay cheap. Runs that differ only from the
    // third on collide and are separated by stmtEqual.
    for (std::size_t i = 0; i < s->instrs.size() && i < 2; ++i)
      mix(h, instrHash(s->instrs[i]));
    break;
  case Stmt::Return:
  case Stmt::If:
  case Stmt::Switch:
    // A return without a value has a null expression, for which expHashD gives a fixed number.
    mix(h, expHashD(s->exp, 2));
    break;
  case Stmt::Goto:
    mix(h, ptrHash(s->target));
    break;
  default:
    break;
  }
  // Nested blocks add only their statement counts, so hashing never descends into a body.
  if (s->body) mix(h, s->body->bstmts.size());
  if (s->elseBlock) mix(h, s->elseBlock->bstmts.size());
  return h;
}

} // namespace cil
