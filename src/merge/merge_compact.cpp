#include "merge/merge_compact.h"

#include "merge/merge_pointer_map.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

namespace Mergecil {

namespace {

using namespace cil;

// A deep copy of the nodes that live in one arena into another. Nodes
// elsewhere (shared ones, earlier files') stay as they are; nodes given a
// substitute are replaced by it. Each node is copied once, so what the file
// shared stays shared, and cycles (a struct that points to itself, a goto to
// an enclosing statement) close.
class Copier {
public:
  Copier(const Arena &from, Arena &to) : from_(from), to_(to) {}

  void substitute(const void *node, void *by) {
    done_.insert(node, by);
    substituted_.insert(node, true);
  }
  void substituteComp(const Compinfo *ci, Compinfo *by) {
    substitute(ci, by);
    for (std::size_t i = 0; i < ci->cfields.size(); ++i)
      substitute(ci->cfields[i], by->cfields[i]);
  }

  Global *global(const Global *g) {
    Global *c = to_.make<Global>(*g);
    c->typeinfo = typeinfo(g->typeinfo);
    c->compinfo = comp(g->compinfo);
    c->enuminfo = enuminfo(g->enuminfo);
    c->varinfo = varinfo(g->varinfo);
    c->init = init(g->init);
    c->fundec = fundec(g->fundec);
    c->pragma.params = attrParams(g->pragma.params);
    return c;
  }

  // A copy of its own, whatever substitutes the original.
  Enuminfo *enuminfoAlone(const Enuminfo *ei) {
    Enuminfo *c = to_.make<Enuminfo>(*ei);
    fillEnum(c);
    return c;
  }

  Typeinfo *typeinfo(const Typeinfo *ti) {
    if (auto [known, copy] = lookup(ti); known) return copy;
    Typeinfo *c = to_.make<Typeinfo>(*ti);
    done_.insert(ti, c);
    Apart apart(touched_);
    c->ttype = type(ti->ttype);
    return c;
  }

  Compinfo *comp(const Compinfo *ci) {
    if (auto [known, copy] = lookup(ci); known) return copy;
    Compinfo *c = to_.make<Compinfo>(*ci);
    done_.insert(ci, c);
    Apart apart(touched_);
    for (Fieldinfo *&f : c->cfields) {
      Fieldinfo *field = to_.make<Fieldinfo>(*f);
      field->fcomp = c;
      done_.insert(f, field);
      f = field;
    }
    for (Fieldinfo *f : c->cfields) {
      f->ftype = type(f->ftype);
      f->fattr = attrs(f->fattr);
    }
    c->cattr = attrs(c->cattr);
    return c;
  }

  Enuminfo *enuminfo(const Enuminfo *ei) {
    if (auto [known, copy] = lookup(ei); known) return copy;
    Enuminfo *c = to_.make<Enuminfo>(*ei);
    done_.insert(ei, c);
    Apart apart(touched_);
    fillEnum(c);
    return c;
  }

  Varinfo *varinfo(const Varinfo *vi) {
    if (auto [known, copy] = lookup(vi); known) return copy;
    Varinfo *c = to_.make<Varinfo>(*vi);
    done_.insert(vi, c);
    Apart apart(touched_);
    c->vtype = type(vi->vtype);
    c->vattr = attrs(vi->vattr);
    if (vi->bodyGivenUp && from_.owns(vi->bodyGivenUp))
      c->bodyGivenUp = to_.make<std::string>(*vi->bodyGivenUp);
    return c;
  }

  Fundec *fundec(const Fundec *fd) {
    if (auto [known, copy] = lookup(fd); known) return copy;
    Fundec *c = to_.make<Fundec>(*fd);
    done_.insert(fd, c);
    c->svar = varinfo(fd->svar);
    for (Varinfo *&v : c->sformals)
      v = varinfo(v);
    for (Varinfo *&v : c->slocals)
      v = varinfo(v);
    c->sbody = block(fd->sbody);
    return c;
  }

private:
  // A descriptor's own parts do not count for the nodes that name it.
  struct Apart {
    explicit Apart(bool &touched) : touched_(touched), outer_(std::exchange(touched, false)) {}
    ~Apart() { touched_ = outer_; }
    bool &touched_;
    bool outer_;
  };

