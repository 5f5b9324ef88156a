#include "merge/mergecil.h"

#include "cil/cil.h"
#include "cil/equality.h"
#include "cil/errormsg.h"
#include "cil/transcript.h"
#include "cil/visitor.h"
#include "merge/merge_compare.h"
#include "merge/merge_names.h"
#include "merge/merge_pointer_map.h"
#include "merge/merge_unchanged.h"
#include "printer/printer.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Mergecil {

namespace {

using namespace cil;

// A type combination failed; `reason` is CIL's parenthesised explanation.
struct CombineFailure {
  std::string reason;
};

// One declaration of a name in one file. Nodes of one space that stand for
// the same entity are joined; the root of a class is its representative.
struct Node {
  std::string name;
  int file = 0;
  int index = 0;        // declaration index within the file
  bool defined = false; // has a definition (a location)
  void *data = nullptr; // Varinfo*, Compinfo*, Enuminfo* or Typeinfo*
  Node *parent = nullptr;
  bool intEnum = false; // an enum class that became `int`
};

// Is a a better representative than b? Defined first, then earliest file,
// then earliest declaration.
bool betterRep(const Node *a, const Node *b) {
  if (a->defined != b->defined) return a->defined;
  if (a->file != b->file) return a->file < b->file;
  return a->index < b->index;
}

// Union-find with an undo log, so that an assumed isomorphism can be taken
// back when it fails.
class Classes {
public:
  Node *find(Node *n) const {
    while (n->parent != n)
      n = n->parent;
    return n;
  }

  void join(Node *a, Node *b) {
    Node *ra = find(a), *rb = find(b);
    if (ra == rb) return;
    Node *rep = betterRep(ra, rb) ? ra : rb;
    Node *other = rep == ra ? rb : ra;
    log_.push_back({other, other->parent, rep, rep->intEnum});
    other->parent = rep;
    rep->intEnum = rep->intEnum || other->intEnum;
  }

  void setIntEnum(Node *n) {
    Node *r = find(n);
    log_.push_back({r, r->parent, r, r->intEnum});
    r->intEnum = true;
  }

  std::size_t mark() const { return log_.size(); }
  void undoTo(std::size_t mark) {
    while (log_.size() > mark) {
      Change c = log_.back();
      log_.pop_back();
      c.node->parent = c.oldParent;
      c.rep->intEnum = c.oldIntEnum;
    }
  }
  // Once committed, changes are no longer undoable.
  void commit() { log_.clear(); }

private:
  struct Change {
    Node *node;
    Node *oldParent;
    Node *rep;
    bool oldIntEnum;
  };
  std::vector<Change> log_;
};

class Merger {
public:
  Merger(std::string newName, InOrder inOrder, SecondDefinitions second)
      : result_(std::make_unique<File>()), inOrder_(std::move(inOrder)), second_(second) {
    result_->fileName = std::move(newName);
  }

  // The first pass over one more file: it needs only the files before it.
  void add(std::unique_ptr<File> file) {
    result_->keptArenas.push_back(file->arena);
    for (auto &k : file->keptArenas)
      result_->keptArenas.push_back(k);
    files_.push_back(std::move(file));
    pass1(static_cast<int>(files_.size()) - 1, *files_.back());
  }

  // Everything that needs every file.
  std::unique_ptr<File> finish() {
    mergeSynonyms();
    classes_.commit();
    if (inOrder_)
      pass2InParallel();
    else
      for (auto &f : files_)
        pass2(*f);
    result_->globals = std::move(typeStream_);
    result_->globals.insert(result_->globals.end(), otherStream_.begin(), otherStream_.end());
    renameLocals();
    return std::move(result_);
  }

private:
  Arena &arena() { return *result_->arena; }

  // ---------------------------------------------------------------- nodes

  Node *newNode(std::string name, int file, int index, void *data, bool defined) {
    Node &n = nodes_.emplace_back();
    n.name = std::move(name);
    n.file = file;
    n.index = index;
    n.data = data;
    n.defined = defined;
    n.parent = &n;
    return &n;
  }

  Node *compNode(Compinfo *ci, int file, int index) {
    auto [node, fresh] = compNodes_.insert(ci, nullptr);
    if (fresh) {
      *node = newNode(ci->cname, file, index, ci, ci->cdefined);
      compsByName_[ci->cname].push_back(*node);
    }
    return *node;
  }
  Node *enumNode(Enuminfo *ei, int file, int index) {
    auto [node, fresh] = enumNodes_.insert(ei, nullptr);
    if (fresh) {
      *node = newNode(ei->ename, file, index, ei, !ei->eitems.empty());
      enumsByName_[ei->ename].push_back(*node);
    }
    return *node;
  }
  Node *typedefNode(Typeinfo *ti, int file, int index) {
    auto [node, fresh] = typedefNodes_.insert(ti, nullptr);
    if (fresh) {
      *node = newNode(ti->tname, file, index, ti, true);
      typedefsByName_[ti->tname].push_back(*node);
    }
    return *node;
  }

  Compinfo *repComp(Compinfo *ci) {
    Node **node = compNodes_.find(ci);
    return node ? static_cast<Compinfo *>(classes_.find(*node)->data) : ci;
  }
  Typeinfo *repTypedef(Typeinfo *ti) {
    Node **node = typedefNodes_.find(ti);
    return node ? static_cast<Typeinfo *>(classes_.find(*node)->data) : ti;
  }
  // Null when the enum became `int`.
  Enuminfo *repEnum(Enuminfo *ei) {
    Node **node = enumNodes_.find(ei);
    if (!node) return ei;
    Node *r = classes_.find(*node);
    return r->intEnum ? nullptr : static_cast<Enuminfo *>(r->data);
  }
  Varinfo *repVar(Varinfo *vi) {
    Node **node = varNodes_.find(vi);
    return node ? static_cast<Varinfo *>(classes_.find(*node)->data) : vi;
  }

  // ---------------------------------------------------------------- pass 1

  void pass1(int fileIndex, File &file) {
    if (file.globinit) {
      Errormsg::warn("Merging file " + file.fileName + " has global initializer");
      Errormsg::s();
    }
    int index = 0;
    for (Global *g : file.globals) {
      ++index;
      currentLoc = g->loc;
      switch (g->kind) {
      case Global::GVarDecl:
      case Global::GVar:
        declareExternal(fileIndex, index, g->varinfo, file);
        break;
      case Global::GFun:
        declareExternal(fileIndex, index, g->fundec->svar, file);
        // An inline definition of a function with external linkage is no
        // symbol of its file; when another file's definition is one, the
        // function the merged program keeps must be too, or gcc emits none.
        if (g->fundec->svar->vstorage != Storage::Static) {
          if (g->fundec->svar->vinline)
            inlineOnlyBodies_.insert(g->fundec);
          else
            repVar(g->fundec->svar)->vinline = false;
        }
        if (g->fundec->svar->vinline && g->fundec->svar->vstorage == Storage::Static)
          inlineFunctions_.push_back(g->fundec);
        break;
      case Global::GCompTag:
      case Global::GCompTagDecl:
        compNode(g->compinfo, fileIndex, index);
        g->compinfo->creferenced = false;
        break;
      case Global::GEnumTag:
      case Global::GEnumTagDecl:
        enumNode(g->enuminfo, fileIndex, index);
        g->enuminfo->ereferenced = false;
        break;
      case Global::GType:
        typedefNode(g->typeinfo, fileIndex, index);
        g->typeinfo->treferenced = false;
        break;
      default:
        break;
      }
      if (second_ == SecondDefinitions::Refuse) noteExternalDefinition(*g, file);
    }
  }

