/*
 * Prints the detail model as Prolog facts, in one pass over its tables. Clauses are gathered in a
 * buffer that goes to the output when it grows large, and once more at the end. The statement tree
 * is not in the model: it is walked from the entry of each function in the Module, and the places
 * in the model are joined to it by statement id. Side tables such as field owners are shared by
 * consecutive records and read with a running index, so the records must be printed in the order
 * in which they were stored.
 */
#include "facts/detail_writer.h"

#include "facts/detail_columns.h"
#include "facts/detail_relations.h"
#include "facts/detail_terms.h"
#include "facts/escape.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace Detail {

namespace {

// Makes one visitor out of several lambdas, one per alternative of a variant. A lambda that names
// the alternative's type wins over one taking `const auto &`.
template <class... Cases> struct Overloaded : Cases... { using Cases::operator()...; };
template <class... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

// A statement id with one of its places. The id leads the ordering, so after sorting, the places
// of one statement lie side by side and can be found by binary search.
struct Sited {
  int stmt;
  std::string_view file;
  int line;
  int byte;
  friend bool operator<(const Sited &a, const Sited &b) {
    return std::tie(a.stmt, a.file, a.line, a.byte) < std::tie(b.stmt, b.file, b.line, b.byte);
  }
  friend bool operator==(const Sited &, const Sited &) = default;
  Place place() const { return {file, line, byte}; }
};

std::string_view storageWord(Storage s) {
  switch (s) {
  case Storage::Static:
    return "static";
  case Storage::Extern:
    return "extern";
  default:
    return "none";
  }
}

// Holds references to the module and the model, which must outlive it. A clause is written as
// begin, arguments parted by comma, then end.
class Writer {
public:
  Writer(std::FILE *out, const Ast::Module &module, const Model &model)
      : out_(out), module_(module), model_(model) {}