  // Whether the node is known (copied, substituted or not this arena's),
  // and what stands for it.
  template <class T> std::pair<bool, T *> lookup(const T *node) {
    if (!node) return {true, nullptr};
    if (void **known = done_.find(node)) {
      if (substituted_.find(node)) touched_ = true;
      return {true, static_cast<T *>(*known)};
    }
    if (!from_.owns(node)) {
      done_.insert(node, const_cast<T *>(node));
      return {true, const_cast<T *>(node)};
    }
    return {false, nullptr};
  }

  void fillEnum(Enuminfo *c) {
    for (EnumItem &item : c->eitems)
      item.value = exp(item.value);
    c->eattr = attrs(c->eattr);
  }

  // Types stay shared (the rewrite keeps one rewritten copy of each), but
  // whether they name a substitute counts for the expressions that use them.
  const Type *type(const Type *t) {
    if (!t) return nullptr;
    if (void **known = done_.find(t)) {
      if (bool *names = typeNamesSubstitute_.find(t)) touched_ = touched_ || *names;
      return static_cast<const Type *>(*known);
    }
    if (!from_.owns(t)) {
      done_.insert(t, const_cast<Type *>(t));
      return t;
    }
    bool outer = std::exchange(touched_, false);
    Type *c = to_.make<Type>(*t);
    done_.insert(t, c);
    c->attrs = attrs(t->attrs);
    c->base = type(t->base);
    c->length = exp(t->length);
    if (c->params)
      for (Param &p : *c->params) {
        p.type = type(p.type);
        p.attrs = attrs(p.attrs);
      }
    c->typeinfo = typeinfo(t->typeinfo);
    c->compinfo = comp(t->compinfo);
    c->enuminfo = enuminfo(t->enuminfo);
    typeNamesSubstitute_.insert(t, touched_);
    touched_ = touched_ || outer;
    return c;
  }

  Attributes attrs(const Attributes &a) {
    Attributes c = a;
    for (Attribute &attr : c)
      attr.params = attrParams(attr.params);
    return c;
  }

  std::vector<const AttrParam *> attrParams(const std::vector<const AttrParam *> &params) {
    std::vector<const AttrParam *> c = params;
    for (const AttrParam *&p : c)
      p = attrParam(p);
    return c;
  }

  const AttrParam *attrParam(const AttrParam *p) {
    if (auto [known, copy] = lookup(p); known) return copy;
    AttrParam *c = to_.make<AttrParam>(*p);
    done_.insert(p, c);
    c->params = attrParams(p->params);
    c->type = type(p->type);
    return c;
  }

  // Expressions, lvalues and offsets that name a substitute are copied once
  // per use, as the merge's rewrite of the names would have done: the
  // printer takes `x = x - 1` for `x --` only when both are one node.
  const Exp *exp(const Exp *e) {
    if (auto [known, copy] = lookup(e); known) return copy;
    bool outer = std::exchange(touched_, false);
    Exp *c = to_.make<Exp>(*e);
    c->lval = lval(e->lval);
    c->type = type(e->type);
    c->e1 = exp(e->e1);
    c->e2 = exp(e->e2);
    return remember(e, c, outer);
  }

  const Lval *lval(const Lval *lv) {
    if (auto [known, copy] = lookup(lv); known) return copy;
    bool outer = std::exchange(touched_, false);
    Lval *c = to_.make<Lval>(*lv);
    c->var = varinfo(lv->var);
    c->mem = exp(lv->mem);
    c->offset = offset(lv->offset);
    return remember(lv, c, outer);
  }

  const Offset *offset(const Offset *o) {
    if (auto [known, copy] = lookup(o); known) return copy;
    bool outer = std::exchange(touched_, false);
    Offset *c = to_.make<Offset>(*o);
    c->field = field(o->field);
    c->index = exp(o->index);
    c->next = offset(o->next);
    return remember(o, c, outer);
  }

  template <class T> T *remember(const T *node, T *copy, bool outer) {
    if (!touched_) done_.insert(node, copy);
    touched_ = touched_ || outer;
    return copy;
  }

