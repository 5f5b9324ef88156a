#include "facts/detail_writer.h"

#include "cil/cil.h"
#include "cil/machine.h"
#include "cil/vectors.h"
#include "facts/detail_columns.h"
#include "facts/detail_terms.h"
#include "facts/escape.h"
#include "printer/printer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace Detail {

namespace {

template <class... Cases> struct Overloaded : Cases... { using Cases::operator()...; };
template <class... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

// Facts are written record by record, so most relations are not together.
const char *const kHeader =
    "% Detail facts: load together with the fact file of the same run.\n"
    ":- discontiguous loc/4, storage/2, defined_in/2, func_type/2, var_type/2, stmt_func/2,\n"
    "   stmt_parent/2, expr_type/2, field_owner/4, int_exact/3, char_const/2, float_exact/2,\n"
    "   typedef/2, comp/3, comp_field/6, enum_item/3, init/3, gave_up/2, gave_up_for_asm/1.\n";

struct Place {
  int stmt;
  std::string_view file;
  int line;
  int byte;
  friend bool operator<(const Place &a, const Place &b) {
    return std::tie(a.stmt, a.file, a.line, a.byte) < std::tie(b.stmt, b.file, b.line, b.byte);
  }
  friend bool operator==(const Place &, const Place &) = default;
};

// The name as the source wrote it: merging renames a static "f" to "f___N".
std::string_view sourceName(std::string_view name) {
  const std::size_t at = name.rfind("___");
  if (at == std::string_view::npos || at + 3 == name.size()) return name;
  for (std::size_t i = at + 3; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return name;
  return name.substr(0, at);
}

const cil::Exp *withoutCasts(const cil::Exp *e) {
  while (e->kind == cil::Exp::CastE)
    e = e->e1;
  return e;
}

std::string_view storageWord(cil::Storage s) {
  switch (s) {
  case cil::Storage::Static:
    return "static";
  case cil::Storage::Extern:
    return "extern";
  default:
    return "none";
  }
}

class Writer {
public:
  Writer(std::FILE *out, const Ast::Module &module, const cil::File &program, const Record &record)
      : out_(out), module_(module), program_(program), record_(record) {}

  void run() {
    buf_ += kHeader;
    machineFact();
    indexSources();
    functions();
    variables();
    statements();
    expressions();
    declarations();
    values();
    gaps();
    flush(true);
  }

private:
  // The machine the sizes and layouts are those of: machine(Name,
  // PointerBytes, LongBytes).
  void machineFact() {
    const cil::Machine &m = cil::machine();
    buf_ += "machine(";
    buf_ += m.name;
    buf_ += ", ";
    number(m.pointerBytes);
    buf_ += ", ";
    number(m.longBytes);
    end();
  }

  // ------------------------------------------------------------ output

  void flush(bool all = false) {
    if (!all && buf_.size() < (1 << 18)) return;
    std::fwrite(buf_.data(), 1, buf_.size(), out_);
    buf_.clear();
  }
  void end() {
    buf_ += ").\n";
    flush();
  }
  void id(char prefix, int n) {
    buf_ += prefix;
    number(n);
  }
  void number(long long n) {
    char digits[24];
    buf_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
  }
  void loc(char prefix, int n, std::string_view file, int line, int column) {
    buf_ += "loc(";
    id(prefix, n);
    buf_ += ", ";
    appendAtom(buf_, file);
    buf_ += ", ";
    number(line);
    buf_ += ", ";
    number(column);
    end();
  }
  void loc(char prefix, int n, const cil::Location &l) {
    if (l.line < 0 || l.file.empty()) return;
    loc(prefix, n, l.file, l.line, columns_.column(l));
  }
  void idOrName(const cil::Varinfo *v) {
    auto var = globalVar_.find(v);
    if (var != globalVar_.end())
      id('v', var->second->id);
    else
      appendAtom(buf_, v->vname);
  }

  // ------------------------------------------------------------ sources

  void indexSources() {
    for (const VarSource &v : record_.vars)
      if (v.info->vglob) globalVar_.try_emplace(v.info, v.var);
    for (const FunSource &f : record_.funs)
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

  void definedIn(char prefix, int n, const cil::Varinfo *v, const cil::Location &where) {
    if (!defined_.contains(v)) return;
    // The input noted before merging; else the file of the definition.
    std::string_view file = where.file;
    if (auto d = definitionLoc_.find(v); d != definitionLoc_.end()) file = d->second.file;
    if (auto input = record_.definedIn.find(v); input != record_.definedIn.end())
      file = input->second;
    else if (auto named = record_.externalDefinedIn.find(v->vname);
             v->vstorage != cil::Storage::Static && named != record_.externalDefinedIn.end())
      file = named->second;
    if (file.empty()) return;
    buf_ += "defined_in(";
    id(prefix, n);
    buf_ += ", ";
    appendAtom(buf_, file);
    end();
  }

  void storage(char prefix, int n, const cil::Varinfo *v) {
    buf_ += "storage(";
    id(prefix, n);
    buf_ += ", ";
    buf_ += storageWord(v->vstorage);
    end();
  }

  // ------------------------------------------------------------ functions and variables

  void functions() {
    for (const FunSource &f : record_.funs) {
      const int n = f.fun->id;
      loc('f', n, columns_.nameOfDefinition(f.loc, sourceName(f.dec->svar->vname)));
      buf_ += "func_type(";
      id('f', n);
      buf_ += ", ";
      types_.append(buf_, f.dec->svar->vtype);
      end();
      storage('f', n, f.dec->svar);
      definedIn('f', n, f.dec->svar, f.loc);
    }
  }

  void variables() {
    for (const VarSource &v : record_.vars) {
      const int n = v.var->id;
      loc('v', n, v.info->vdecl);
      buf_ += "var_type(";
      id('v', n);
      buf_ += ", ";
      types_.append(buf_, v.info->vtype);
      end();
      if (v.info->vglob) {
        storage('v', n, v.info);
        definedIn('v', n, v.info, v.info->vdecl);
      }
    }
  }

  // ------------------------------------------------------------ statements

  // Each function's statements from its entry down: the function, the
  // parent and the places of each. A statement without a place of its own
  // (a block, an empty branch) takes its parent's.
  void statements() {
    std::vector<Place> places;
    places.reserve(record_.stmtPlaces.size());
    for (const StmtPlace &p : record_.stmtPlaces)
      if (p.loc.line >= 0 && !p.loc.file.empty())
        places.push_back({p.stmt->id, p.loc.file, p.loc.line, p.loc.byte});
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    if (module_.stmts.empty()) return;

    const int first = module_.stmts.oldestFirst().front().id;
    const int last = module_.stmts.oldestFirst().back().id;
    const std::size_t count = static_cast<std::size_t>(last - first + 1);
    std::vector<int> seenBy(count, -1);     // the last function that reached it
    std::vector<bool> placed(count, false); // loc facts written
    std::vector<Place> inherited;

    auto placesOf = [&](int stmt) {
      return std::equal_range(places.begin(), places.end(), Place{stmt, {}, 0, 0},
                              [](const Place &a, const Place &b) { return a.stmt < b.stmt; });
    };
    struct Pending {
      const Ast::Stmt *stmt;
      Place from; // the place to take when it has none
    };
    std::vector<Pending> pending;

    for (const FunSource &f : record_.funs) {
      if (!f.fun->entry) continue;
      const int fun = f.fun->id;
      pending.push_back({f.fun->entry, {0, f.loc.file, f.loc.line, f.loc.byte}});
      while (!pending.empty()) {
        const auto [s, from] = pending.back();
        pending.pop_back();
        const std::size_t slot = static_cast<std::size_t>(s->id - first);
        if (seenBy[slot] == fun) continue;
        seenBy[slot] = fun;
        buf_ += "stmt_func(";
        id('s', s->id);
        buf_ += ", ";
        id('f', fun);
        end();
        auto [lo, hi] = placesOf(s->id);
        Place own = lo != hi ? *lo : from;
        if (!placed[slot]) {
          placed[slot] = true;
          if (lo == hi && own.line >= 0 && !own.file.empty())
            loc('s', s->id, own.file, own.line, columns_.column({own.line, own.file, own.byte}));
          for (auto p = lo; p != hi; ++p)
            loc('s', s->id, p->file, p->line, columns_.column({p->line, p->file, p->byte}));
        }
        auto child = [&](const Ast::Stmt *c) {
          buf_ += "stmt_parent(";
          id('s', c->id);
          buf_ += ", ";
          id('s', s->id);
          end();
          pending.push_back({c, own});
        };
        std::visit(Overloaded{[&](const Ast::IfStmt &i) {
                                child(i.thenStmt);
                                child(i.elseStmt);
                              },
                              [&](const Ast::WhileStmt &w) { child(w.body); },
                              [&](const Ast::BlockStmt &b) {
                                for (const Ast::Stmt *c : b.stmts)
                                  child(c);
                              },
                              // A jump's target has its parent elsewhere.
                              [&](const Ast::GotoStmt &g) {
                                pending.push_back({g.target, own});
                              },
                              [](const auto &) {}},
                   s->kind);
      }
    }
    // Statements of bodies that were given up belong to no function.
    for (const Place &p : places) {
      const std::size_t slot = static_cast<std::size_t>(p.stmt - first);
      if (slot < count && !placed[slot])
        loc('s', p.stmt, p.file, p.line, columns_.column({p.line, p.file, p.byte}));
    }
  }

  // ------------------------------------------------------------ expressions

  void expressions() {
    if (module_.exprs.empty()) return;
    const int first = module_.exprs.oldestFirst().front().id;
    const int last = module_.exprs.oldestFirst().back().id;
    std::vector<const ExprSource *> source(static_cast<std::size_t>(last - first + 1), nullptr);
    for (const ExprSource &e : record_.exprs) {
      const ExprSource *&slot = source[static_cast<std::size_t>(e.expr->id - first)];
      if (!slot) slot = &e;
    }
    for (const Ast::Expr &e : module_.exprs.oldestFirst()) {
      const ExprSource *from = source[static_cast<std::size_t>(e.id - first)];
      if (std::holds_alternative<Ast::VoidExpr>(e.kind)) {
        exprType(e.id, "void");
        continue;
      }
      if (!from) continue;
      if (from->lval) {
        exprType(e.id, types_.term(cil::typeOfLval(from->lval)));
        fieldOwners(e.id, from->lval->offset);
        continue;
      }
      exprType(e.id, types_.term(cil::typeOf(from->exp)));
      if (from->exp->kind == cil::Exp::Const) constant(e.id, from->exp->constant);
    }
  }

  void exprType(int n, std::string_view type) {
    buf_ += "expr_type(";
    id('e', n);
    buf_ += ", ";
    buf_ += type;
    end();
  }

  void fieldOwners(int n, const cil::Offset *o) {
    int position = 1;
    for (; o && o->kind != cil::Offset::NoOffset; o = o->next, ++position) {
      if (o->kind != cil::Offset::Field) continue;
      buf_ += "field_owner(";
      id('e', n);
      buf_ += ", ";
      number(position);
      buf_ += ", ";
      appendAtom(buf_, o->field->fname);
      buf_ += ", ";
      appendComp(buf_, o->field->fcomp);
      end();
    }
  }

  // What the fact file's number(...) and string(...) lose.
  void constant(int n, const cil::Constant &c) {
    switch (c.kind) {
    case cil::Constant::CInt64: {
      std::string exact;
      appendInteger(exact, c.intValue, c.ikind);
      // Numbers of more than ten digits are never within 31 bits.
      if (exact.size() <= 11) {
        const long long value = std::strtoll(exact.c_str(), nullptr, 10);
        if (value >= -(1LL << 30) && value < (1LL << 30)) return;
      }
      buf_ += "int_exact(";
      id('e', n);
      buf_ += ", ";
      buf_ += exact;
      buf_ += ", int(";
      buf_ += exactKind(c.ikind);
      buf_ += ')';
      end();
      return;
    }
    case cil::Constant::CChr:
      buf_ += "char_const(";
      id('e', n);
      buf_ += ", ";
      number(static_cast<unsigned char>(c.intValue));
      end();
      return;
    case cil::Constant::CReal:
      if (printedExactly(c.realValue)) return;
      buf_ += "float_exact(";
      id('e', n);
      buf_ += ", ";
      appendExactFloat(buf_, c.realValue);
      end();
      return;
    case cil::Constant::CStr:
      return;
    }
  }

  std::string_view exactKind(cil::IKind k) {
    // The word inside int(...) of a type term.
    const std::string &t = types_.term(cil::intTypeOfKind(k));
    return std::string_view(t).substr(4, t.size() - 5);
  }

  // ------------------------------------------------------------ declarations

  void declarations() {
    for (const cil::Global *g : program_.globals) {
      switch (g->kind) {
      case cil::Global::GType:
        buf_ += "typedef(";
        appendAtom(buf_, g->typeinfo->tname);
        buf_ += ", ";
        types_.append(buf_, g->typeinfo->ttype);
        end();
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
    cil::Type type;
    type.kind = cil::Type::TComp;
    type.compinfo = const_cast<cil::Compinfo *>(ci);
    try {
      const int bits = cil::bitsSizeOf(&type);
      const int align = cil::alignOf_int(&type);
      buf_ += "comp(";
      appendComp(buf_, ci);
      buf_ += ", ";
      number((bits + 7) / 8);
      buf_ += ", ";
      number(align);
      end();
    } catch (const cil::SizeOfError &) {
      // Incomplete: no size, but the fields are still told.
    }
    int index = 1;
    for (const cil::Fieldinfo *f : ci->cfields) {
      cil::Offset offset;
      offset.kind = cil::Offset::Field;
      offset.field = f;
      offset.next = cil::noOffset();
      buf_ += "comp_field(";
      appendComp(buf_, ci);
      buf_ += ", ";
      number(index++);
      buf_ += ", ";
      appendAtom(buf_, f->fname);
      buf_ += ", ";
      types_.append(buf_, f->ftype);
      buf_ += ", ";
      try {
        number(cil::bitsOffset(&type, &offset).first);
      } catch (const cil::SizeOfError &) {
        buf_ += "none";
      }
      buf_ += ", ";
      if (f->fbitfield)
        number(*f->fbitfield);
      else
        buf_ += "none";
      end();
    }
  }

  void enumeration(const cil::Enuminfo *ei) {
    for (const cil::EnumItem &item : ei->eitems) {
      std::optional<long long> value = cil::isInteger(cil::constFold(scratch_, true, item.value));
      buf_ += "enum_item(enum(";
      appendAtom(buf_, ei->ename);
      buf_ += "), ";
      appendAtom(buf_, item.name);
      buf_ += ", ";
      if (value)
        number(*value);
      else
        buf_ += "none";
      end();
    }
  }

  // ------------------------------------------------------------ values

  void values() {
    for (const cil::Global *g : program_.globals) {
      if (g->kind != cil::Global::GVar || !g->init) continue;
      auto var = globalVar_.find(g->varinfo);
      if (var == globalVar_.end()) continue;
      std::string path;
      initValue(var->second->id, g->init, path);
    }
  }

  void initValue(int var, const cil::Init *init, std::string &path) {
    if (init->kind == cil::Init::SingleInit) {
      buf_ += "init(";
      id('v', var);
      buf_ += ", [";
      buf_ += path;
      buf_ += "], ";
      value(init->exp);
      end();
      return;
    }
    for (const cil::InitEntry &entry : init->entries) {
      const std::size_t mark = path.size();
      if (!path.empty()) path += ", ";
      pathItem(path, entry.offset);
      initValue(var, entry.init, path);
      path.resize(mark);
    }
  }

  void pathItem(std::string &out, const cil::Offset *o) {
    if (o->kind == cil::Offset::Field) {
      out += "field(";
      appendAtom(out, o->field->fname);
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

  void cText(std::string &out, const cil::Exp *e) {
    out += "c('";
    Ast::appendEscaped(out, cil::d_exp(e));
    out += "')";
  }

  // The value as the converted type holds it: int(N), float(F), string(S),
  // addr(Var, Path), or c(Text) for anything else.
  void value(const cil::Exp *e) {
    const cil::Type *target = cil::unrollType(cil::typeOf(e));
    if (cil::isVectorType(target)) {
      cText(buf_, e);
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
          buf_ += "float(";
          appendExactFloat(buf_,
                           cil::isSignedKind(c.ikind) || c.kind == cil::Constant::CChr
                               ? static_cast<double>(c.intValue)
                               : static_cast<double>(static_cast<unsigned long long>(c.intValue)));
        } else {
          buf_ += "int(";
          appendInteger(buf_, c.intValue,
                        toInt ? kind
                              : (c.kind == cil::Constant::CChr ? cil::IKind::IChar : c.ikind));
        }
        buf_ += ')';
        return;
      case cil::Constant::CReal:
        if (target->kind == cil::Type::TInt) {
          buf_ += "int(";
          appendInteger(buf_, static_cast<long long>(c.realValue), target->ikind);
        } else {
          buf_ += "float(";
          appendExactFloat(buf_,
                           target->kind == cil::Type::TFloat && target->fkind == cil::FKind::FFloat
                               ? static_cast<double>(static_cast<float>(c.realValue))
                               : c.realValue);
        }
        buf_ += ')';
        return;
      case cil::Constant::CStr:
        buf_ += "string('";
        Ast::appendEscaped(buf_, c.text ? *c.text : std::string());
        buf_ += "')";
        return;
      }
    }
    if ((x->kind == cil::Exp::AddrOf || x->kind == cil::Exp::StartOf) &&
        x->lval->host == cil::Lval::Var) {
      buf_ += "addr(";
      idOrName(x->lval->var);
      buf_ += ", [";
      std::string path;
      for (const cil::Offset *o = x->lval->offset; o && o->kind != cil::Offset::NoOffset;
           o = o->next) {
        if (!path.empty()) path += ", ";
        pathItem(path, o);
      }
      if (x->kind == cil::Exp::StartOf) path += path.empty() ? "index(0)" : ", index(0)";
      buf_ += path;
      buf_ += "])";
      return;
    }
    cText(buf_, e);
  }

  // ------------------------------------------------------------ gaps

  void gaps() {
    for (const GaveUp &g : record_.gaveUp) {
      std::string text = g.report;
      while (!text.empty() && text.back() == '\n')
        text.pop_back();
      buf_ += "gave_up(";
      gapId(g.global);
      buf_ += ", '";
      Ast::appendEscaped(buf_, text);
      buf_ += "')";
      buf_ += ".\n";
      if (text.find("transformation of Asm is unimplemented") != std::string::npos) {
        buf_ += "gave_up_for_asm(";
        gapId(g.global);
        buf_ += ").\n";
      }
    }
    flush();
  }

  void gapId(const cil::Global *g) {
    if (g->kind == cil::Global::GFun) {
      auto fun = funOf_.find(g->fundec);
      if (fun != funOf_.end()) {
        id('f', fun->second->id);
        return;
      }
      idOrName(g->fundec->svar);
      return;
    }
    if (g->varinfo)
      idOrName(g->varinfo);
    else
      buf_ += "none";
  }

  std::FILE *out_;
  const Ast::Module &module_;
  const cil::File &program_;
  const Record &record_;
  std::string buf_;
  TypeTerms types_;
  Columns columns_;
  cil::Arena scratch_;
  std::unordered_map<const cil::Varinfo *, const Ast::Var *> globalVar_;
  std::unordered_map<const cil::Fundec *, const Ast::Fun *> funOf_;
  std::unordered_set<const cil::Varinfo *> defined_;
  std::unordered_map<const cil::Varinfo *, cil::Location> definitionLoc_;
};

} // namespace

void write(std::FILE *out, const Ast::Module &module, const cil::File &program,
           const Record &record) {
  Writer(out, module, program, record).run();
}

} // namespace Detail