  void declareExternal(int fileIndex, int index, Varinfo *vi, File &file) {
    vi->vreferenced = false;
    if (vi->vstorage == Storage::Static) return;
    // A later declaration of a variable already seen in this file.
    if (varNodes_.contains(vi)) return;
    // Declarations redirected to other symbols (glibc's
    // `__asm__("__xpg_strerror_r")`) are other globals, though C names them
    // alike: the later one is set apart. Different C names stay different
    // globals even for one symbol (`stat` and `stat64` under
    // _FILE_OFFSET_BITS=64), as their types are C's own.
    const std::string link = linkName(vi);
    const std::string key = link == vi->vname ? link : vi->vname + '\n' + link;
    if (!externals_.contains(key)) {
      auto [owner, firstOwner] = linkOfCName_.try_emplace(vi->vname, link);
      if (!firstOwner && owner->second != link) {
        // The new name is C's only: the symbol stays the one the file meant.
        if (!hasAttribute("asm", vi->vattr))
          addAttribute(vi->vattr, mkAttr("asm", {mkAStr(arena(), link)}));
        vi->vname = freshOrdinary(vi->vname);
      }
    }
    varNames_.registerName(vi->vname);
    ordinary_.insert(vi->vname);
    // Every declaration counts as defined here: the earliest one represents
    // the class, so that the declarations earlier files use stay in place.
    Node *node = newNode(vi->vname, fileIndex, index, vi, true);
    varNodes_.insert(vi, node);
    auto [it, first] = externals_.try_emplace(key, node);
    if (first) return;
    Node *oldRep = classes_.find(it->second);
    Varinfo *old = static_cast<Varinfo *>(oldRep->data);
    const Type *combined = nullptr;
    try {
      combined = combineTypes(old->vtype, vi->vtype);
    } catch (const CombineFailure &failure) {
      if (!alikeBehindPointers(old->vtype, vi->vtype)) {
        if (second_ == SecondDefinitions::Refuse) refuseDefinitionOfOtherType(vi, file, index);
        error("Incompatible declaration for " + vi->vname + " (from " + file.fileName + "(" +
              std::to_string(fileIndex) + ")).\nPrevious was at " + d_loc(old->vdecl) + " (from " +
              files_[oldRep->file]->fileName + " (" + std::to_string(oldRep->file) + ")) " +
              failure.reason);
      }
      // Files that complete one struct tag differently (gnulib's list
      // implementations each complete `struct gl_list_impl`) declare one
      // function through pointers to their own completions. The linker
      // sees one symbol, and pointers are alike: one global, whose type is
      // that of the file defining it.
      const bool definedHere = externalDefinitionIn(file, index, vi->vname) != nullptr;
      combined = definedHere ? vi->vtype : old->vtype;
      warn("The declarations of " + vi->vname + " in " + files_[oldRep->file]->fileName + " and " +
           file.fileName + " point to different completions of one struct tag: " + failure.reason +
           "; they are one global, with the type of " +
           (definedHere ? file.fileName : files_[oldRep->file]->fileName));
    }
    classes_.join(oldRep, node);
    classes_.commit();
    Varinfo *rep = static_cast<Varinfo *>(classes_.find(node)->data);
    // Top-level const is dropped when only one side had it.
    bool oldConst = hasAttribute("const", typeAttrs(old->vtype));
    bool newConst = hasAttribute("const", typeAttrs(vi->vtype));
    if (oldConst != newConst) combined = typeRemoveAttributes(arena(), {"const"}, combined);
    Storage oldStorage = old->vstorage, newStorage = vi->vstorage;
    rep->vtype = combined;
    rep->vattr = addAttributes(old->vattr, vi->vattr);
    rep->vstorage = combineStorage(vi->vname, oldStorage, newStorage, old->vdecl);
  }

  static const char *storageName(Storage s) {
    switch (s) {
    case Storage::Static:
      return "static";
    case Storage::Register:
      return "register";
    case Storage::Extern:
      return "extern";
    case Storage::NoStorage:
      break;
    }
    return "";
  }

  Storage combineStorage(const std::string &name, Storage old, Storage now, const Location &at) {
    if (old == now || now == Storage::Extern) return old;
    if (old == Storage::Extern) return now;
    if (old == Storage::Static && now == Storage::NoStorage) return old;
    warn(std::string("Inconsistent storage specification for ") + name + ". Now is " +
         storageName(now) + " and previous was " + storageName(old) + " at " + d_loc(at));
    return now;
  }

  // ---------------------------------------------------------------- combining types