  const Fieldinfo *field(const Fieldinfo *f) {
    if (auto [known, copy] = lookup(f); known) return copy;
    // A field is copied with its struct.
    if (f->fcomp) {
      comp(f->fcomp);
      if (void **known = done_.find(f)) return static_cast<const Fieldinfo *>(*known);
    }
    Fieldinfo *c = to_.make<Fieldinfo>(*f);
    done_.insert(f, c);
    c->ftype = type(f->ftype);
    c->fattr = attrs(f->fattr);
    return c;
  }

  const Init *init(const Init *i) {
    if (auto [known, copy] = lookup(i); known) return copy;
    Init *c = to_.make<Init>(*i);
    done_.insert(i, c);
    c->exp = exp(i->exp);
    c->type = type(i->type);
    for (InitEntry &entry : c->entries) {
      entry.offset = offset(entry.offset);
      entry.init = init(entry.init);
    }
    return c;
  }

  Block *block(const Block *b) {
    if (auto [known, copy] = lookup(b); known) return copy;
    Block *c = to_.make<Block>(*b);
    done_.insert(b, c);
    c->battrs = attrs(b->battrs);
    for (Stmt *&s : c->bstmts)
      s = stmt(s);
    return c;
  }

  Stmt *stmt(const Stmt *s) {
    if (auto [known, copy] = lookup(s); known) return copy;
    Stmt *c = to_.make<Stmt>(*s);
    done_.insert(s, c);
    for (Label &label : c->labels)
      label.exp = exp(label.exp);
    for (const cil::Instr *&i : c->instrs)
      i = instr(i);
    c->exp = exp(s->exp);
    c->target = stmt(s->target);
    c->body = block(s->body);
    c->elseBlock = block(s->elseBlock);
    for (Stmt *&k : c->cases)
      k = stmt(k);
    return c;
  }

  const cil::Instr *instr(const cil::Instr *i) {
    if (auto [known, copy] = lookup(i); known) return copy;
    cil::Instr *c = to_.make<cil::Instr>(*i);
    done_.insert(i, c);
    c->lval = lval(i->lval);
    c->exp = exp(i->exp);
    for (const Exp *&arg : c->args)
      arg = exp(arg);
    c->inlineAsm = inlineAsm(i->inlineAsm);
    return c;
  }

  const InlineAsm *inlineAsm(const InlineAsm *a) {
    if (auto [known, copy] = lookup(a); known) return copy;
    InlineAsm *c = to_.make<InlineAsm>(*a);
    done_.insert(a, c);
    c->attrs = attrs(a->attrs);
    for (AsmOutput &o : c->outputs)
      o.lval = lval(o.lval);
    for (AsmInput &in : c->inputs)
      in.exp = exp(in.exp);
    return c;
  }

  const Arena &from_;
  Arena &to_;
  PointerMap<void, void *> done_;
  PointerMap<void, bool> substituted_;
  PointerMap<Type, bool> typeNamesSubstitute_;
  // Set once what is being copied names a substitute.
  bool touched_ = false;
};

// Ids of a file's descriptors as shared declarations: kUnmapped for one not
// (yet) known as such, kOwn for a variable that must keep its own.
constexpr int kUnmapped = -1;
constexpr int kOwn = -2;
// What a struct name stands for where the file leaves it undefined.
constexpr int kUndefined = -3;

} // namespace

struct SharedDeclarations::Impl {
  // A declaration as first made at one place: its text, as far as the merge
  // and the outputs can tell, naming typedefs, enums, variables and
  // anonymous structs by their ids and other structs by their names. What
  // each of those names stood for in the file that made the record (an id,
  // or kUndefined) must be what it stands for in a file that takes it.
  struct Record {
    std::string text;
    int id;
    std::vector<std::pair<std::string, int>> assumes;
  };
  // By kind, name and place; a few variants per place (a header read with
  // other macros).
  std::unordered_map<std::string, std::vector<Record>> records;
  static constexpr std::size_t kVariants = 4;
  // Structs left undefined, by kind and name.
  std::unordered_map<std::string, int> undefined;
  // By id: the shared descriptor and the arena it lives in.
  std::vector<void *> shared;
  std::vector<std::shared_ptr<Arena>> arenaOf;

