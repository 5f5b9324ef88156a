// The detail recorder's hooks, and the gathering of the detail model from the
// nodes it noted and the program.

#include "translate/detail_recorder.h"

#include "cil/cil.h"
#include "cil/machine.h"
#include "cil/suffixed_names.h"
#include "cil/vectors.h"
#include "facts/detail_terms.h"
#include "facts/escape.h"
#include "printer/printer.h"
#include "translate/type_terms.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <unordered_set>

namespace CilToAst {

// Collects notes while a program is translated and afterwards turns them, together with the
// program, into the detail model. noteDefinitions records which input defines a function or
// variable, and the first input noted for a key wins; statics are left out of the map by name,
// because different inputs may use the same static name. The place and report hooks add to the
// same recorder during translation. gather then runs a DetailGatherer, which indexes the notes and
// the program's definitions before it writes facts into the recorder's model. All noting therefore
// has to be done before gather, which moves the model out.
void DetailRecorder::noteDefinitions(const cil::File &file, std::string_view inputName) {
  const std::string_view input = cil::internFileName(inputName);
  for (const cil::Global *g : file.globals) {
    const cil::Varinfo *v = g->kind == cil::Global::GVar   ? g->varinfo
                            : g->kind == cil::Global::GFun ? g->fundec->svar
                                                           : nullptr;
    if (!v) continue;
    if (g->kind == cil::Global::GFun) bodyDefinedIn_.emplace(g->fundec, input);
    definedIn_.emplace(v, input);
    if (v->vstorage != cil::Storage::Static) externalDefinedIn_.emplace(v->vname, input);
  }
}

void DetailRecorder::stmtPlace(const Ast::Stmt *s, const cil::Stmt *from) {
  // Instruction lists take the place of their first instruction; blocks have
  // none of their own.
  if (from->kind == cil::Stmt::Instr) {
    // An empty instruction list has no first instruction, so its statement gets no place.
    if (!from->instrs.empty()) instrPlace(s, from->instrs.front());
    return;
  }
  if (from->kind == cil::Stmt::Block) return;
  place(s, from->loc);
}

void DetailRecorder::instrPlace(const Ast::Stmt *s, const cil::Instr *from) {
  // An assignment to a global without a location waits here, since the definition's place is found
  // by going through the program later. DetailGatherer::run then uses the location of the global's
  // definition; if the program has none, the statement stays without a place.
  if (from->loc.isUnknown() && from->kind == cil::Instr::Set &&
      from->lval->host == cil::Lval::Var && from->lval->var->vglob) {
    initializerPlaces_.push_back({s, from->lval->var});
    return;
  }
  place(s, from->loc);
}

// Warnings do not give a global up; the first report that can does.
void DetailRecorder::reported(Errormsg::Severity severity, const std::string &line) {
  // A non-empty firstReport_ also serves as the mark that a report was kept, so later ones in the
  // same global do not replace it.
  if (!inGlobal_ || !firstReport_.empty() || severity == Errormsg::Severity::Warning) return;
  firstReport_ = line;
}

namespace {

// The converted type is lost with the casts, so a caller that needs it has to take it from the
// whole expression first.
const cil::Exp *withoutCasts(const cil::Exp *e) {
  while (e->kind == cil::Exp::CastE)
    e = e->e1;
  return e;
}

Detail::Storage storageOf(const cil::Varinfo *v) {
  switch (v->vstorage) {
  case cil::Storage::Static:
    return Detail::Storage::Static;
  case cil::Storage::Extern:
    return Detail::Storage::Extern;
  // Register storage and no storage class at all both become None.
  default:
    return Detail::Storage::None;
  }
}

Detail::Place placeOf(const cil::Location &loc) {
  return {loc.file, loc.line, loc.byte};
}

} // namespace

// Fills the recorder's model in one run and holds references to the recorder, module and program,
// which must outlive it. Parts of varying number, such as field owners, struct fields and enum
// items, go into flat lists; their owner stores the end of its part, and the part begins where the
// previous owner's ended. Items must therefore be added before their owner and never out of turn.
class DetailGatherer {
public:
  DetailGatherer(DetailRecorder &recorder, const Ast::Module &module, const cil::File &program)
      : r_(recorder), model_(recorder.model_), module_(module), program_(program),
        types_(recorder.model_) {}