  const Type *combineTypes(const Type *oldT, const Type *newT) {
    if (oldT == newT) return oldT;
    if (oldT->kind == Type::TNamed && newT->kind == Type::TNamed) {
      Typeinfo *a = oldT->typeinfo, *b = newT->typeinfo;
      if (repTypedef(a) == repTypedef(b)) return oldT;
      matchTypedefs(a, b);
      return oldT;
    }
    if (newT->kind == Type::TNamed) {
      const Type *r = combineTypes(oldT, newT->typeinfo->ttype);
      return typeAddAttributes(arena(), newT->attrs, r);
    }
    if (oldT->kind == Type::TNamed) {
      const Type *r = combineTypes(oldT->typeinfo->ttype, newT);
      return typeAddAttributes(arena(), oldT->attrs, r);
    }
    Attributes attrs = addAttributes(oldT->attrs, newT->attrs);
    // Most declarations repeat the one before: their combination is the old
    // type itself, and no copy of it is made.
    bool oldAttrs = cil::attributesEqual(attrs, oldT->attrs);
    switch (oldT->kind) {
    case Type::TVoid:
      if (newT->kind == Type::TVoid) return oldAttrs ? oldT : mkVoidType(arena(), attrs);
      break;
    case Type::TInt:
      if (newT->kind == Type::TInt) {
        if (oldT->ikind != newT->ikind)
          throw CombineFailure{"(different integer types " + d_type(oldT) + " and " + d_type(newT) +
                               ")"};
        return oldAttrs ? oldT : mkIntType(arena(), oldT->ikind, attrs);
      }
      if (newT->kind == Type::TEnum && oldT->ikind == IKind::IInt) return newT;
      break;
    case Type::TFloat:
      if (newT->kind == Type::TFloat) {
        if (oldT->fkind != newT->fkind) throw CombineFailure{"(different floating point types)"};
        return oldAttrs ? oldT : mkFloatType(arena(), oldT->fkind, attrs);
      }
      break;
    case Type::TEnum:
      if (newT->kind == Type::TEnum) {
        matchEnums(oldT->enuminfo, newT->enuminfo);
        return oldAttrs ? oldT : mkEnumType(arena(), oldT->enuminfo, attrs);
      }
      if (newT->kind == Type::TInt && newT->ikind == IKind::IInt) return oldT;
      break;
    case Type::TComp:
      if (newT->kind == Type::TComp) {
        matchComps(oldT->compinfo, newT->compinfo);
        return oldAttrs ? oldT : mkCompType(arena(), oldT->compinfo, attrs);
      }
      break;
    case Type::TArray:
      if (newT->kind == Type::TArray) {
        const Type *elem = combineTypes(oldT->base, newT->base);
        const Exp *len = oldT->length ? oldT->length : newT->length;
        if (oldT->length && newT->length) {
          auto a = isInteger(constFold(arena(), true, oldT->length));
          auto b = isInteger(constFold(arena(), true, newT->length));
          if (!a || !b || *a != *b) throw CombineFailure{"(different array sizes)"};
        }
        if (oldAttrs && elem == oldT->base && len == oldT->length) return oldT;
        return mkArrayType(arena(), elem, len, attrs);
      }
      break;
    case Type::TPtr:
      if (newT->kind == Type::TPtr) {
        const Type *base = combineTypes(oldT->base, newT->base);
        return oldAttrs && base == oldT->base ? oldT : mkPtrType(arena(), base, attrs);
      }
      break;
    case Type::TFun:
      if (newT->kind == Type::TFun) return combineFunctions(oldT, newT, attrs, oldAttrs);
      break;
    case Type::TBuiltin_va_list:
      if (newT->kind == Type::TBuiltin_va_list)
        return oldAttrs ? oldT : mkBuiltinVaListType(arena(), attrs);
      break;
    case Type::TNamed:
      break;
    }
    throw CombineFailure{"(different type constructors: " + d_type(oldT) + " vs. " + d_type(newT) +
                         ")"};
  }

  // `oldAttrs`: the combined attributes are the old type's.
  const Type *combineFunctions(const Type *oldT, const Type *newT, Attributes attrs,
                               bool oldAttrs) {
    if (hasAttribute("missingproto", oldT->attrs)) return newT;
    if (hasAttribute("missingproto", newT->attrs)) return oldT;
    const Type *ret = combineTypes(oldT->base, newT->base);
    if (oldT->isVarArg != newT->isVarArg) throw CombineFailure{"(diferent vararg specifiers)"};
    // Set once the combined parameters differ from the old ones.
    std::optional<std::vector<Param>> params;
    if (!oldT->params) {
      if (newT->params) params = newT->params;
    } else if (newT->params) {
      const auto &a = *oldT->params, &b = *newT->params;
      if (a.size() != b.size()) throw CombineFailure{"(different number of arguments)"};
      for (std::size_t i = 0; i < a.size(); ++i) {
        const Type *t = combineTypes(a[i].type, b[i].type);
        const std::string &name = b[i].name.empty() ? a[i].name : b[i].name;
        Attributes pattrs = addAttributes(a[i].attrs, b[i].attrs);
        if (!params && t == a[i].type && name == a[i].name &&
            cil::attributesEqual(pattrs, a[i].attrs))
          continue;
        if (!params) params.emplace(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(i));
        params->push_back(Param{name, t, std::move(pattrs)});
      }
    }
    if (!params) {
      if (oldAttrs && ret == oldT->base) return oldT;
      params = oldT->params;
    }
    return mkFunType(arena(), ret, std::move(params), oldT->isVarArg, std::move(attrs));
  }

  void matchComps(Compinfo *a, Compinfo *b) {
    Node *na = compNode(a, 0, 0), *nb = compNode(b, 0, 0);
    Node *ra = classes_.find(na), *rb = classes_.find(nb);
    if (ra == rb) return;
    // Classes compare through their representatives.
    a = static_cast<Compinfo *>(ra->data);
    b = static_cast<Compinfo *>(rb->data);
    if (a->cstruct != b->cstruct) throw CombineFailure{"(different struct/union types)"};
    std::size_t fa = a->cfields.size(), fb = b->cfields.size();
    if (fa != 0 && fb != 0 && fa != fb)
      throw CombineFailure{"(different number of fields in " + a->cname + " and " + b->cname +
                           ": " + std::to_string(fa) + " != " + std::to_string(fb) + ".)"};
    std::size_t mark = classes_.mark();
    classes_.join(ra, rb); // assumed equal, so that recursive structs terminate
    if (fa == 0 || fb == 0) return;
    Compinfo *rep = static_cast<Compinfo *>(classes_.find(ra)->data);
    std::vector<const Type *> before;
    for (Fieldinfo *f : rep->cfields)
      before.push_back(f->ftype);
    try {
      for (std::size_t i = 0; i < fa; ++i) {
        Fieldinfo *x = a->cfields[i], *y = b->cfields[i];
        if (x->fbitfield != y->fbitfield) throw CombineFailure{"(different bitfield info)"};
        if (!attributesEqual(x->fattr, y->fattr))
          throw CombineFailure{"(different field attributes)"};
        const Type *t = combineTypes(x->ftype, y->ftype);
        rep->cfields[i]->ftype = t;
      }
    } catch (const CombineFailure &failure) {
      classes_.undoTo(mark);
      for (std::size_t i = 0; i < before.size(); ++i)
        rep->cfields[i]->ftype = before[i];
      throw CombineFailure{"Failed assumption that " +
                           std::string(a->cstruct ? "struct " : "union ") + a->cname + " and " +
                           (b->cstruct ? "struct " : "union ") + b->cname + " are isomorphic " +
                           failure.reason};
    }
    rep->cattr = addAttributes(a->cattr, b->cattr);
  }

  void matchEnums(Enuminfo *a, Enuminfo *b) {
    Node *na = enumNode(a, 0, 0), *nb = enumNode(b, 0, 0);
    Node *ra = classes_.find(na), *rb = classes_.find(nb);
    if (ra == rb) return;
    a = static_cast<Enuminfo *>(ra->data);
    b = static_cast<Enuminfo *>(rb->data);
    bool same = a->eitems.size() == b->eitems.size() && !ra->intEnum && !rb->intEnum;
    for (std::size_t i = 0; same && i < a->eitems.size(); ++i) {
      const EnumItem &x = a->eitems[i], &y = b->eitems[i];
      auto vx = isInteger(constFold(arena(), true, x.value));
      auto vy = isInteger(constFold(arena(), true, y.value));
      same = x.name == y.name && vx && vy && *vx == *vy;
    }
    classes_.join(ra, rb);
    if (!same) classes_.setIntEnum(ra);
  }