  std::unique_ptr<File> take(std::unique_ptr<File> file);
};

namespace {

// One file's pass over its globals: which declarations are earlier ones,
// and the records it adds.
class Scan {
public:
  using Impl = SharedDeclarations::Impl;

  // A record a global of the file may not take: (global, variant).
  using Refusals = std::set<std::pair<std::size_t, std::size_t>>;

  Scan(Impl &table, const File &file, const Refusals &refused)
      : table_(table), file_(file), refused_(refused) {
    firstOwnId_ = static_cast<int>(table.shared.size());
  }

  // False when the file contradicts the earlier ones.
  bool run() {
    // A variable the file defines keeps its own descriptor.
    for (const Global *g : file_.globals) {
      if (g->kind == Global::GVar) ids_.insert(g->varinfo, kOwn);
      if (g->kind == Global::GFun) ids_.insert(g->fundec->svar, kOwn);
    }
    for (const Global *g : file_.globals)
      if ((g->kind == Global::GCompTag || g->kind == Global::GCompTagDecl) &&
          !isAnonymous(g->compinfo))
        structs_.try_emplace(undefinedKey(g->compinfo), g->compinfo);
    dropped_.assign(file_.globals.size(), false);
    for (std::size_t i = 0; i < file_.globals.size(); ++i)
      if (!scanGlobal(i)) return false;
    for (std::size_t i : declarationsOfDefined_)
      dropped_[i] = isMapped(file_.globals[i]->compinfo);
    // The records taken must mean here what they meant where they were made.
    for (const Taken &t : taken_)
      for (const auto &[name, meant] : t.record->assumes)
        if (standsFor(name) != meant) {
          refusals_.emplace(t.global, t.variant);
          break;
        }
    return true;
  }

  // The records taken that mean other structs here: take them not.
  const Refusals &refusals() const { return refusals_; }

  // Whether the record's struct names may stand here for what they stood
  // for where it was made: known now but for structs defined further on.
  bool mayMean(const Impl::Record &r) {
    for (const auto &[name, meant] : r.assumes) {
      int here = standsFor(name);
      if (here != kUnmapped && here != meant) return false;
    }
    return true;
  }

  // What a struct name stands for in this file.
  int standsFor(const std::string &name) {
    auto it = structs_.find(name);
    if (it == structs_.end() || !it->second->cdefined) return kUndefined;
    return idOf(it->second);
  }

  struct NewRecord {
    std::string key;
    Impl::Record record;
    std::vector<std::string> names;
  };

  bool dropped(std::size_t i) const { return dropped_[i]; }
  // The file's descriptors that stand for earlier ones, and the ones it
  // shares first, with their ids.
  enum Kind { Comp, Typedef, Enum, Var };
  struct Node {
    const void *node;
    int id;
    Kind kind;
  };
  const std::vector<Node> &mapped() const { return mapped_; }
  const std::vector<Node> &owned() const { return owned_; }
  bool isMapped(const void *node) {
    int id = idOf(node);
    return id >= 0 && id < firstOwnId_;
  }
  std::vector<NewRecord> &newRecords() { return newRecords_; }
  std::vector<std::pair<std::string, int>> &newUndefined() { return newUndefined_; }
  int ownIds() const { return nextOwnId_; }

private:
  int idOf(const void *node) {
    int *id = ids_.find(node);
    return id ? *id : kUnmapped;
  }
  void setId(const void *node, int id) { *ids_.insert(node, id).first = id; }

  int newOwnId(const void *node, Kind kind) {
    int id = firstOwnId_ + nextOwnId_++;
    setId(node, id);
    owned_.push_back({node, id, kind});
    return id;
  }

  static std::string key(char kind, const std::string &name, const Location &loc) {
    std::string k;
    k += kind;
    k += name;
    k += '\n';
    k += loc.file;
    k += ':' + std::to_string(loc.line) + ':' + std::to_string(loc.byte);
    return k;
  }

  const std::vector<Impl::Record> *recordsAt(const std::string &k) {
    auto it = table_.records.find(k);
    return it == table_.records.end() ? nullptr : &it->second;
  }