  void run() {
    // The header comes first because Prolog must read the discontiguous directive before the
    // clauses it covers.
    buf_ += header();
    machineFact();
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
  // ------------------------------------------------------------ output

  void flush(bool all = false) {
    // Below 262144 bytes the text stays in the buffer unless `all` is set. Since end() is what
    // calls this during the run, the buffer is cut between clauses.
    if (!all && buf_.size() < (1 << 18)) return;
    std::fwrite(buf_.data(), 1, buf_.size(), out_);
    buf_.clear();
  }
  void begin(std::string_view relation) {
    buf_ += relation;
    buf_ += '(';
  }
  void comma() { buf_ += ", "; }
  // machine(Name, PointerBytes, LongBytes): one clause, first.
  void machineFact() {
    buf_ += "machine(";
    // The name goes out without quotes, so it must already be a valid atom, as i386 is.
    buf_ += model_.machine.name;
    buf_ += ", ";
    number(model_.machine.pointerBytes);
    buf_ += ", ";
    number(model_.machine.longBytes);
    end();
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
  template <class T> void numberOrNone(const std::optional<T> &n) {
    if (n)
      number(*n);
    else
      buf_ += "none";
  }
  void term(TermId t) { buf_ += model_.term(t); }
  // An unknown place writes no fact at all. A known place whose column cannot be found still gets
  // one, with column 0.
  void loc(char prefix, int n, const Place &p) {
    if (!p.known()) return;
    begin("loc");
    id(prefix, n);
    comma();
    Ast::appendAtom(buf_, p.file);
    comma();
    number(p.line);
    comma();
    number(columns_.column(p));
    end();
  }

  // ------------------------------------------------------------ functions and variables

  void origin(char prefix, int n, Storage storage, std::string_view definedIn,
              std::string_view linkName) {
    // The storage fact is written even when it is `none`; the two below appear when their text is
    // not empty.
    begin("storage");
    id(prefix, n);
    comma();
    buf_ += storageWord(storage);
    end();
    if (!definedIn.empty()) {
      begin("defined_in");
      id(prefix, n);
      comma();
      Ast::appendAtom(buf_, definedIn);
      end();
    }
    if (!linkName.empty()) {
      begin("link_name");
      id(prefix, n);
      comma();
      Ast::appendAtom(buf_, linkName);
      end();
    }
  }

  void functions() {
    for (const FunFacts &f : model_.funs) {
      const int n = f.fun->id;
      // The place given is that of the name, not of the return type or `static` before it. When
      // the name is not found, it is where the definition starts.
      loc('f', n, columns_.nameOfDefinition(f.definition, f.name));
      begin("func_type");
      id('f', n);
      comma();
      term(f.type);
      end();
      origin('f', n, f.storage, f.definedIn, f.linkName);
    }
  }

  void variables() {
    for (const VarFacts &v : model_.vars) {
      const int n = v.var->id;
      loc('v', n, v.declaration);
      begin("var_type");
      id('v', n);
      comma();
      term(v.type);
      end();
      if (v.global) origin('v', n, v.storage, v.definedIn, v.linkName);
    }
  }

  // ------------------------------------------------------------ statements

  // Each function's statements from its entry down: the function, the
  // parent and the places of each. A statement without a place of its own
  // (a block, an empty branch) takes its parent's.
  void statements() {
    std::vector<Sited> places;
    places.reserve(model_.stmtPlaces.size());
    // One statement may have several places, and the same place may have been recorded twice.
    // Sorting brings equal entries together, which std::unique needs to drop the repeats.
    for (const StmtPlace &p : model_.stmtPlaces)
      if (p.place.known()) places.push_back({p.stmt->id, p.place.file, p.place.line, p.place.byte});
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    // front() and back() below need at least one statement.
    if (module_.stmts.empty()) return;

    const int first = module_.stmts.oldestFirst().front().id;
    const int last = module_.stmts.oldestFirst().back().id;
    // The vectors below are indexed by id minus `first`, so the walk relies on ids lying between
    // the oldest and the newest: with ids 10 to 14 there are 5 slots, and statement 12 uses slot
    // 2.
    const std::size_t count = static_cast<std::size_t>(last - first + 1);
    // Holding the function's id instead of a flag saves clearing the vector for the next function,
    // and lets a statement reached from two functions be listed under both.
    std::vector<int> seenBy(count, -1);     // the last function that reached it
    std::vector<bool> placed(count, false); // loc facts written

    auto placesOf = [&](int stmt) {
      // The comparison looks at the id alone, so the other members of the probe do not matter. An
      // empty range means the statement has no place.
      return std::equal_range(places.begin(), places.end(), Sited{stmt, {}, 0, 0},
                              [](const Sited &a, const Sited &b) { return a.stmt < b.stmt; });
    };
    struct Pending {
      const Ast::Stmt *stmt;
      Sited from; // the place to take when it has none
    };
    std::vector<Pending> pending;

    for (const FunFacts &f : model_.funs) {
      if (!f.fun->entry) continue;
      const int fun = f.fun->id;
      // The definition serves as the place of last resort: an entry block without a place takes it
      // and hands it down.
      pending.push_back(
          {f.fun->entry, {0, f.definition.file, f.definition.line, f.definition.byte}});
      while (!pending.empty()) {
        const auto [s, from] = pending.back();
        pending.pop_back();
        const std::size_t slot = static_cast<std::size_t>(s->id - first);
        // Jumps can form cycles and lead to statements already met; without this test the walk
        // would not end.
        if (seenBy[slot] == fun) continue;
        seenBy[slot] = fun;
        begin("stmt_func");
        id('s', s->id);
        comma();
        id('f', fun);
        end();
        auto [lo, hi] = placesOf(s->id);
        // With several places, the smallest by file, line and byte is the one that children
        // without a place inherit.
        Sited own = lo != hi ? *lo : from;
        // A statement reached again from another function gets a further stmt_func, but its loc
        // facts are not repeated.
        if (!placed[slot]) {
          placed[slot] = true;
          if (lo == hi) loc('s', s->id, own.place());
          for (auto p = lo; p != hi; ++p)
            loc('s', s->id, p->place());
        }
        // The parent fact is written before the child is tested for an earlier visit, so a
        // statement first reached by a jump still gets its parent. The child must not be null:
        // both branches of an `if` need a statement, even an empty one.
        auto child = [&](const Ast::Stmt *c) {
          begin("stmt_parent");
          id('s', c->id);
          comma();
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
                                // The target is queued without a parent fact. If it has no place
                                // and is reached this way first, it takes that of the jump.
                                pending.push_back({g.target, own});
                              },
                              [](const auto &) {}},
                   s->kind);
      }
    }
    // Statements of bodies that were given up belong to no function.
    for (const Sited &p : places) {
      const std::size_t slot = static_cast<std::size_t>(p.stmt - first);
      // An id below `first` makes the difference negative, which turns into a huge unsigned
      // number; the one comparison with `count` thus rejects ids on both sides.
      if (slot < count && !placed[slot]) loc('s', p.stmt, p.place());
    }
  }

  // ------------------------------------------------------------ expressions