  void matchTypedefs(Typeinfo *a, Typeinfo *b) {
    Node *na = typedefNode(a, 0, 0), *nb = typedefNode(b, 0, 0);
    Node *ra = classes_.find(na), *rb = classes_.find(nb);
    if (ra == rb) return;
    a = static_cast<Typeinfo *>(ra->data);
    b = static_cast<Typeinfo *>(rb->data);
    std::size_t mark = classes_.mark();
    try {
      combineTypes(a->ttype, b->ttype);
    } catch (const CombineFailure &failure) {
      classes_.undoTo(mark);
      throw CombineFailure{"Failed assumption that " + a->tname + " and " + b->tname +
                           " are isomorphic " + failure.reason};
    }
    classes_.join(na, nb);
  }

  static bool attributesEqual(const Attributes &a, const Attributes &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (d_attr(a[i]) != d_attr(b[i])) return false;
    return true;
  }

  // ---------------------------------------------------------------- synonyms

  // Same-named tags and typedefs of different files join the first class of
  // that name they are isomorphic with.
  template <class Match>
  void mergeSynonymsOf(std::unordered_map<std::string, std::vector<Node *>> &byName, Match match) {
    // Deterministic order: by the first node's position.
    std::vector<std::vector<Node *> *> groups;
    for (auto &[name, nodes] : byName)
      if (name.rfind("__anon", 0) != 0 && nodes.size() > 1) groups.push_back(&nodes);
    std::sort(groups.begin(), groups.end(), [](auto *x, auto *y) {
      return std::make_pair(x->front()->file, x->front()->index) <
             std::make_pair(y->front()->file, y->front()->index);
    });
    for (auto *nodes : groups) {
      std::vector<Node *> reps;
      for (Node *n : *nodes) {
        bool joined = false;
        for (Node *r : reps) {
          if (classes_.find(r) == classes_.find(n)) {
            joined = true;
            break;
          }
          try {
            match(r, n);
            classes_.commit();
            joined = true;
            break;
          } catch (const CombineFailure &) {
          }
        }
        if (!joined) reps.push_back(n);
      }
    }
  }

  void mergeSynonyms() {
    mergeSynonymsOf(compsByName_, [this](Node *r, Node *n) {
      matchComps(static_cast<Compinfo *>(r->data), static_cast<Compinfo *>(n->data));
    });
    mergeSynonymsOf(enumsByName_, [this](Node *r, Node *n) {
      matchEnums(static_cast<Enuminfo *>(r->data), static_cast<Enuminfo *>(n->data));
    });
    mergeSynonymsOf(typedefsByName_, [this](Node *r, Node *n) {
      matchTypedefs(static_cast<Typeinfo *>(r->data), static_cast<Typeinfo *>(n->data));
    });
    // Same-named static inline functions get compatible types combined.
    std::unordered_map<std::string, Fundec *> inlines;
    for (Fundec *fd : inlineFunctions_) {
      auto [it, first] = inlines.try_emplace(fd->svar->vname, fd);
      if (first) continue;
      try {
        combineTypes(it->second->svar->vtype, fd->svar->vtype);
        classes_.commit();
      } catch (const CombineFailure &) {
        classes_.commit();
      }
    }
  }

  // ---------------------------------------------------------------- pass 2

  // Where uses of a variable go: to the kept copy of a dropped inline
  // function when `inlines` names it, else to the representative.
  Varinfo *redirectVar(Varinfo *v, const std::unordered_map<Varinfo *, Varinfo *> *inlines) {
    if (inlines && !inlines->empty()) {
      auto it = inlines->find(v);
      if (it != inlines->end()) return it->second;
    }
    return repVar(v);
  }

  class Redirect : public CilVisitor {
  public:
    // Follows `inlines` when given; notes in `inlineUses`, when given, every
    // use of an inline function, whose redirection the pass may yet change.
    Redirect(Merger &m, Arena &arena, const std::unordered_map<Varinfo *, Varinfo *> *inlines,
             std::vector<Varinfo *> *inlineUses = nullptr)
        : CilVisitor(arena), m_(m), inlines_(inlines), inlineUses_(inlineUses) {}

    VisitAction<Varinfo *> vvrbl(Varinfo *v) override {
      ++varUses_;
      if (inlineUses_ && v->vinline) inlineUses_->push_back(v);
      Varinfo *r = m_.redirectVar(v, inlines_);
      return r == v ? VisitAction<Varinfo *>::skipChildren() : VisitAction<Varinfo *>::changeTo(r);
    }
    // Types are immutable and every file uses the same few many times: each
    // is visited once and its result reused. Not for types that mention a
    // variable (array lengths), whose redirection may change as inline
    // functions are dropped.
    VisitAction<const Type *> vtype(const Type *t) override {
      if (t == visiting_) {
        visiting_ = nullptr;
        return redirect(t);
      }
      if (isPlain(t)) return VisitAction<const Type *>::doChildren();
      if (const Type **known = types_.find(t)) return VisitAction<const Type *>::changeTo(*known);
      std::size_t usesBefore = varUses_;
      visiting_ = t;
      const Type *r = visitCilType(*this, t);
      if (varUses_ == usesBefore) types_.insert(t, r);
      return VisitAction<const Type *>::changeTo(r);
    }
    VisitAction<const Offset *> voffs(const Offset *o) override { return offset(o); }
    VisitAction<const Offset *> vinitoffs(const Offset *o) override { return offset(o); }

  private:
    VisitAction<const Type *> redirect(const Type *t) {
      const Type *r = m_.redirectType(arena, t);
      if (r == t) return VisitAction<const Type *>::doChildren();
      return VisitAction<const Type *>::changeDoChildrenPost(r, [](const Type *x) { return x; });
    }
    // A type the visit gives back unchanged and at once.
    static bool isPlain(const Type *t) {
      switch (t->kind) {
      case Type::TVoid:
      case Type::TInt:
      case Type::TFloat:
      case Type::TBuiltin_va_list:
        return t->attrs.empty();
      default:
        return false;
      }
    }

    VisitAction<const Offset *> offset(const Offset *o) {
      if (o->kind != Offset::Field) return VisitAction<const Offset *>::doChildren();
      const Fieldinfo *f = redirectField(o->field);
      if (f == o->field) return VisitAction<const Offset *>::doChildren();
      Offset *copy = arena.make<Offset>(*o);
      copy->field = f;
      return VisitAction<const Offset *>::changeDoChildrenPost(copy,
                                                               [](const Offset *x) { return x; });
    }

    const Fieldinfo *redirectField(const Fieldinfo *f) {
      if (!f->fcomp) return f;
      Compinfo *r = m_.repComp(f->fcomp);
      if (r == f->fcomp) return f;
      std::size_t *position = fieldPositions_.find(f);
      if (!position) {
        const auto &mine = f->fcomp->cfields;
        for (std::size_t i = 0; i < mine.size(); ++i)
          fieldPositions_.insert(mine[i], i);
        position = fieldPositions_.find(f);
        if (!position) return f;
      }
      return *position < r->cfields.size() ? r->cfields[*position] : f;
    }

    Merger &m_;
    const std::unordered_map<Varinfo *, Varinfo *> *inlines_;
    std::vector<Varinfo *> *inlineUses_;
    PointerMap<Type, const Type *> types_;
    PointerMap<Fieldinfo, std::size_t> fieldPositions_;
    // The type whose visit vtype itself started: it gets the plain answer.
    const Type *visiting_ = nullptr;
    std::size_t varUses_ = 0;
  };