  // Notes a record for a declaration no earlier file made at its place, with
  // the struct names its text names.
  void addRecord(const std::string &k, std::string text, int id) {
    const std::vector<Impl::Record> *known = recordsAt(k);
    std::size_t &pending = pendingAt_[k];
    if ((known ? known->size() : 0) + pending >= Impl::kVariants) return;
    ++pending;
    newRecords_.push_back({k, Impl::Record{std::move(text), id, {}}, names_});
  }

  // The id of the record at `k` whose text is `text`, taken for global `i`.
  int match(std::size_t i, const std::string &k, const std::string &text) {
    if (const auto *records = recordsAt(k))
      for (std::size_t v = 0; v < records->size(); ++v) {
        const Impl::Record &r = (*records)[v];
        if (r.text != text || refused_.count({i, v}) || !mayMean(r)) continue;
        if (!r.assumes.empty()) taken_.push_back({i, v, &r});
        return r.id;
      }
    return kUnmapped;
  }

  void mapTo(const void *node, int id, Kind kind) {
    setId(node, id);
    mapped_.push_back({node, id, kind});
  }

  bool scanGlobal(std::size_t i) {
    const Global *g = file_.globals[i];
    switch (g->kind) {
    case Global::GCompTagDecl:
      return compDecl(i, g);
    case Global::GCompTag:
      return compDef(i, g);
    case Global::GType: {
      std::string k = key('t', g->typeinfo->tname, g->loc);
      std::string text = describeTypedef(g->typeinfo);
      if (opaque_) return true;
      if (int id = match(i, k, text); id != kUnmapped) {
        mapTo(g->typeinfo, id, Typedef);
        dropped_[i] = true;
        return true;
      }
      addRecord(k, std::move(text), newOwnId(g->typeinfo, Typedef));
      return true;
    }
    case Global::GEnumTag: {
      std::string k = key('e', g->enuminfo->ename, g->loc);
      std::string text = describeEnum(g->enuminfo);
      if (opaque_ || idOf(g->enuminfo) != kUnmapped) return true;
      if (int id = match(i, k, text); id != kUnmapped) {
        mapTo(g->enuminfo, id, Enum);
        dropped_[i] = true;
        return true;
      }
      addRecord(k, std::move(text), newOwnId(g->enuminfo, Enum));
      return true;
    }
    case Global::GVarDecl:
      return varDecl(i, g);
    default:
      return true;
    }
  }

  // Structs a file leaves undefined stand for one another by name: the merge
  // joins them with whatever struct of that name they meet. A struct the file
  // defines is another's only where that one was defined at the same place,
  // the same way; its forward declarations go with it.
  bool compDecl(std::size_t i, const Global *g) {
    const Compinfo *ci = g->compinfo;
    if (ci->cdefined) {
      declarationsOfDefined_.push_back(i);
      return true;
    }
    int mine = idOf(ci);
    if (mine == kUnmapped) {
      std::string k = undefinedKey(ci);
      if (auto it = table_.undefined.find(k); it != table_.undefined.end()) {
        mapTo(ci, it->second, Comp);
        dropped_[i] = true;
        return true;
      }
      newUndefined_.emplace_back(std::move(k), newOwnId(ci, Comp));
      return true;
    }
    // Declared again: it goes as the first did.
    dropped_[i] = mine < firstOwnId_;
    return true;
  }

  static std::string undefinedKey(const Compinfo *ci) {
    return (ci->cstruct ? "s" : "u") + ci->cname;
  }

  bool compDef(std::size_t i, const Global *g) {
    const Compinfo *ci = g->compinfo;
    std::string k = key('S', ci->cname, g->loc);
    // Each earlier definition at this place, assumed to be this one.
    if (const auto *records = recordsAt(k))
      for (std::size_t v = 0; v < records->size(); ++v) {
        const Impl::Record &r = (*records)[v];
        if (refused_.count({i, v}) || !mayMean(r)) continue;
        // An anonymous struct names itself by its id.
        setId(ci, r.id);
        std::string text = describeComp(ci);
        if (!opaque_ && text == r.text) {
          setId(ci, kUnmapped);
          mapTo(ci, r.id, Comp);
          if (!r.assumes.empty()) taken_.push_back({i, v, &r});
          dropped_[i] = true;
          return true;
        }
      }
    setId(ci, kUnmapped);
    int mine = newOwnId(ci, Comp);
    std::string text = describeComp(ci);
    if (!opaque_) addRecord(k, std::move(text), mine);
    return true;
  }