  void run() {
    const cil::Machine &m = cil::machine();
    model_.machine = {std::string(m.name), m.pointerBytes, m.longBytes};
    // This has to come first: the initializer places and the steps below look up the maps it
    // fills.
    indexSources();
    for (const DetailRecorder::InitializerPlace &p : r_.initializerPlaces_)
      if (auto d = definitionLoc_.find(p.global); d != definitionLoc_.end())
        r_.place(p.stmt, d->second);
    functions();
    variables();
    expressions();
    declarations();
    values();
    gaps();
  }

private:
  // ------------------------------------------------------------ sources

  void indexSources() {
    // try_emplace keeps the first record noted for a global, so later references agree on one id.
    // Locals are left out and are written by name where they occur.
    for (const DetailRecorder::VarSource &v : r_.vars_)
      if (v.info->vglob) globalVar_.try_emplace(v.info, v.var);
    for (const DetailRecorder::FunSource &f : r_.funs_)
      funOf_.try_emplace(f.dec, f.fun);
    for (const cil::Global *g : program_.globals) {
      if (g->kind == cil::Global::GVar) {
        defined_.insert(g->varinfo);
        definitionLoc_.try_emplace(g->varinfo, g->loc);
      }
      if (g->kind == cil::Global::GFun) {
        defined_.insert(g->fundec->svar);
        definitionLoc_.try_emplace(g->fundec->svar, g->loc);
      }
    }
  }

  // The input noted before merging; else the file of the definition. Empty
  // for what the program does not define.
  std::string_view definedIn(const cil::Varinfo *v, const cil::Location &where) {
    // Later assignments override earlier ones: the file of the definition's location is replaced
    // by the input noted for this very Varinfo, or else by the one noted for its name. The lookup
    // by name is closed to statics, since it could find an unrelated external of the same name.
    if (!defined_.contains(v)) return {};
    std::string_view file = where.file;
    if (auto d = definitionLoc_.find(v); d != definitionLoc_.end()) file = d->second.file;
    if (auto input = r_.definedIn_.find(v); input != r_.definedIn_.end())
      file = input->second;
    else if (auto named = r_.externalDefinedIn_.find(v->vname);
             v->vstorage != cil::Storage::Static && named != r_.externalDefinedIn_.end())
      file = named->second;
    return file;
  }

  // An asm label's symbol (glibc's redirects: sscanf is __isoc99_sscanf), or
  // the C name of a global the merge renamed apart from another of that
  // name; empty where the symbol is the global's name.
  static std::string_view linkNameOf(const cil::Varinfo *v) {
    const std::string &link = cil::linkName(v);
    return link == v->vname ? std::string_view() : std::string_view(link);
  }

  // Gives v12 for a global whose record has id 12, and the name as an atom for a variable without
  // a global record.
  void idOrName(std::string &out, const cil::Varinfo *v) {
    auto var = globalVar_.find(v);
    if (var != globalVar_.end()) {
      out += 'v';
      out += std::to_string(var->second->id);
    } else {
      Ast::appendAtom(out, v->vname);
    }
  }

  // ------------------------------------------------------------ functions and variables

  // A function's name as the source wrote it: merging renames a static "f"
  // to "f___N".
  void functions() {
    model_.funs.reserve(r_.funs_.size());
    for (const DetailRecorder::FunSource &f : r_.funs_) {
      const cil::Varinfo *v = f.dec->svar;
      // The body is asked first because it is the more exact key: when several inputs define one
      // external name, the map by name holds just the first of them. A body that was not noted
      // falls back on definedIn.
      auto own = r_.bodyDefinedIn_.find(f.dec);
      model_.funs.push_back({f.fun, placeOf(f.loc), cil::splitSuffix(v->vname).prefix,
                             types_.term(v->vtype), storageOf(v),
                             own != r_.bodyDefinedIn_.end() && defined_.contains(v)
                                 ? own->second
                                 : definedIn(v, f.loc),
                             linkNameOf(v)});
    }
  }