  const Type *redirectType(Arena &a, const Type *t) {
    switch (t->kind) {
    case Type::TComp: {
      Compinfo *r = repComp(t->compinfo);
      return r == t->compinfo ? t : mkCompType(a, r, t->attrs);
    }
    case Type::TEnum: {
      Enuminfo *r = repEnum(t->enuminfo);
      if (!r) return mkIntType(a, IKind::IInt, addAttributes(t->enuminfo->eattr, t->attrs));
      return r == t->enuminfo ? t : mkEnumType(a, r, t->attrs);
    }
    case Type::TNamed: {
      Typeinfo *r = repTypedef(t->typeinfo);
      return r == t->typeinfo ? t : mkNamedType(a, r, t->attrs);
    }
    default:
      return t;
    }
  }

  void emitType(Global *g) { typeStream_.push_back(g); }
  void emitOther(Global *g) { otherStream_.push_back(g); }

  // The second pass's replacements, as its check for unchanged globals
  // asks about them.
  class Moves : public Redirections {
  public:
    Moves(Merger &m, const std::unordered_map<Varinfo *, Varinfo *> *inlines,
          std::vector<Varinfo *> *inlineUses = nullptr)
        : m_(m), inlines_(inlines), inlineUses_(inlineUses) {}
    bool varMoves(Varinfo *v) override {
      if (inlineUses_ && v->vinline) inlineUses_->push_back(v);
      return m_.redirectVar(v, inlines_) != v;
    }
    // What redirectType would replace, without making the replacement.
    bool typeMoves(const Type *t) override {
      switch (t->kind) {
      case Type::TComp:
        return m_.repComp(t->compinfo) != t->compinfo;
      case Type::TEnum:
        return m_.repEnum(t->enuminfo) != t->enuminfo;
      case Type::TNamed:
        return m_.repTypedef(t->typeinfo) != t->typeinfo;
      default:
        return false;
      }
    }
    bool fieldMoves(const Fieldinfo *f) override {
      return f->fcomp && m_.repComp(f->fcomp) != f->fcomp;
    }

  private:
    Merger &m_;
    const std::unordered_map<Varinfo *, Varinfo *> *inlines_;
    std::vector<Varinfo *> *inlineUses_;
  };

  void pass2(File &file) {
    emittingFile_ = &file;
    Redirect redirect(*this, arena(), &inlineRedirect_);
    Moves moves(*this, &inlineRedirect_);
    UnchangedCheck check(moves);
    fileStart_ = otherStream_.size();
    inlinesDroppedInFile_ = false;
    for (Global *g : file.globals) {
      currentLoc = g->loc;
      try {
        if (check.unchanged(g))
          keepGlobal(g);
        else
          mergeGlobal(redirect, g);
      } catch (const Errormsg::Error &) {
        Errormsg::log("error when merging global " + d_shortglobal(g) + ": Errormsg.Error\n");
        throw;
      }
    }
    if (inlinesDroppedInFile_) retargetFileUses();
  }

  // ---------------------------------------------------------------- pass 2 on several threads

  // The second pass splits in two. Its rewrite of a file's globals reads only
  // the classes, final by then, and the file itself: files are rewritten on
  // several threads at once, each into its own arena. What it keeps and
  // drops, the names it makes and the inline functions it drops follow input
  // order: that part takes the rewritten files one after the other. A use of
  // an inline function dropped by then is redirected when its global is
  // taken, with the redirection the one-thread pass would have made.
  struct Rewritten {
    // Per global: what the rewrite gave, and the inline functions it used.
    std::vector<Global *> results;
    std::vector<std::size_t> resultsEnd;
    std::vector<Varinfo *> inlineUses;
    std::vector<std::size_t> inlineUsesEnd;
    // The global whose rewrite failed, and how.
    std::size_t failedAt = SIZE_MAX;
    bool failedInVisit = false;
    std::exception_ptr failure;
    Location failedLoc;
    bool hadErrors = false;
    Errormsg::Transcript transcript;
  };

  void pass2InParallel() {
    std::vector<Rewritten> rewritten(files_.size());
    inOrder_(
        files_.size(), [&](std::size_t k) { rewrite(*files_[k], rewritten[k]); },
        [&](std::size_t k) {
          take(*files_[k], rewritten[k]);
          rewritten[k] = Rewritten{};
        });
  }

  // Reads the classes, writes the file's own nodes and arena only.
  void rewrite(File &file, Rewritten &out) {
    Errormsg::Recording recording(out.transcript);
    // The thread's own flag is left as it was.
    struct Flag {
      bool saved = std::exchange(Errormsg::hadErrors, false);
      ~Flag() { Errormsg::hadErrors = saved; }
    } flag;
    Redirect redirect(*this, *file.arena, nullptr, &out.inlineUses);
    Moves moves(*this, nullptr, &out.inlineUses);
    UnchangedCheck check(moves);
    out.resultsEnd.reserve(file.globals.size());
    out.inlineUsesEnd.reserve(file.globals.size());
    for (std::size_t i = 0; i < file.globals.size(); ++i) {
      Global *g = file.globals[i];
      currentLoc = g->loc;
      bool visiting = false;
      try {
        if (check.unchanged(g)) {
          visiting = true;
          if (g->kind == Global::GFun) setFormals(*file.arena, g->fundec);
          out.results.push_back(g);
        } else {
          visiting = true;
          for (Global *r : visitCilGlobal(redirect, g))
            out.results.push_back(r);
        }
      } catch (...) {
        out.failedAt = i;
        out.failedInVisit = visiting;
        out.failure = std::current_exception();
        out.failedLoc = currentLoc;
        out.hadErrors = Errormsg::hadErrors;
        return;
      }
      out.resultsEnd.push_back(out.results.size());
      out.inlineUsesEnd.push_back(out.inlineUses.size());
    }
  }

  // What pass2 does after its check and visit, in input order.
  void take(File &file, Rewritten &in) {
    emittingFile_ = &file;
    // The rewrite reports nothing but its failure.
    in.transcript.replay();
    fileStart_ = otherStream_.size();
    inlinesDroppedInFile_ = false;
    std::unordered_map<Varinfo *, Varinfo *> dropped;
    Redirect redirect(*this, arena(), &dropped);
    std::size_t resultsFrom = 0, usesFrom = 0;
    for (std::size_t i = 0; i < file.globals.size(); ++i) {
      Global *g = file.globals[i];
      currentLoc = g->loc;
      try {
        if (i == in.failedAt) {
          if (in.failedInVisit) renameStatics(g);
          Errormsg::hadErrors = Errormsg::hadErrors || in.hadErrors;
          currentLoc = in.failedLoc;
          std::rethrow_exception(in.failure);
        }
        renameStatics(g);
        std::vector<std::string> formalNames = formalNamesOf(g);
        // The inline functions this global uses that are dropped by now.
        dropped.clear();
        for (std::size_t u = usesFrom; u < in.inlineUsesEnd[i]; ++u) {
          auto it = inlineRedirect_.find(in.inlineUses[u]);
          if (it != inlineRedirect_.end()) dropped.insert(*it);
        }
        for (std::size_t r = resultsFrom; r < in.resultsEnd[i]; ++r) {
          if (dropped.empty()) {
            emit(in.results[r], formalNames);
            continue;
          }
          for (Global *moved : visitCilGlobal(redirect, in.results[r]))
            emit(moved, formalNames);
        }
        resultsFrom = in.resultsEnd[i];
        usesFrom = in.inlineUsesEnd[i];
      } catch (const Errormsg::Error &) {
        Errormsg::log("error when merging global " + d_shortglobal(g) + ": Errormsg.Error\n");
        throw;
      }
    }
    if (inlinesDroppedInFile_) retargetFileUses();
  }