  bool varDecl(std::size_t i, const Global *g) {
    const Varinfo *vi = g->varinfo;
    if (vi->vstorage == Storage::Static) return true;
    int mine = idOf(vi);
    if (mine == kOwn) return true;
    std::string k = key('v', vi->vname, g->loc);
    std::string text = describeVar(vi);
    if (opaque_) {
      if (mine == kUnmapped) setId(vi, kOwn);
      return true;
    }
    int id = match(i, k, text);
    if (id != kUnmapped) {
      // Declared here as an earlier variable, and before as another.
      if (mine != kUnmapped && mine != id) return false;
      if (mine == kUnmapped) mapTo(vi, id, Var);
      dropped_[i] = true;
      return true;
    }
    // Declared again where the earlier file did not: the declaration would
    // have to stay, and the merge's rewrite of this file would then change
    // the earlier file's descriptor while another thread rewrites that file.
    if (mine != kUnmapped && mine < firstOwnId_) return false;
    if (mine == kUnmapped) mine = newOwnId(vi, Var);
    addRecord(k, std::move(text), mine);
    return true;
  }

  // ------------------------------------------------------------ texts
  // Each starts with opaque_ cleared; it is set when the text names a
  // descriptor that has no id, which no other file's text could name.

  std::string describeTypedef(const Typeinfo *ti) {
    begin();
    std::string out = ti->tname;
    out += '=';
    type(out, ti->ttype);
    return out;
  }

  std::string describeEnum(const Enuminfo *ei) {
    begin();
    std::string out = ei->ename;
    out += '{';
    for (const EnumItem &item : ei->eitems) {
      out += item.name;
      out += '=';
      exp(out, item.value);
      location(out, item.loc);
      out += ',';
    }
    out += '}';
    attrs(out, ei->eattr);
    return out;
  }

  std::string describeComp(const Compinfo *ci) {
    begin();
    std::string out = ci->cstruct ? "s" : "u";
    out += ci->cname;
    out += ci->cdefined ? 'd' : 'u';
    out += std::to_string(ci->packAlign);
    out += '{';
    for (const Fieldinfo *f : ci->cfields) {
      out += f->fname;
      out += ':';
      type(out, f->ftype);
      if (f->fbitfield) out += '/' + std::to_string(*f->fbitfield);
      attrs(out, f->fattr);
      location(out, f->floc);
      out += ';';
    }
    out += '}';
    attrs(out, ci->cattr);
    return out;
  }

  std::string describeVar(const Varinfo *vi) {
    begin();
    std::string out = vi->vname;
    out += ':';
    type(out, vi->vtype);
    attrs(out, vi->vattr);
    out += static_cast<char>('0' + static_cast<int>(vi->vstorage));
    out += vi->vglob ? 'g' : 'l';
    out += vi->vinline ? 'i' : 'n';
    out += vi->isTemp ? 't' : 'n';
    location(out, vi->vdecl);
    if (vi->bodyGivenUp) out += "!" + *vi->bodyGivenUp;
    return out;
  }

  void begin() {
    opaque_ = false;
    names_.clear();
  }

  static void location(std::string &out, const Location &loc) {
    out += '@';
    out += loc.file;
    out += ':' + std::to_string(loc.line) + ':' + std::to_string(loc.byte);
  }

  void id(std::string &out, char what, const void *node) {
    int n = idOf(node);
    if (n < 0) opaque_ = true;
    out += what;
    out += std::to_string(n);
  }

  // A named struct is named by its name, defined or not: the merge joins the
  // structs of one name when they agree, and what the name stands for is
  // checked once the file is through. Anonymous ones are never joined by
  // name.
  void comp(std::string &out, const Compinfo *ci) {
    if (isAnonymous(ci)) {
      id(out, 'C', ci);
      return;
    }
    std::string name = undefinedKey(ci);
    out += 'S';
    out += name;
    out += ';';
    if (std::find(names_.begin(), names_.end(), name) == names_.end())
      names_.push_back(std::move(name));
  }

