// Statements, labels, blocks, instructions and function bodies.

#include "cil/cil.h"
#include "printer/printer_internal.h"

namespace cil::cprint {

using namespace pretty;

namespace {

// When set, the rewrites in pCall, pLoop and pIf and the `++` and `--` forms in pSet are skipped.
// The compound assignments in pSet do not depend on it.
bool asIs() {
  return printerSettings.printCilAsIs;
}

// A missing block prints as an empty one.
const Block *orEmpty(const Block *b) {
  // One shared block serves every call; it is const and must stay empty.
  static const Block empty;
  return b ? b : &empty;
}

bool isEmptyInstrStmt(const Stmt *s) {
  return s->kind == Stmt::Instr && s->instrs.empty();
}

// Attributes count as content, so pIf does not drop a block that carries some.
bool isEmptyBlock(const Block *b) {
  return b->bstmts.empty() && b->battrs.empty();
}

// Exactly one unlabelled goto to `next`.
bool isGotoTo(const Block *b, const Stmt *next) {
  // The target is compared by node, not by label name. A labelled goto does not qualify, because
  // dropping it would lose a label that another goto may need. A null `next` matches nothing.
  return next && b->bstmts.size() == 1 && b->bstmts[0]->labels.empty() &&
         b->bstmts[0]->kind == Stmt::Goto && b->bstmts[0]->target == next;
}

// ---------------------------------------------------------------- calls

const Varinfo *calledVar(const Exp *fn) {
  // Calls through a pointer or a field give null, so pCall's special cases apply to functions
  // called directly by name.
  if (fn->kind == Exp::Lval && fn->lval->host == Lval::Var &&
      fn->lval->offset->kind == Offset::NoOffset)
    return fn->lval->var;
  return nullptr;
}

const Exp *stripCasts(const Exp *e) {
  while (e->kind == Exp::CastE)
    e = e->e1;
  return e;
}

// Relies on pFunDecl having set currentFunction. An instruction printed on its own, outside a
// function, has no formals to look up and takes the warning path.
const Varinfo *lastFormal(const std::string &callee) {
  const Fundec *f = state().currentFunction;
  if (!f || f->sformals.empty()) {
    cil::warn("Cannot find the last named argument when priting call to " + callee);
    Errormsg::s();
  }
  return f->sformals.back();
}

// `extra` goes after the listed arguments, with a comma only if there are some.
Doc pArgs(const std::vector<const Exp *> &args, Doc extra = Doc()) {
  Doc d;
  bool first = true;
  for (const Exp *a : args) {
    if (!first) d += text(",") + brk();
    first = false;
    d += pExp(a);
  }
  if (!extra.isNil()) d += (first ? Doc() : text(",") + brk()) + extra;
  return "(" + align() + d + unalign() + ")";
}

Doc pCall(const Instr *i) {
  const Varinfo *fv = calledVar(i->exp);
  if (fv && !asIs()) {
    const std::string &name = fv->vname;
    // The model holds this as a call with three arguments: the list, a sizeof that carries the
    // type, and the address of the destination. It prints as an assignment, `x =
    // __builtin_va_arg(ap, int )` in outline, because the C form takes a type name and returns the
    // value.
    if (name == "__builtin_va_arg" && !i->lval && i->args.size() == 3 &&
        i->args[1]->kind == Exp::SizeOf) {
      const Exp *dest = stripCasts(i->args[2]);
      if (dest->kind != Exp::AddrOf) cil::error("Encountered unexpected call to __builtin_va_arg");
      return pLval(dest->lval) + " = __builtin_va_arg(" + align() + pExp(i->args[0]) + "," + brk() +
             pTypeAlone(i->args[1]->type) + unalign() + ");";
    }
    // Here too the sizeof argument stands for a type, and the type is what gets printed.
    if (name == "__builtin_convertvector" && i->args.size() == 2 &&
        i->args[1]->kind == Exp::SizeOf) {
      Doc dest = i->lval ? pLval(i->lval) + " = " : Doc();
      return dest + "__builtin_convertvector(" + align() + pExp(i->args[0]) + "," + brk() +
             pTypeAlone(i->args[1]->type) + unalign() + ");";
    }
    // The model leaves out the last named parameter, so it is put back: in a function whose last
    // formal is `fmt`, a call with the single argument `ap` prints `(ap, fmt)`.
    if ((name == "__builtin_stdarg_start" && i->args.size() == 1) ||
        (name == "__builtin_next_arg" && i->args.empty())) {
      Doc dest = i->lval ? pLval(i->lval) + " = " : Doc();
      const Varinfo *last = lastFormal(name);
      return dest + text(name) + pArgs(i->args, text(last->vname)) + ";";
    }
  }
  Doc dest;
  if (i->lval) {
    dest = pLval(i->lval) + " = ";
    const Type *ft = unrollType(typeOf(i->exp));
    // The model lets a call's result type differ from the destination's. The cast makes that
    // conversion explicit in the C text.
    if (ft->kind == Type::TFun && !typeSigEqual(ft->base, typeOfLval(i->lval)))
      dest += "(" + pTypeAlone(typeOfLval(i->lval)) + ")";
  }
  Doc fn = pExp(i->exp);
  // A call binds tighter than a cast or `*`, so other callee forms are wrapped: `(T)f(x)` would
  // cast the result, not the function. A variable with offsets, such as `ops.open`, needs nothing.
  if (i->exp->kind != Exp::Lval || i->exp->lval->host != Lval::Var) fn = "(" + fn + ")";
  return dest + fn + pArgs(i->args) + ";";
}

// ---------------------------------------------------------------- asm

Doc quoted(const std::string &s) {
  return text("\"" + escapeString(s) + "\"");
}

// `[name] ` before a named operand's constraint.
Doc operandName(const std::string &name) {
  return name.empty() ? Doc() : text("[" + name + "] ");
}

Doc pAsm(const Instr *instr) {
  const InlineAsm *i = instr->inlineAsm;
  // This form prints the templates alone; operands and clobbers are not written.
  if (printerSettings.msvcMode) {
    Doc d = text("__asm {");
    for (std::size_t k = 0; k < i->templates.size(); ++k)
      d += (k ? line() : Doc()) + text(i->templates[k]);
    return d + "};";
  }
  Doc d;
  for (std::size_t k = 0; k < i->templates.size(); ++k)
    d += (k ? line() : Doc()) + quoted(i->templates[k]);
  bool anyOut = !i->outputs.empty(), anyIn = !i->inputs.empty(), anyClob = !i->clobbers.empty();
  // The sections are told apart by position, so an empty one still needs its colon if a later one
  // has entries. A lone clobber prints `: : : "memory"`. With no operands and no clobbers there is
  // no colon at all, which is GCC's basic asm.
  if (anyOut || anyIn || anyClob) {
    d += text(": ");
    for (std::size_t k = 0; k < i->outputs.size(); ++k)
      d += (k ? text(",") + brk() : Doc()) + operandName(i->outputs[k].name) +
           quoted(i->outputs[k].constraint) + " (" + pLval(i->outputs[k].lval) + ")";
  }
  if (anyIn || anyClob) {
    d += text(": ");
    for (std::size_t k = 0; k < i->inputs.size(); ++k)
      d += (k ? text(",") + brk() : Doc()) + operandName(i->inputs[k].name) +
           quoted(i->inputs[k].constraint) + " (" + pExp(i->inputs[k].exp) + ")";
  }
  if (anyClob) {
    d += text(": ");
    for (std::size_t k = 0; k < i->clobbers.size(); ++k)
      d += (k ? text(",") + brk() : Doc()) + quoted(i->clobbers[k]);
  }
  return "__asm__ " + pAttrs(i->attrs) + " (" + align() + d + unalign() + ");";
}

// ---------------------------------------------------------------- set

bool isAddition(BinOp op) {
  return op == BinOp::PlusA || op == BinOp::PlusPI || op == BinOp::IndexPI;
}

// Comparisons and the logical operators have no compound form in C.
bool hasOpAssign(BinOp op) {
  switch (op) {
  case BinOp::Lt:
  case BinOp::Gt:
  case BinOp::Le:
  case BinOp::Ge:
  case BinOp::Eq:
  case BinOp::Ne:
  case BinOp::LAnd:
  case BinOp::LOr:
    return false;
  default:
    return true;
  }
}

std::optional<long long> intConstant(const Exp *e) {
  if (e->kind == Exp::Const && e->constant.kind == Constant::CInt64) return e->constant.intValue;
  return std::nullopt;
}

Doc pSet(const Instr *i) {
  const Exp *e = i->exp;
  // Shorthands only when the value reuses the very lvalue node assigned to.
  if (e->kind == Exp::BinOp && e->e1->kind == Exp::Lval && e->e1->lval == i->lval) {
    std::optional<long long> k = intConstant(e->e2);
    // `x = x + 1` prints `x ++;`, and both `x - 1` and `x + -1` give `x --;`. Subtracting -1
    // matches neither test and falls to the compound form below.
    if (!asIs() && k) {
      bool minus = e->binop == BinOp::MinusA || e->binop == BinOp::MinusPI;
      if (isAddition(e->binop) && *k == 1) return pLval(i->lval) + " ++;";
      if ((minus && *k == 1) || (isAddition(e->binop) && *k == -1)) return pLval(i->lval) + " --;";
    }
    // The right operand needs no parentheses, because everything after the `=` is one operand: `x
    // = x * (a + b)` becomes `x *= a + b`.
    if (hasOpAssign(e->binop))
      return pLval(i->lval) + " " + binopText(e->binop) + "= " + pExp(e->e2) + ";";
  }
  return pLval(i->lval) + " = " + pExp(e) + ";";
}

// ---------------------------------------------------------------- loops

// Skips leading unlabelled empty statements.
std::size_t skipEmpty(const std::vector<Stmt *> &stmts, std::size_t from = 0) {
  // Gives the vector's size if nothing else is found, so callers compare with size() before
  // indexing.
  while (from < stmts.size() && stmts[from]->labels.empty() && isEmptyInstrStmt(stmts[from]))
    ++from;
  return from;
}

bool isPlainBreak(const Stmt *s) {
  return s->labels.empty() && s->kind == Stmt::Break;
}

// Declared ahead because the block and statement forms call each other to reach nested blocks.
bool hasLabels(const Stmt *s);
bool hasLabels(const Block *b) {
  for (const Stmt *s : b->bstmts)
    if (hasLabels(s)) return true;
  return false;
}
bool hasLabels(const Stmt *s) {
  if (!s->labels.empty()) return true;
  if (s->body && hasLabels(s->body)) return true;
  return s->elseBlock && hasLabels(s->elseBlock);
}

// After the break that ends a branch, nothing a goto can reach.
bool breakEndsBranch(const std::vector<Stmt *> &stmts, std::size_t at) {
  // An index past the end means the branch is empty, which is not a break. What follows the break
  // is dropped along with it, so a label in there, at any depth, blocks the rewrite.
  if (at >= stmts.size() || !isPlainBreak(stmts[at])) return false;
  for (std::size_t k = at + 1; k < stmts.size(); ++k)
    if (hasLabels(stmts[k])) return false;
  return true;
}

// A loop in the model has no condition and prints as `while (1)`. If it opens with an `if` that
// has one empty branch and one that just breaks, the test moves into the header: `if (x) {} else
// break;` gives `while (x)`, and `if (x) break;` gives `while (! x)`.
Doc pLoop(const Stmt *s) {
  const Block *loopBody = orEmpty(s->body);
  const std::vector<Stmt *> &body = loopBody->bstmts;
  const Exp *cond = nullptr;
  bool negate = false;
  std::size_t restFrom = 0;
  if (!asIs()) {
    std::size_t first = skipEmpty(body);
    // A label on the test would vanish with it, so a labelled `if` stays in the body.
    if (first < body.size() && body[first]->kind == Stmt::If && body[first]->labels.empty()) {
      const Stmt *test = body[first];
      const auto &thenS = orEmpty(test->body)->bstmts;
      const auto &elseS = orEmpty(test->elseBlock)->bstmts;
      std::size_t t0 = skipEmpty(thenS), e0 = skipEmpty(elseS);
      if (t0 == thenS.size() && breakEndsBranch(elseS, e0)) {
        cond = test->exp;
        restFrom = first + 1;
      } else if (e0 == elseS.size() && breakEndsBranch(thenS, t0)) {
        cond = test->exp;
        negate = true;
        restFrom = first + 1;
      }
    }
  }
  Doc bodyDoc;
  // Zero means that no test was taken out, since a folded one sets this to at least 1.
  if (restFrom == 0) {
    bodyDoc = pBlock(loopBody);
  } else {
    // A temporary block with the remaining statements and the same attributes. It shares the
    // statement nodes, and the model's own block stays unchanged.
    Block rest{loopBody->battrs, std::vector<Stmt *>(body.begin() + restFrom, body.end())};
    bodyDoc = pBlock(&rest);
  }
  // Built after the body though printed before it. pLineDirective writes the file name when it
  // differs from the last one written, so moving this line changes which directive carries the
  // name.
  Doc dir = pLineDirective(s->loc);
  Doc c = !cond ? text("1") : negate ? "! " + pExpPrec(30, cond) : pExp(cond);
  // The align mark sits two columns into the word, which indents the body by two. pBlock closes
  // it, so a mark must be open for each block printed.
  return dir + "wh" + align() + "ile (" + c + ") " + bodyDoc;
}

// ---------------------------------------------------------------- if

Doc pIf(const Stmt *s, const Stmt *next) {
  const Block *thenB = orEmpty(s->body), *elseB = orEmpty(s->elseBlock);
  if (!asIs()) {
    // A branch that just jumps to the following statement does the same as an empty one. If both
    // branches can go, the else goes and the condition keeps its sense.
    bool elseGone = isEmptyBlock(elseB) || isGotoTo(elseB, next);
    bool thenGone = !elseGone && (isEmptyBlock(thenB) || isGotoTo(thenB, next));
    if (elseGone || thenGone) {
      Doc blk = pBlock(elseGone ? thenB : elseB);
      Doc dir = pLineDirective(s->loc);
      // Level 30 wraps any operator expression: `a > b` becomes `! (a > b)`, where `! a > b` would
      // negate `a` alone.
      Doc c = elseGone ? pExp(s->exp) : "! " + pExpPrec(30, s->exp);
      return dir + "if" + align() + " (" + c + ") " + blk;
    }
  }
  // The else branch is built first although it prints last. As in pLoop, the order decides which
  // line directive names the file.
  Doc elseDoc = pBlock(elseB);
  Doc thenDoc = pBlock(thenB);
  Doc dir = pLineDirective(s->loc);
  return dir + "if" + align() + " (" + pExp(s->exp) + ") " + thenDoc + " " + align() + "else " +
         elseDoc;
}

const std::string &gotoLabel(const Stmt *target) {
  // Case and default labels cannot be the target of a goto, so the first named label is taken. The
  // returned reference points into the target's label list.
  if (target)
    for (const Label &l : target->labels)
      if (l.kind == Label::Named) return l.name;
  cil::error("Cannot find label for target of goto");
}

} // namespace

Doc pInstr(const Instr *i) {
  Doc dir = pLineDirective(i->loc);
  switch (i->kind) {
  case Instr::Set:
    return dir + pSet(i);
  case Instr::Call:
    return dir + pCall(i);
  case Instr::Asm:
    return dir + pAsm(i);
  }
  return dir;
}

Doc pLabel(const Label &l) {
  switch (l.kind) {
  case Label::Named:
    // The comment marks a label that did not come from the source.
    return text(l.fromSource ? l.name + ": " : l.name + ": /* CIL Label */ ");
  case Label::Case:
    return "case " + pExp(l.exp) + ": ";
  case Label::Default:
    return text("default: ");
  }
  return Doc();
}

Doc pStmt(const Stmt *s, const Stmt *next) {
  Doc labels;
  // A C label needs a statement after it, and the lone semicolon supplies one. Without labels an
  // empty instruction list prints nothing.
  if (!s->labels.empty() && isEmptyInstrStmt(s)) {
    for (std::size_t k = 0; k < s->labels.size(); ++k)
      labels += (k ? line() : Doc()) + pLabel(s->labels[k]);
    return labels + ";";
  }
  for (const Label &l : s->labels)
    labels += pLabel(l) + line();
  Doc kind;
  switch (s->kind) {
  case Stmt::Instr: {
    Doc instrs;
    for (std::size_t k = 0; k < s->instrs.size(); ++k)
      instrs += (k ? line() : Doc()) + pInstr(s->instrs[k]);
    kind = instrs.isNil() ? Doc() : align() + instrs + unalign();
    break;
  }
  case Stmt::Return: {
    Doc dir = pLineDirective(s->loc);
    kind = dir + (s->exp ? "return (" + pExp(s->exp) + ");" : text("return;"));
    break;
  }
  case Stmt::Goto:
    // No line directive is written for a goto.
    kind = text("goto " + gotoLabel(s->target) + ";");
    break;
  case Stmt::Break:
    kind = pLineDirective(s->loc) + "break;";
    break;
  case Stmt::Continue:
    kind = pLineDirective(s->loc) + "continue;";
    break;
  case Stmt::Block:
    kind = align() + pBlock(orEmpty(s->body));
    break;
  case Stmt::If:
    kind = pIf(s, next);
    break;
  case Stmt::Switch: {
    Doc body = pBlock(orEmpty(s->body));
    Doc dir = pLineDirective(s->loc);
    kind = dir + align() + "switch (" + pExp(s->exp) + ") " + body;
    break;
  }
  case Stmt::Loop:
    kind = pLoop(s);
    break;
  }
  return labels + kind;
}

Doc pBlock(const Block *b) {
  Doc stmts;
  const auto &list = b->bstmts;
  for (std::size_t k = 0; k < list.size(); ++k) {
    // The following sibling lets pIf drop a jump to it. The last statement gets null even where
    // control would run on into the enclosing block, so a goto there is printed in full.
    const Stmt *next = k + 1 < list.size() ? list[k + 1] : nullptr;
    stmts += (k ? line() : Doc()) + pStmt(list[k], next);
  }
  // The mark is closed before the last line break, so the closing brace returns to the caller's
  // column.
  return "{" + pBlockAttrs(b->battrs) + line() + stmts + unalign() + line() + "}";
}

Doc pFunDecl(const Fundec *f) {
  // The formals are needed by the calls that name the last one implicitly.
  struct CurrentFunction {
    // This initialiser runs before the constructor's body, so it saves the old value, and the
    // destructor restores it on every way out. The body must be built while `current` is alive,
    // because pCall reads the function then.
    const Fundec *saved = state().currentFunction;
    explicit CurrentFunction(const Fundec *f) { state().currentFunction = f; }
    ~CurrentFunction() { state().currentFunction = saved; }
  } current(f);
  Doc locals;
  for (std::size_t k = 0; k < f->slocals.size(); ++k)
    locals += (k ? line() : Doc()) + pVDecl(f->slocals[k]) + ";";
  Doc body = pBlock(orEmpty(f->sbody));
  // Name attributes are left to the prototype the caller prints before.
  return pVDeclWithAttrs(f->svar, {}) + line() + "{ " + align() + locals + line() + line() + body +
         line() + "}";
}

} // namespace cil::cprint