  void renameStatics(Global *g) {
    if ((g->kind == Global::GVarDecl || g->kind == Global::GVar) &&
        g->varinfo->vstorage == Storage::Static)
      renameStatic(g->varinfo);
    if (g->kind == Global::GFun && g->fundec->svar->vstorage == Storage::Static &&
        !g->fundec->svar->vinline)
      renameStatic(g->fundec->svar);
  }

  static std::vector<std::string> formalNamesOf(const Global *g) {
    std::vector<std::string> formalNames;
    if (g->kind == Global::GFun)
      for (Varinfo *f : g->fundec->sformals)
        formalNames.push_back(f->vname);
    return formalNames;
  }

  void mergeGlobal(Redirect &redirect, Global *g) {
    renameStatics(g);
    std::vector<std::string> formalNames = formalNamesOf(g);
    for (Global *r : visitCilGlobal(redirect, g))
      emit(r, formalNames);
  }

  // What mergeGlobal does to a global that its visit would leave as it is.
  void keepGlobal(Global *g) {
    renameStatics(g);
    std::vector<std::string> formalNames = formalNamesOf(g);
    if (g->kind == Global::GFun) setFormals(arena(), g->fundec);
    emit(g, formalNames);
  }

  void emit(Global *g, const std::vector<std::string> &formalNames) {
    switch (g->kind) {
    case Global::GVarDecl: {
      Varinfo *rep = repVar(g->varinfo);
      if (rep != g->varinfo || inlineRedirect_.count(rep) || !declared_.insert(rep->vname).second)
        return;
      emitOther(g);
      return;
    }
    case Global::GVar:
      emitVarDefinition(g);
      return;
    case Global::GFun:
      emitFunction(g, formalNames);
      return;
    case Global::GCompTag: {
      Compinfo *ci = g->compinfo;
      if (repComp(ci) != ci) return;
      ci->cname = tagNames_.fresh(ci->cname);
      emittedTags_.insert(ci->cname);
      emitType(g);
      return;
    }
    case Global::GEnumTag: {
      Enuminfo *ei = g->enuminfo;
      if (repEnum(ei) != ei) return;
      ei->ename = enumNames_.fresh(ei->ename);
      for (EnumItem &item : ei->eitems)
        item.name = freshOrdinary(item.name);
      emitType(g);
      return;
    }
    case Global::GType: {
      Typeinfo *ti = g->typeinfo;
      if (repTypedef(ti) != ti) return;
      ti->tname = freshTypedefName(ti->tname);
      emitType(g);
      return;
    }
    case Global::GCompTagDecl: {
      Compinfo *ci = repComp(g->compinfo);
      if (!emittedTags_.insert(ci->cname).second) return;
      if (ci != g->compinfo) {
        Global *copy = arena().make<Global>(*g);
        copy->compinfo = ci;
        g = copy;
      }
      emitType(g);
      return;
    }
    case Global::GEnumTagDecl:
      emitType(g);
      return;
    case Global::GPragma:
      if (g->pragma.name == "pack")
        emitType(g);
      else
        emitOther(g);
      return;
    default:
      emitOther(g);
      return;
    }
  }

  void emitVarDefinition(Global *g) {
    Varinfo *rep = repVar(g->varinfo);
    if (rep != g->varinfo) {
      Global *copy = arena().make<Global>(*g);
      copy->varinfo = rep;
      g = copy;
    }
    declared_.insert(rep->vname);
    auto [it, first] = definitions_.try_emplace(rep->vname, g);
    if (first || (!it->second->init && g->init)) definedInFile_[rep->vname] = emittingFile_;
    if (!first) {
      // A tentative definition next to another definition of the same
      // variable is only a declaration: drop it, or keep the initialised
      // one, without a warning.
      if (second_ == SecondDefinitions::Refuse && g->init && it->second->init)
        refuseSecondDefinition(
            "variable", rep,
            FirstDefinition{0, it->second->loc, it->second, definedInFile_[rep->vname]});
      if (!g->init || looseInitEqual(it->second->init, g->init)) return;
      if (it->second->init)
        warn("global var " + rep->vname + " at " + d_loc(g->loc) +
             " has different initializer than " + d_loc(it->second->loc));
      it->second = g;
    }
    emitOther(g);
  }

  void emitFunction(Global *g, const std::vector<std::string> &formalNames) {
    Fundec *fd = g->fundec;
    Varinfo *rep = repVar(fd->svar);
    const bool inlineOnly = inlineOnlyBodies_.contains(fd);
    fd->svar = rep;
    // Type combination may have put other files' parameter names in the
    // type: this definition keeps its own.
    restoreFormalNames(fd, formalNames);
    declared_.insert(rep->vname);
    if (rep->vinline) {
      // An external inline function keeps its own name: only its copies
      // are interchangeable with it.
      // Inline definitions of one external name are one function (C asks
      // that they mean the same): the first is kept.
      std::string key = rep->vstorage != Storage::Static ? rep->vname + "\n" : inlineKey(fd);
      auto [it, first] = inlineBodies_.try_emplace(key, rep);
      if (!first) {
        if (it->second != rep) {
          inlineRedirect_[rep] = it->second;
          inlinesDroppedInFile_ = true;
        }
        return;
      }
      if (rep->vstorage == Storage::Static) renameStatic(rep);
      emitOther(g);
      return;
    }
    if (rep->vstorage == Storage::Static) {
      emitOther(g);
      return;
    }
    long long sum = functionChecksum(fd);
    auto [it, first] = functionSums_.try_emplace(
        rep->vname, FirstDefinition{sum, g->loc, g, emittingFile_, inlineOnly});
    if (!first) {
      const FirstDefinition &kept = it->second;
      // Beside an inline definition, the other is the same function.
      if (inlineOnly || kept.inlineOnly) return;
      if (second_ == SecondDefinitions::Refuse) refuseSecondDefinition("function", rep, kept);
      // Equal checksums do not make equal functions (`x + 1`, `x + 2`):
      // only an identical copy goes.
      if (kept.sum == sum && inlineKey(kept.global->fundec) == inlineKey(fd)) return;
      warn("def'n of func " + rep->vname + " at " + d_loc(g->loc) + " (sum " + std::to_string(sum) +
           ") conflicts with the one at " + d_loc(kept.loc) + " (sum " + std::to_string(kept.sum) +
           "); keeping both");
    }
    emitOther(g);
  }