  void variables() {
    model_.vars.reserve(r_.vars_.size());
    // Storage, defining input and link name are given for globals alone; a local gets None and
    // empty strings.
    for (const DetailRecorder::VarSource &v : r_.vars_) {
      const bool global = v.info->vglob;
      model_.vars.push_back({v.var, placeOf(v.info->vdecl), types_.term(v.info->vtype), global,
                             global ? storageOf(v.info) : Detail::Storage::None,
                             global ? definedIn(v.info, v.info->vdecl) : std::string_view(),
                             global ? linkNameOf(v.info) : std::string_view()});
    }
  }

  // ------------------------------------------------------------ expressions

  // Every expression record in the order made, with the first node noted for
  // it; a record without one has no facts, but `void` has its type.
  void expressions() {
    // front() and back() below need at least one record.
    if (module_.exprs.empty()) return;
    const int first = module_.exprs.oldestFirst().front().id;
    const int last = module_.exprs.oldestFirst().back().id;
    // One slot for each id from the first to the last: with ids 40 to 44 there are five, and id 42
    // uses slot 2. This relies on ids growing in the order made and on each noted expression
    // belonging to this module; a foreign id would index outside the vector.
    std::vector<const DetailRecorder::ExprSource *> source(
        static_cast<std::size_t>(last - first + 1), nullptr);
    for (const DetailRecorder::ExprSource &e : r_.exprs_) {
      const DetailRecorder::ExprSource *&slot =
          source[static_cast<std::size_t>(e.expr->id - first)];
      // One record can be noted for several equal nodes; the first keeps the slot.
      if (!slot) slot = &e;
    }
    std::optional<Detail::TermId> voidType;
    for (const Ast::Expr &e : module_.exprs.oldestFirst()) {
      const DetailRecorder::ExprSource *from = source[static_cast<std::size_t>(e.id - first)];
      if (std::holds_alternative<Ast::VoidExpr>(e.kind)) {
        // The term is added when the first void expression turns up and then shared by the others.
        if (!voidType) voidType = model_.addTerm("void");
        exprFacts(e.id, *voidType);
        continue;
      }
      if (!from) continue;
      if (from->lval) {
        const Detail::TermId type = types_.term(cil::typeOfLval(from->lval));
        // The owners must be in the list before exprFacts, which stores the list's size as the end
        // of this expression's part.
        fieldOwners(from->lval->offset);
        exprFacts(e.id, type);
        continue;
      }
      const Detail::TermId type = types_.term(cil::typeOf(from->exp));
      // Leaves the constant's index in pendingConstant_, which the exprFacts call right after it
      // picks up.
      if (from->exp->kind == cil::Exp::Const) constant(from->exp->constant);
      exprFacts(e.id, type);
    }
  }

  // Closes an expression's facts: its owners and constant were added last.
  void exprFacts(int id, Detail::TermId type) {
    // If the first expression has one field owner and the second has two, their ends are 1 and 3.
    // Expressions skipped by the caller add no owners, so this chain stays intact. A constant
    // index of 0 means that there is none.
    model_.exprs.push_back(
        {id, type, static_cast<std::uint32_t>(model_.fieldOwners.size()), pendingConstant_});
    pendingConstant_ = 0;
  }

  // Index steps are counted in the position but add no owner: for s.b[2].c the owners of b and c
  // get positions 1 and 3.
  void fieldOwners(const cil::Offset *o) {
    int position = 1;
    for (; o && o->kind != cil::Offset::NoOffset; o = o->next, ++position)
      if (o->kind == cil::Offset::Field)
        model_.fieldOwners.push_back({position, o->field->fname, types_.comp(o->field->fcomp)});
  }

