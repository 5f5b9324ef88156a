// Initialisers: the document form and the file printer's dumper.

#include "cil/cil.h"
#include "cil/vectors.h"
#include "printer/printer_internal.h"

namespace cil::cprint {

using namespace pretty;

namespace {

constexpr std::string_view kMissingFieldName = "___missing_field_name";

[[noreturn]] void malformed() {
  cil::bug("Trying to print malformed initializer");
}

std::optional<long long> constIndex(const Exp *e) {
  if (e->kind == Exp::Const && e->constant.kind == Constant::CInt64) return e->constant.intValue;
  return std::nullopt;
}

// The designator an entry needs. CIL writes entries in order without
// designators; a union entry always gets its member's name (so any member,
// not only the first, is initialised right), and an entry that is not the
// next one in order gets its own designator so that the C means the model.
class Designators {
public:
  explicit Designators(const Type *compoundType) {
    const Type *t = unrollType(compoundType);
    if (t->kind == Type::TComp) comp_ = t->compinfo;
  }

  Doc next(const Offset *off) {
    if (off->kind == Offset::NoOffset || off->next->kind != Offset::NoOffset) malformed();
    bool msvc = printerSettings.msvcMode;
    if (off->kind == Offset::Field) {
      const Fieldinfo *f = off->field;
      if (comp_ && !comp_->cstruct) return msvc ? Doc() : text("." + f->fname + " = ");
      // Fields without a name take no initialiser in C.
      while (comp_ && nextField_ < comp_->cfields.size() &&
             comp_->cfields[nextField_]->fname == kMissingFieldName)
        ++nextField_;
      bool inOrder = comp_ && nextField_ < comp_->cfields.size() && comp_->cfields[nextField_] == f;
      if (comp_) {
        std::size_t i = nextField_;
        while (i < comp_->cfields.size() && comp_->cfields[i] != f)
          ++i;
        nextField_ = i + 1;
      }
      return inOrder ? Doc() : text("." + f->fname + " = ");
    }
    std::optional<long long> i = constIndex(off->index);
    bool inOrder = i && *i == nextIndex_;
    nextIndex_ = i ? *i + 1 : nextIndex_ + 1;
    return inOrder ? Doc() : "[" + pExp(off->index) + "] = ";
  }

private:
  const Compinfo *comp_ = nullptr;
  std::size_t nextField_ = 0;
  long long nextIndex_ = 0;
};

} // namespace

Doc pInit(const Init *i) {
  if (i->kind == Init::SingleInit) return pExp(i->exp);
  Designators designators(i->type);
  Doc items;
  bool first = true;
  for (const InitEntry &entry : i->entries) {
    if (!first) items += text(",") + brk();
    first = false;
    items += designators.next(entry.offset) + pInit(entry.init);
  }
  return "{" + align() + items + unalign() + "}";
}

void dumpInit(Output &out, DocArena &arena, int ind, const Init *i) {
  // Every piece is rendered as soon as it is built, so one arena serves all.
  if (i->kind == Init::SingleInit) {
    arena.reset();
    DocScope scope(arena);
    render(out, indent(ind, pExp(i->exp)));
    return;
  }
  const Type *t = unrollType(i->type);
  if (t->kind == Type::TComp || isVectorType(t)) {
    arena.reset();
    DocScope scope(arena);
    render(out, text(std::string(ind, ' ')) + pInit(i));
    return;
  }
  if (t->kind != Type::TArray) malformed();
  const Type *elem = unrollType(t->base);
  std::size_t perLine = elem->kind == Type::TComp || elem->kind == Type::TArray ? 1 : 4;
  Designators designators(i->type);
  out.write("{ ");
  std::size_t n = 0;
  for (const InitEntry &entry : i->entries) {
    if (n > 0) {
      out.write(", ");
      if (n % perLine == 0) {
        out.write("\n");
        out.write(std::string(ind, ' '));
      }
    }
    ++n;
    {
      arena.reset();
      DocScope scope(arena);
      Doc designator = designators.next(entry.offset);
      if (!designator.isNil()) out.write(sprint(designator));
    }
    dumpInit(out, arena, ind + 2, entry.init);
  }
  out.write("}");
}

} // namespace cil::cprint