  void expressions() {
    std::uint32_t owner = 0;
    for (const ExprFacts &e : model_.exprs) {
      begin("expr_type");
      id('e', e.expr);
      comma();
      term(e.type);
      end();
      // `owner` is not reset between records. With ownersEnd at 2, 2 and 5, the first record gets
      // owners 0 and 1, the second none and the third 2 to 4.
      for (; owner < e.ownersEnd; ++owner) {
        const FieldOwner &o = model_.fieldOwners[owner];
        begin("field_owner");
        id('e', e.expr);
        comma();
        number(o.position);
        comma();
        Ast::appendAtom(buf_, o.field);
        comma();
        term(o.comp);
        end();
      }
      // The index is stored plus one so that 0 can mean no constant: 3 stands for constants[2].
      if (e.constant) constant(e.expr, model_.constants[e.constant - 1]);
    }
  }

  // The cases leave their clause open, and the end() after the visit closes it, as in
  // int_exact(e7, 4294967295, int(uint)).
  void constant(int n, const ConstantFacts &c) {
    std::visit(Overloaded{[&](const IntExact &i) {
                            begin("int_exact");
                            id('e', n);
                            comma();
                            term(i.value);
                            buf_ += ", int(";
                            buf_ += i.kind;
                            buf_ += ')';
                          },
                          [&](const CharConst &ch) {
                            begin("char_const");
                            id('e', n);
                            comma();
                            number(ch.code);
                          },
                          [&](const FloatExact &f) {
                            begin("float_exact");
                            id('e', n);
                            comma();
                            appendExactFloat(buf_, f.value);
                          }},
               c);
    end();
  }

  // ------------------------------------------------------------ declarations

  void declarations() {
    // Both indexes run on across all declarations, since structs share one table of fields and
    // enums one of items. Skipping a declaration here would hand its entries to the next one.
    std::uint32_t field = 0, item = 0;
    for (const DeclFacts &d : model_.decls)
      std::visit(Overloaded{[&](const TypedefFacts &t) {
                              begin("typedef");
                              Ast::appendAtom(buf_, t.name);
                              comma();
                              term(t.type);
                              end();
                            },
                            [&](const CompFacts &c) {
                              // An incomplete type has no size, and its `align` then means
                              // nothing, so the fact is left out.
                              if (c.bytes) {
                                begin("comp");
                                term(c.comp);
                                comma();
                                number(*c.bytes);
                                comma();
                                number(c.align);
                                end();
                              }
                              // `index` starts at 1 again for each struct, while `field` goes on
                              // from where the previous one stopped.
                              for (int index = 1; field < c.fieldsEnd; ++field, ++index) {
                                const CompField &f = model_.fields[field];
                                begin("comp_field");
                                term(c.comp);
                                comma();
                                number(index);
                                comma();
                                Ast::appendAtom(buf_, f.name);
                                comma();
                                term(f.type);
                                comma();
                                numberOrNone(f.offsetBits);
                                comma();
                                numberOrNone(f.bitWidth);
                                end();
                              }
                            },
                            [&](const EnumFacts &e) {
                              for (; item < e.itemsEnd; ++item) {
                                const EnumItem &i = model_.enumItems[item];
                                // The first argument is itself a term, so its inner bracket is
                                // closed by hand before the name.
                                buf_ += "enum_item(enum(";
                                Ast::appendAtom(buf_, e.name);
                                buf_ += "), ";
                                Ast::appendAtom(buf_, i.name);
                                comma();
                                numberOrNone(i.value);
                                end();
                              }
                            }},
                 d);
  }

  // ------------------------------------------------------------ values and gaps

  void values() {
    for (const InitFacts &i : model_.inits) {
      begin("init");
      id('v', i.var);
      // The path is stored as the elements of a list without the brackets; an empty text therefore
      // gives [], the global itself.
      buf_ += ", [";
      term(i.path);
      buf_ += "], ";
      term(i.value);
      end();
    }
  }

  void gaps() {
    for (const GaveUpFacts &g : model_.gaveUp) {
      begin("gave_up");
      term(g.global);
      // The report is free text, so it is quoted and escaped whatever it holds; an empty one
      // becomes ''.
      buf_ += ", '";
      Ast::appendEscaped(buf_, g.report);
      buf_ += '\'';
      end();
      // This fact comes in addition to gave_up, not in its place.
      if (g.forAsm) {
        begin("gave_up_for_asm");
        term(g.global);
        end();
      }
    }
  }

  std::FILE *out_;
  const Ast::Module &module_;
  const Model &model_;
  std::string buf_;
  Columns columns_;
};

} // namespace

// On return the buffer has been handed to `out`, which is neither flushed nor closed here; that
// remains with the caller.
void write(std::FILE *out, const Ast::Module &module, const Model &model) {
  Writer(out, module, model).run();
}

} // namespace Detail