  struct FirstDefinition {
    long long sum;
    Location loc;
    Global *global;
    const File *file;
    bool inlineOnly = false;
  };

  // An external function or variable a file defines (a tentative definition
  // too: GCC makes it a definition the linker sees): under Refuse, a later
  // file's definition of one C name with another type is another program's
  // rather than an incompatible declaration. Inline functions are left out:
  // a header's inline definition is in every file that includes it.
  static bool definesExternally(const Global &g) {
    const Varinfo *v = g.kind == Global::GFun   ? g.fundec->svar
                       : g.kind == Global::GVar ? g.varinfo
                                                : nullptr;
    return v && v->vstorage != Storage::Static && !v->vinline;
  }

  void noteExternalDefinition(const Global &g, const File &file) {
    if (!definesExternally(g)) return;
    const Varinfo *v = g.kind == Global::GFun ? g.fundec->svar : g.varinfo;
    externalDefinitions_.try_emplace(
        v->vname, ExternalDefinition{file.fileName, g.loc, g.kind == Global::GFun});
  }

  // Called when `vi` (the index-th global of `file`) cannot be combined with
  // an earlier declaration and an earlier file defines it: an error naming
  // both definitions when this file defines it too, or the definition and
  // this declaration. Otherwise returns, for the usual message.
  // The definition the linker sees of `name` in `file`, from its index-th
  // global on (a file declares before it defines), or null.
  static const Global *externalDefinitionIn(const File &file, int index, const std::string &name) {
    for (std::size_t i = static_cast<std::size_t>(index) - 1; i < file.globals.size(); ++i) {
      const Global &g = *file.globals[i];
      if (definesExternally(g) &&
          (g.kind == Global::GFun ? g.fundec->svar : g.varinfo)->vname == name)
        return &g;
    }
    return nullptr;
  }

  // Whether two types that do not combine differ only in what their
  // pointers point to: structs or unions of one tag, completed differently.
  bool alikeBehindPointers(const Type *a, const Type *b, bool behindPointer = false) {
    a = unrollType(a);
    b = unrollType(b);
    if (a->kind != b->kind) return false;
    switch (a->kind) {
    case Type::TVoid:
    case Type::TBuiltin_va_list:
      return true;
    case Type::TInt:
      return a->ikind == b->ikind;
    case Type::TFloat:
      return a->fkind == b->fkind;
    case Type::TEnum:
      return true;
    case Type::TComp: {
      const Compinfo *x = a->compinfo, *y = b->compinfo;
      if (repComp(a->compinfo) == repComp(b->compinfo)) return true;
      // Tags the front end made up are numbered per file.
      const bool anonymous = x->cname.starts_with("__anon") && y->cname.starts_with("__anon");
      if (x->cstruct != y->cstruct || (x->cname != y->cname && !anonymous)) return false;
      if (behindPointer && !anonymous) return true;
      // Held by value: alike field by field (a table of functions taking
      // such pointers).
      if (x->cfields.size() != y->cfields.size()) return false;
      for (std::size_t i = 0; i < x->cfields.size(); ++i)
        if (x->cfields[i]->fbitfield != y->cfields[i]->fbitfield ||
            !alikeBehindPointers(x->cfields[i]->ftype, y->cfields[i]->ftype))
          return false;
      return true;
    }
    case Type::TPtr:
      return alikeBehindPointers(a->base, b->base, true);
    case Type::TArray:
      if (a->length && b->length) {
        auto x = isInteger(constFold(arena(), true, a->length));
        auto y = isInteger(constFold(arena(), true, b->length));
        if (!x || !y || *x != *y) return false;
      }
      return alikeBehindPointers(a->base, b->base, behindPointer);
    case Type::TFun: {
      if (a->isVarArg != b->isVarArg || !alikeBehindPointers(a->base, b->base)) return false;
      if (!a->params || !b->params) return true;
      if (a->params->size() != b->params->size()) return false;
      for (std::size_t i = 0; i < a->params->size(); ++i)
        if (!alikeBehindPointers((*a->params)[i].type, (*b->params)[i].type)) return false;
      return true;
    }
    case Type::TNamed:
      return false;
    }
    return false;
  }

  void refuseDefinitionOfOtherType(const Varinfo *vi, const File &file, int index) {
    auto before = externalDefinitions_.find(vi->vname);
    if (before == externalDefinitions_.end()) return;
    if (const Global *g = externalDefinitionIn(file, index, vi->vname)) {
      currentLoc = g->loc;
      refuseSecondDefinition(g->kind == Global::GFun ? "function" : "variable", vi,
                             before->second.fileName, before->second.loc, file.fileName);
    }
    error("the " + std::string(before->second.function ? "function " : "variable ") + vi->vname +
          " is defined in " + before->second.fileName + " (" + d_loc(before->second.loc) +
          ") and declared with another type in " + file.fileName + " (" + d_loc(vi->vdecl) +
          "): these files may belong to different programs. Name the files or objects of one "
          "program after --compdb.");
  }

  [[noreturn]] void refuseSecondDefinition(const char *what, const Varinfo *v,
                                           const FirstDefinition &kept) {
    refuseSecondDefinition(what, v, kept.file ? kept.file->fileName : d_loc(kept.loc), kept.loc,
                           emittingFile_ ? emittingFile_->fileName : d_loc(currentLoc));
  }
  [[noreturn]] void refuseSecondDefinition(const char *what, const Varinfo *v,
                                           const std::string &before, const Location &beforeLoc,
                                           const std::string &now) {
    error("the " + std::string(what) + " " + v->vname + " is defined in " + before + " (" +
          d_loc(beforeLoc) + ") and again in " + now +
          ": the linker takes one definition per program, so these files may belong to "
          "different programs. Name the files or objects of one program after --compdb.");
  }

  void restoreFormalNames(Fundec *fd, const std::vector<std::string> &names) {
    for (std::size_t i = 0; i < fd->sformals.size() && i < names.size(); ++i)
      fd->sformals[i]->vname = names[i];
    const Type *t = fd->svar->vtype;
    if (t->kind != Type::TFun || !t->params || t->params->size() != fd->sformals.size()) return;
    bool same = true;
    for (std::size_t i = 0; i < fd->sformals.size(); ++i)
      same = same && (*t->params)[i].name == fd->sformals[i]->vname;
    if (same) return;
    std::vector<Param> params = *t->params;
    for (std::size_t i = 0; i < params.size(); ++i)
      params[i].name = fd->sformals[i]->vname;
    fd->svar->vtype = mkFunType(arena(), t->base, std::move(params), t->isVarArg, t->attrs);
  }