  // What the fact file's number(...) and string(...) lose.
  void constant(const cil::Constant &c) {
    switch (c.kind) {
    case cil::Constant::CInt64: {
      std::string exact;
      appendInteger(exact, c.intValue, c.ikind);
      // Numbers of more than ten digits are never within 31 bits.
      if (exact.size() <= 11) {
        // Eleven characters hold a sign and ten digits, which strtoll reads without overflow.
        // Values from -1073741824 to 1073741823 fit in 31 bits and need no extra fact; 1073741824
        // is the first positive one that gets it.
        const long long value = std::strtoll(exact.c_str(), nullptr, 10);
        if (value >= -(1LL << 30) && value < (1LL << 30)) return;
      }
      addConstant(Detail::IntExact{model_.addTerm(std::move(exact)), types_.kindWord(c.ikind)});
      return;
    }
    case cil::Constant::CChr:
      // The cast gives the byte value from 0 to 255, so a character stored as -1 is told as 255.
      addConstant(Detail::CharConst{static_cast<unsigned char>(c.intValue)});
      return;
    case cil::Constant::CReal:
      if (Detail::printedExactly(c.realValue)) return;
      addConstant(Detail::FloatExact{c.realValue});
      return;
    case cil::Constant::CStr:
      return;
    }
  }

  void addConstant(Detail::ConstantFacts facts) {
    model_.constants.push_back(facts);
    // The size after the insertion is the index counted from one, which leaves 0 free for no
    // constant.
    pendingConstant_ = static_cast<std::uint32_t>(model_.constants.size());
  }

  // ------------------------------------------------------------ declarations

  void declarations() {
    for (const cil::Global *g : program_.globals) {
      switch (g->kind) {
      case cil::Global::GType:
        model_.decls.push_back(
            Detail::TypedefFacts{g->typeinfo->tname, types_.term(g->typeinfo->ttype)});
        break;
      case cil::Global::GCompTag:
        comp(g->compinfo);
        break;
      case cil::Global::GEnumTag:
        enumeration(g->enuminfo);
        break;
      default:
        break;
      }
    }
  }

  void comp(const cil::Compinfo *ci) {
    // The size and offset functions take a type, so a temporary one is wrapped around the struct
    // or union. The const_cast serves the field's pointer type; nothing is written through it
    // here.
    cil::Type type;
    type.kind = cil::Type::TComp;
    type.compinfo = const_cast<cil::Compinfo *>(ci);
    Detail::CompFacts facts{types_.comp(ci), std::nullopt, 0, 0};
    try {
      // The size is asked for first, so an incomplete type leaves both alignment and size at their
      // initial values. Bits are rounded up to whole bytes: 33 bits give (33 + 7) / 8 = 5.
      const int bits = cil::bitsSizeOf(&type);
      facts.align = cil::alignOf_int(&type);
      facts.bytes = (bits + 7) / 8;
    } catch (const cil::SizeOfError &) {
      // Incomplete: no size, but the fields are still told.
    }
    for (const cil::Fieldinfo *f : ci->cfields) {
      cil::Offset offset;
      offset.kind = cil::Offset::Field;
      offset.field = f;
      offset.next = cil::noOffset();
      Detail::CompField field{f->fname, types_.term(f->ftype), std::nullopt, std::nullopt};
      // A failure is caught for each field separately, so one without an offset keeps its name and
      // type and does not stop those after it.
      try {
        field.offsetBits = cil::bitsOffset(&type, &offset).first;
      } catch (const cil::SizeOfError &) {
      }
      if (f->fbitfield) field.bitWidth = *f->fbitfield;
      model_.fields.push_back(field);
    }
    facts.fieldsEnd = static_cast<std::uint32_t>(model_.fields.size());
    model_.decls.push_back(facts);
  }

  void enumeration(const cil::Enuminfo *ei) {
    // Items go in before their enum, whose fact stores the end of its part.
    for (const cil::EnumItem &item : ei->eitems)
      model_.enumItems.push_back(
          {item.name, cil::isInteger(cil::constFold(scratch_, true, item.value))});
    model_.decls.push_back(
        Detail::EnumFacts{ei->ename, static_cast<std::uint32_t>(model_.enumItems.size())});
  }

  // ------------------------------------------------------------ values