  static bool isAnonymous(const Compinfo *ci) { return ci->cname.rfind("__anon", 0) == 0; }

  void type(std::string &out, const Type *t) {
    if (!t) {
      out += '-';
      return;
    }
    out += '(';
    out += static_cast<char>('A' + t->kind);
    out += static_cast<char>('a' + static_cast<int>(t->ikind));
    out += static_cast<char>('a' + static_cast<int>(t->fkind));
    attrs(out, t->attrs);
    switch (t->kind) {
    case Type::TPtr:
      type(out, t->base);
      break;
    case Type::TArray:
      type(out, t->base);
      exp(out, t->length);
      break;
    case Type::TFun:
      type(out, t->base);
      out += t->isVarArg ? 'v' : 'f';
      if (t->params) {
        out += '[';
        for (const Param &p : *t->params) {
          out += p.name;
          out += ':';
          type(out, p.type);
          attrs(out, p.attrs);
          out += ',';
        }
        out += ']';
      }
      break;
    case Type::TNamed:
      id(out, 'N', t->typeinfo);
      break;
    case Type::TComp:
      comp(out, t->compinfo);
      break;
    case Type::TEnum:
      id(out, 'E', t->enuminfo);
      break;
    default:
      break;
    }
    out += ')';
  }

  void attrs(std::string &out, const Attributes &a) {
    if (a.empty()) return;
    out += '<';
    for (const Attribute &attr : a) {
      out += attr.name;
      attrParams(out, attr.params);
    }
    out += '>';
  }

  void attrParams(std::string &out, const std::vector<const AttrParam *> &params) {
    out += '(';
    for (const AttrParam *p : params) {
      out += static_cast<char>('a' + p->kind);
      out += std::to_string(p->intValue);
      out += '"';
      out += p->text;
      out += '"';
      out += static_cast<char>('a' + static_cast<int>(p->unop));
      out += static_cast<char>('a' + static_cast<int>(p->binop));
      if (p->type) type(out, p->type);
      attrParams(out, p->params);
      out += ',';
    }
    out += ')';
  }

  void exp(std::string &out, const Exp *e) {
    if (!e) {
      out += '-';
      return;
    }
    out += '{';
    out += static_cast<char>('a' + e->kind);
    out += static_cast<char>('a' + static_cast<int>(e->unop));
    out += static_cast<char>('a' + static_cast<int>(e->binop));
    if (e->kind == Exp::Const || e->kind == Exp::SizeOfStr) {
      const Constant &c = e->constant;
      out += static_cast<char>('a' + c.kind);
      out += static_cast<char>('a' + static_cast<int>(c.ikind));
      out += static_cast<char>('a' + static_cast<int>(c.fkind));
      long long bits;
      std::memcpy(&bits, &c.intValue, sizeof bits);
      out += std::to_string(bits);
      if (c.text) {
        out += '"';
        out += std::to_string((*c.text).size());
        out += ':';
        out += (*c.text).str();
      }
    }
    if (e->lval) lval(out, e->lval);
    if (e->type) type(out, e->type);
    exp(out, e->e1);
    exp(out, e->e2);
    out += '}';
  }

  void lval(std::string &out, const Lval *lv) {
    out += '[';
    if (lv->host == Lval::Var)
      id(out, 'V', lv->var);
    else
      exp(out, lv->mem);
    for (const Offset *o = lv->offset; o && o->kind != Offset::NoOffset; o = o->next) {
      if (o->kind == Offset::Field) {
        out += '.';
        out += o->field->fname;
        if (o->field->fcomp) comp(out, o->field->fcomp);
      } else {
        exp(out, o->index);
      }
    }
    out += ']';
  }