  // The definition printed without directives, with its own names replaced
  // by canonical ones: equal keys mean interchangeable definitions.
  std::string inlineKey(Fundec *fd) {
    std::vector<std::pair<Varinfo *, std::string>> saved;
    saved.emplace_back(fd->svar, fd->svar->vname);
    fd->svar->vname = "@@alphaname@@";
    int n = 0;
    for (auto *list : {&fd->sformals, &fd->slocals})
      for (Varinfo *v : *list) {
        saved.emplace_back(v, v->vname);
        v->vname = "___alpha" + std::to_string(++n);
      }
    LineDirectiveStyle style = printerSettings.lineDirectives;
    printerSettings.lineDirectives = LineDirectiveStyle::None;
    Global probe;
    probe.kind = Global::GFun;
    probe.fundec = fd;
    probe.loc = locUnknown;
    std::string text = d_global(&probe);
    printerSettings.lineDirectives = style;
    for (auto &[v, name] : saved)
      v->vname = name;
    return text;
  }

  // Uses of dropped inline functions in this file's globals emitted before
  // the drop point at the kept copies; their forward declarations go.
  void retargetFileUses() {
    class Retarget : public CilVisitor {
    public:
      Retarget(Arena &a, const std::unordered_map<Varinfo *, Varinfo *> &to)
          : CilVisitor(a), to_(to) {}
      VisitAction<Varinfo *> vvrbl(Varinfo *v) override {
        auto it = to_.find(v);
        return it != to_.end() ? VisitAction<Varinfo *>::changeTo(it->second)
                               : VisitAction<Varinfo *>::skipChildren();
      }

    private:
      const std::unordered_map<Varinfo *, Varinfo *> &to_;
    } retarget(arena(), inlineRedirect_);
    std::size_t kept = fileStart_;
    for (std::size_t i = fileStart_; i < otherStream_.size(); ++i) {
      Global *g = otherStream_[i];
      if (g->kind == Global::GVarDecl && inlineRedirect_.count(g->varinfo)) continue;
      if (g->kind == Global::GFun || g->kind == Global::GVar) visitCilGlobal(retarget, g);
      otherStream_[kept++] = g;
    }
    otherStream_.resize(kept);
  }

  void renameStatic(Varinfo *vi) {
    if (renamedStatics_.insert(vi).second) vi->vname = freshOrdinary(vi->vname);
  }

  // A fresh name among variables, functions and enum items.
  std::string freshOrdinary(const std::string &name) {
    std::string fresh = varNames_.fresh(name);
    ordinary_.insert(fresh);
    return fresh;
  }

  // Typedef names share C's ordinary name space with variables: a typedef
  // never takes a name a variable, function or enum item has.
  std::string freshTypedefName(const std::string &name) {
    std::string fresh = typedefNames_.fresh(name);
    while (ordinary_.count(fresh))
      fresh = typedefNames_.fresh(fresh);
    ordinary_.insert(fresh);
    varNames_.registerName(fresh);
    return fresh;
  }

  // ---------------------------------------------------------------- locals

  // Locals and formals never share a name with a global or with each other.
  void renameLocals() {
    RenameTable names;
    std::unordered_map<std::string, Varinfo *> globals;
    auto note = [&](Varinfo *v) {
      auto [it, first] = globals.try_emplace(v->vname, v);
      if (!first && it->second != v)
        warn("The name " + v->vname + " is used for two distinct globals");
      names.registerName(v->vname);
    };
    for (Global *g : result_->globals) {
      if (g->kind == Global::GVar || g->kind == Global::GVarDecl)
        note(g->varinfo);
      else if (g->kind == Global::GFun)
        note(g->fundec->svar);
    }
    for (Global *g : result_->globals) {
      if (g->kind != Global::GFun) continue;
      Fundec *fd = g->fundec;
      names.beginUndo();
      for (auto *list : {&fd->sformals, &fd->slocals})
        for (Varinfo *v : *list)
          v->vname = names.fresh(v->vname);
      names.undo();
      restoreFormalNames(fd, [&] {
        std::vector<std::string> n;
        for (Varinfo *v : fd->sformals)
          n.push_back(v->vname);
        return n;
      }());
    }
  }

  std::vector<std::unique_ptr<File>> files_;
  std::unique_ptr<File> result_;
  InOrder inOrder_;
  std::deque<Node> nodes_;
  Classes classes_;

  PointerMap<Varinfo, Node *> varNodes_;
  // Global classes by C name and link name.
  std::unordered_map<std::string, Node *> externals_;
  // The link name of the first external global of each C name.
  std::unordered_map<std::string, std::string> linkOfCName_;
  PointerMap<Compinfo, Node *> compNodes_;
  PointerMap<Enuminfo, Node *> enumNodes_;
  PointerMap<Typeinfo, Node *> typedefNodes_;
  std::unordered_map<std::string, std::vector<Node *>> compsByName_, enumsByName_, typedefsByName_;
  std::vector<Fundec *> inlineFunctions_;

  RenameTable varNames_, tagNames_, enumNames_, typedefNames_;
  std::unordered_set<Varinfo *> renamedStatics_;
  std::unordered_set<std::string> declared_, emittedTags_;
  std::unordered_map<std::string, Global *> definitions_;
  std::unordered_map<std::string, FirstDefinition> functionSums_;
  // Under Refuse: the first external definition of each C name, by file.
  struct ExternalDefinition {
    std::string fileName;
    Location loc;
    bool function;
  };
  std::unordered_map<std::string, ExternalDefinition> externalDefinitions_;
  // Inline definitions of functions with external linkage, as their files
  // had them.
  std::unordered_set<const Fundec *> inlineOnlyBodies_;
  // The input file of each variable's kept definition.
  std::unordered_map<std::string, const File *> definedInFile_;
  // The input file whose globals are being emitted.
  const File *emittingFile_ = nullptr;
  SecondDefinitions second_;
  std::unordered_map<std::string, Varinfo *> inlineBodies_;
  std::unordered_map<Varinfo *, Varinfo *> inlineRedirect_;
  // Names of file-scope ordinary identifiers (variables, functions, enum
  // items, typedefs) as they will be printed.
  std::unordered_set<std::string> ordinary_;

  std::vector<Global *> typeStream_, otherStream_;
  // Where the current file's globals start in otherStream_, and whether one
  // of its inline functions was dropped for an earlier copy.
  std::size_t fileStart_ = 0;
  bool inlinesDroppedInFile_ = false;
};

} // namespace

struct Merge::Impl {
  Impl(std::string newName, InOrder inOrder, SecondDefinitions second)
      : merger(std::move(newName), std::move(inOrder), second) {}
  Merger merger;
};

Merge::Merge(std::string newName, InOrder inOrder, SecondDefinitions second)
    : impl_(std::make_unique<Impl>(std::move(newName), std::move(inOrder), second)) {}

Merge::~Merge() = default;

void Merge::add(std::unique_ptr<cil::File> file) {
  impl_->merger.add(std::move(file));
}

std::unique_ptr<cil::File> Merge::finish() {
  return impl_->merger.finish();
}

std::unique_ptr<cil::File> merge(std::vector<std::unique_ptr<cil::File>> &files,
                                 const std::string &newName) {
  Merge merging(newName);
  for (auto &f : files)
    merging.add(std::move(f));
  return merging.finish();
}

} // namespace Mergecil