  void values() {
    for (const cil::Global *g : program_.globals) {
      if (g->kind != cil::Global::GVar || !g->init) continue;
      auto var = globalVar_.find(g->varinfo);
      // An initialized variable without a record has no id to attach values to and is passed over.
      if (var == globalVar_.end()) continue;
      std::string path;
      initValue(var->second->id, g->init, path);
    }
  }

  // Goes down to the single values and emits one fact for each, with the path that leads there.
  // For a struct whose array a holds 1 and 2, the paths are field(a), index(0) and field(a),
  // index(1), with the texts int(1) and int(2). A plain scalar has an empty path.
  void initValue(int var, const cil::Init *init, std::string &path) {
    if (init->kind == cil::Init::SingleInit) {
      std::string text;
      value(text, init->exp);
      model_.inits.push_back({var, model_.addTerm(path), model_.addTerm(std::move(text))});
      return;
    }
    for (const cil::InitEntry &entry : init->entries) {
      // All levels share one path string. Cutting it back to the mark removes the entry's step and
      // its separator, so the next entry starts from the parent's path.
      const std::size_t mark = path.size();
      if (!path.empty()) path += ", ";
      pathItem(path, entry.offset);
      initValue(var, entry.init, path);
      path.resize(mark);
    }
  }

  // Writes a single step and does not follow next; the caller does that. The offset must be a
  // field or an index, as anything that is not a field is read as an index.
  void pathItem(std::string &out, const cil::Offset *o) {
    if (o->kind == cil::Offset::Field) {
      out += "field(";
      Ast::appendAtom(out, o->field->fname);
      out += ')';
      return;
    }
    out += "index(";
    if (std::optional<long long> i = cil::isInteger(cil::constFold(scratch_, true, o->index)))
      out += std::to_string(*i);
    else
      cText(out, o->index);
    out += ')';
  }

  // The text ends up between quotes, hence the escaping.
  void cText(std::string &out, const cil::Exp *e) {
    out += "c('";
    Ast::appendEscaped(out, cil::d_exp(e));
    out += "')";
  }

  // The value as the converted type holds it: int(N), float(F), string(S),
  // addr(Var, Path), or c(Text) for anything else.
  void value(std::string &out, const cil::Exp *e) {
    // The type is taken from the whole expression, casts included, because the constant found
    // below them may have another: a 1 cast to double has to become a float(...) value.
    const cil::Type *target = cil::unrollType(cil::typeOf(e));
    if (cil::isVectorType(target)) {
      cText(out, e);
      return;
    }
    const cil::Exp *folded = cil::constFold(scratch_, true, e);
    const cil::Exp *x = withoutCasts(folded);
    // A complex value, or an imaginary constant, is not one number.
    const bool complex = cil::isComplexType(target) ||
                         (x->kind == cil::Exp::Const && x->constant.kind == cil::Constant::CReal &&
                          cil::isComplexKind(x->constant.fkind));
    if (x->kind == cil::Exp::Const && !complex) {
      const cil::Constant &c = x->constant;
      const bool toFloat = target->kind == cil::Type::TFloat;
      const bool toInt = target->kind == cil::Type::TInt || target->kind == cil::Type::TEnum ||
                         target->kind == cil::Type::TPtr;
      const cil::IKind kind = target->kind == cil::Type::TInt ? target->ikind : cil::IKind::IUInt;
      switch (c.kind) {
      case cil::Constant::CInt64:
      case cil::Constant::CChr:
        if (toFloat) {
          out += "float(";
          // intValue is a signed 64-bit number, so an unsigned constant is reinterpreted before
          // the conversion: stored as -1 it stands for 18446744073709551615, and converting it
          // directly would give -1.0. Characters are converted as signed whatever their kind.
          Detail::appendExactFloat(
              out, cil::isSignedKind(c.ikind) || c.kind == cil::Constant::CChr
                       ? static_cast<double>(c.intValue)
                       : static_cast<double>(static_cast<unsigned long long>(c.intValue)));
        } else {
          out += "int(";
          appendInteger(out, c.intValue,
                        toInt ? kind
                              : (c.kind == cil::Constant::CChr ? cil::IKind::IChar : c.ikind));
        }
        out += ')';
        return;
      case cil::Constant::CReal:
        if (target->kind == cil::Type::TInt) {
          out += "int(";
          // The conversion drops the fraction, as C does: 2.9 becomes 2 and -2.9 becomes -2.
          appendInteger(out, static_cast<long long>(c.realValue), target->ikind);
        } else {
          out += "float(";
          // A float holds fewer digits than the double the constant is kept in. Going through
          // float gives the value really stored: 0.1 becomes about 0.10000000149.
          Detail::appendExactFloat(out, target->kind == cil::Type::TFloat &&
                                                target->fkind == cil::FKind::FFloat
                                            ? static_cast<double>(static_cast<float>(c.realValue))
                                            : c.realValue);
        }
        out += ')';
        return;
      case cil::Constant::CStr:
        out += "string('";
        Ast::appendEscaped(out, c.text ? *c.text : std::string());
        out += "')";
        return;
      }
    }
    // The address of a[2].b becomes addr(v7, [index(2), field(b)]) if a has id 7. An array used as
    // a pointer means its first element, so StartOf adds index(0) at the end. Addresses reached
    // through a pointer instead of a variable fall through to the text form.
    if ((x->kind == cil::Exp::AddrOf || x->kind == cil::Exp::StartOf) &&
        x->lval->host == cil::Lval::Var) {
      out += "addr(";
      idOrName(out, x->lval->var);
      out += ", [";
      std::string path;
      for (const cil::Offset *o = x->lval->offset; o && o->kind != cil::Offset::NoOffset;
           o = o->next) {
        if (!path.empty()) path += ", ";
        pathItem(path, o);
      }
      if (x->kind == cil::Exp::StartOf) path += path.empty() ? "index(0)" : ", index(0)";
      out += path;
      out += "])";
      return;
    }
    // Prints the expression as given, with its casts and before folding.
    cText(out, e);
  }