  Impl &table_;
  const File &file_;
  int firstOwnId_ = 0;
  int nextOwnId_ = 0;
  bool opaque_ = false;
  PointerMap<void, int> ids_;
  std::vector<bool> dropped_;
  std::vector<Node> mapped_, owned_;
  std::vector<std::size_t> declarationsOfDefined_;
  std::vector<std::pair<std::string, int>> newUndefined_;
  std::vector<NewRecord> newRecords_;
  // How many of them each key has.
  std::unordered_map<std::string, std::size_t> pendingAt_;
  // The struct names the text being made names.
  std::vector<std::string> names_;
  // The file's named structs, by kind and name.
  std::unordered_map<std::string, const Compinfo *> structs_;
  struct Taken {
    std::size_t global;
    std::size_t variant;
    const Impl::Record *record;
  };
  std::vector<Taken> taken_;
  const Refusals &refused_;
  Refusals refusals_;
};

} // namespace

std::unique_ptr<File> SharedDeclarations::Impl::take(std::unique_ptr<File> file) {
  // A record that turns out to mean other structs here is refused, and the
  // file scanned again, as what depends on it may change. Each round refuses
  // more; a file that needs too many (or contradicts the earlier ones) is
  // kept whole.
  constexpr int kRounds = 64;
  Scan::Refusals refused;
  std::optional<Scan> scan;
  for (int round = 0;; ++round) {
    scan.emplace(*this, *file, refused);
    if (!scan->run() || round == kRounds) return file;
    if (scan->refusals().empty()) break;
    refused.insert(scan->refusals().begin(), scan->refusals().end());
  }

  auto out = std::make_unique<File>();
  out->fileName = file->fileName;
  out->globinitcalled = file->globinitcalled;
  out->keptArenas = file->keptArenas;
  Copier copy(*file->arena, *out->arena);
  std::vector<const Arena *> kept;
  for (const Scan::Node &m : scan->mapped()) {
    auto n = static_cast<std::size_t>(m.id);
    if (std::find(kept.begin(), kept.end(), arenaOf[n].get()) == kept.end()) {
      kept.push_back(arenaOf[n].get());
      out->keptArenas.push_back(arenaOf[n]);
    }
    if (m.kind == Scan::Comp)
      copy.substituteComp(static_cast<const Compinfo *>(m.node),
                          static_cast<Compinfo *>(shared[n]));
    else
      copy.substitute(m.node, shared[n]);
  }
  for (std::size_t i = 0; i < file->globals.size(); ++i) {
    const Global *g = file->globals[i];
    if (scan->dropped(i)) continue;
    Global *c = copy.global(g);
    // The merge gives every forward declaration of an enum a place of its
    // own: one taken for an earlier enum keeps the file's own descriptor.
    if (g->kind == Global::GEnumTagDecl && scan->isMapped(g->enuminfo))
      c->enuminfo = copy.enuminfoAlone(g->enuminfo);
    out->globals.push_back(c);
  }
  if (file->globinit) out->globinit = copy.fundec(file->globinit);

  std::size_t ids = shared.size() + static_cast<std::size_t>(scan->ownIds());
  shared.resize(ids, nullptr);
  arenaOf.resize(ids);
  for (const Scan::Node &o : scan->owned()) {
    auto n = static_cast<std::size_t>(o.id);
    switch (o.kind) {
    case Scan::Comp:
      shared[n] = copy.comp(static_cast<const Compinfo *>(o.node));
      break;
    case Scan::Typedef:
      shared[n] = copy.typeinfo(static_cast<const Typeinfo *>(o.node));
      break;
    case Scan::Enum:
      shared[n] = copy.enuminfo(static_cast<const Enuminfo *>(o.node));
      break;
    case Scan::Var:
      shared[n] = copy.varinfo(static_cast<const Varinfo *>(o.node));
      break;
    }
    arenaOf[n] = out->arena;
  }
  for (Scan::NewRecord &r : scan->newRecords()) {
    for (const std::string &name : r.names)
      r.record.assumes.emplace_back(name, scan->standsFor(name));
    records[r.key].push_back(std::move(r.record));
  }
  for (auto &[k, id] : scan->newUndefined())
    undefined.emplace(std::move(k), id);
  return out;
}

SharedDeclarations::SharedDeclarations() : impl_(std::make_unique<Impl>()) {}
SharedDeclarations::~SharedDeclarations() = default;

std::unique_ptr<File> SharedDeclarations::take(std::unique_ptr<File> file) {
  return impl_->take(std::move(file));
}

} // namespace Mergecil