  // ------------------------------------------------------------ gaps

  void gaps() {
    for (const DetailRecorder::GaveUp &g : r_.gaveUp_) {
      std::string text = g.report;
      while (!text.empty() && text.back() == '\n')
        text.pop_back();
      std::string id;
      gapId(id, g.global);
      // The flag depends on the wording of the report, so it must change together with that
      // message. The search has to come before the text is moved into the model.
      const bool forAsm = text.find("transformation of Asm is unimplemented") != std::string::npos;
      model_.gaveUp.push_back({model_.addTerm(std::move(id)), std::move(text), forAsm});
    }
  }

  void gapId(std::string &out, const cil::Global *g) {
    if (g->kind == cil::Global::GFun) {
      // A function that got a record before it was given up is named by it, as in f5; otherwise
      // its variable's id or name stands in.
      auto fun = funOf_.find(g->fundec);
      if (fun != funOf_.end()) {
        out += 'f';
        out += std::to_string(fun->second->id);
        return;
      }
      idOrName(out, g->fundec->svar);
      return;
    }
    // A global that is neither a function nor tied to a variable has nothing to be named by.
    if (g->varinfo)
      idOrName(out, g->varinfo);
    else
      out += "none";
  }

  DetailRecorder &r_;
  Detail::Model &model_;
  const Ast::Module &module_;
  const cil::File &program_;
  TypeTerms types_;
  // Holds the nodes made by constant folding; what is kept of them is text and numbers, so they
  // may go with the gatherer.
  cil::Arena scratch_;
  // One-based index of the constant just added, waiting for the exprFacts call that stores it and
  // sets this back to 0.
  std::uint32_t pendingConstant_ = 0;
  std::unordered_map<const cil::Varinfo *, const Ast::Var *> globalVar_;
  std::unordered_map<const cil::Fundec *, const Ast::Fun *> funOf_;
  std::unordered_set<const cil::Varinfo *> defined_;
  std::unordered_map<const cil::Varinfo *, cil::Location> definitionLoc_;
};

// Meant to be called once, after translation: the recorder's model is left moved from.
Detail::Model DetailRecorder::gather(const Ast::Module &module, const cil::File &program) {
  DetailGatherer(*this, module, program).run();
  return std::move(model_);
}

} // namespace CilToAst
