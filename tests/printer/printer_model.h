/*
 * Builds small programs by hand and turns them into text for the printer tests. Model holds a File
 * and makes nodes in that file's arena, so pointers to them are good for as long as that arena
 * lives. Expressions, statements and variables are created loose; add() and function() are what
 * put a global into the file that print() dumps. From there body() drops the header lines for
 * comparison, and gccErrors() lets a real compiler judge the printed C.
 */
#pragma once

// Hand-building program models for the printer tests, and printing them.

#include "cil/cil.h"
#include "printer/printer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace printer_test {

using namespace cil;

struct Model {
  File file;
  // Initialized from file, so it has to be declared after it.
  Arena &a = *file.arena;

  Location at(int line, const char *name = "t.c") {
    return Location{line, internFileName(name), -1};
  }

  // ---- types
  const Type *ptr(const Type *t, Attributes attrs = {}) {
    return mkPtrType(a, t, std::move(attrs));
  }
  const Type *array(const Type *t, std::optional<long long> n) {
    // No length gives a null size expression, the form behind int a[].
    return mkArrayType(a, t, n ? integer(a, *n) : nullptr);
  }
  const Type *fun(const Type *ret, std::vector<Param> params, bool vararg = false) {
    // The parameter list is present even when empty, which prints as (void). For the () form, call
    // mkFunType with nullopt.
    return mkFunType(a, ret, std::move(params), vararg);
  }
  const Type *ik(IKind k, Attributes attrs = {}) { return mkIntType(a, k, std::move(attrs)); }
  static Attributes attrs(std::initializer_list<const char *> names) {
    // Makes attributes without parameters; one such as aligned(8) has to be added by the caller.
    Attributes r;
    for (const char *n : names)
      addAttribute(r, Attribute{n, {}});
    return r;
  }

  Compinfo *comp(const char *name, bool isStruct,
                 std::vector<std::pair<const char *, const Type *>> fields) {
    Compinfo *c = a.make<Compinfo>();
    c->cname = name;
    c->cstruct = isStruct;
    c->cdefined = true;
    for (auto &[fname, ftype] : fields) {
      Fieldinfo *f = a.make<Fieldinfo>();
      // Fields point back to their struct. An empty field list still gives a struct marked as
      // defined.
      f->fcomp = c;
      f->fname = fname;
      f->ftype = ftype;
      c->cfields.push_back(f);
    }
    return c;
  }
  const Fieldinfo *field(Compinfo *c, const char *name) {
    for (Fieldinfo *f : c->cfields)
      if (f->fname == name) return f;
    // An unknown name gives null, so callers should pass names they gave to comp().
    return nullptr;
  }

  // ---- variables and expressions
  Varinfo *global(const char *name, const Type *t, Storage s = Storage::NoStorage) {
    // Creates the variable but no global in the file; a declaration in the dump needs add() too.
    Varinfo *v = makeGlobalVar(a, name, t);
    v->vstorage = s;
    return v;
  }
  Varinfo *local(const char *name, const Type *t) {
    // Belongs to no function until it is passed to function() as a formal or local.
    Varinfo *v = a.make<Varinfo>();
    v->vname = name;
    v->vtype = t;
    return v;
  }
  const Exp *v(Varinfo *x) { return mkLvalExp(a, var(a, x)); }
  const Exp *lv(const Lval *l) { return mkLvalExp(a, l); }
  const Exp *n(long long k) { return integer(a, k); }
  const Exp *bin(BinOp op, const Exp *l, const Exp *r, const Type *t = nullptr) {
    // The type is not worked out from the operands: without t it is int.
    return mkBinOp(a, op, l, r, t ? t : intType());
  }
  const Exp *un(UnOp op, const Exp *e, const Type *t = nullptr) {
    return mkUnOp(a, op, e, t ? t : intType());
  }
  const Exp *cast(const Type *t, const Exp *e) { return mkCast(a, t, e); }

  // ---- statements
  const Instr *set(const Lval *l, const Exp *e, int line) { return mkSet(a, l, e, at(line)); }
  const Instr *call(const Lval *res, const Exp *fn, std::vector<const Exp *> args, int line) {
    return mkCall(a, res, fn, std::move(args), at(line));
  }
  Stmt *instrs(std::vector<const Instr *> is) { return mkInstrStmt(a, std::move(is)); }
  Stmt *stmt(Stmt::Kind k, int line) {
    Stmt *s = mkStmt(a, k);
    // Statements made here carry a line; gotoStmt() and instrs() set none themselves.
    s->loc = at(line);
    return s;
  }
  Stmt *ret(const Exp *e, int line) {
    Stmt *s = stmt(Stmt::Return, line);
    s->exp = e;
    return s;
  }
  Stmt *brk(int line) { return stmt(Stmt::Break, line); }
  Stmt *iff(const Exp *c, std::vector<Stmt *> t, std::vector<Stmt *> e, int line) {
    Stmt *s = stmt(Stmt::If, line);
    s->exp = c;
    s->body = mkBlock(a, std::move(t));
    // An empty vector still makes a block, so elseBlock is set even for an if without else.
    s->elseBlock = mkBlock(a, std::move(e));
    return s;
  }
  Stmt *loop(std::vector<Stmt *> body, int line) {
    Stmt *s = stmt(Stmt::Loop, line);
    s->body = mkBlock(a, std::move(body));
    return s;
  }
  Stmt *gotoStmt(Stmt *target) {
    Stmt *s = mkStmt(a, Stmt::Goto);
    // The target needs a named label by the time the goto is printed, or printing throws.
    s->target = target;
    return s;
  }
  Stmt *labelled(Stmt *s, const char *name, bool fromSource = true) {
    Label l;
    l.name = name;
    l.fromSource = fromSource;
    // Appends and returns the same statement, so calls can be nested; the innermost label comes
    // first.
    s->labels.push_back(l);
    return s;
  }
  Stmt *withCase(Stmt *s, const Exp *e) {
    Label l;
    l.kind = e ? Label::Case : Label::Default;
    l.exp = e;
    s->labels.push_back(l);
    return s;
  }

  // ---- globals
  Global *add(Global::Kind k, int line) {
    Global *g = mkGlobal(a, k, at(line));
    // Returned with its payload unset; the caller fills it in, as function() does with fundec.
    file.globals.push_back(g);
    return g;
  }
  // The formals are separate from the parameters in the type of fv, so the caller has to keep the
  // two in step.
  Fundec *function(Varinfo *fv, std::vector<Varinfo *> formals, std::vector<Varinfo *> locals,
                   std::vector<Stmt *> body, int line) {
    Fundec *f = a.make<Fundec>();
    f->svar = fv;
    fv->vdecl = at(line);
    f->sformals = std::move(formals);
    f->slocals = std::move(locals);
    f->sbody = mkBlock(a, std::move(body));
    add(Global::GFun, line)->fundec = f;
    return f;
  }
  const Init *single(const Exp *e) {
    Init *i = a.make<Init>();
    i->exp = e;
    return i;
  }
  const Init *compound(const Type *t, std::vector<InitEntry> entries) {
    Init *i = a.make<Init>();
    i->kind = Init::CompoundInit;
    i->type = t;
    i->entries = std::move(entries);
    return i;
  }
  // Gives element k the index k: the values 5 and 7 become [0] = 5 and [1] = 7. The count is not
  // checked against the length in t.
  const Init *intArray(const Type *t, std::vector<long long> values) {
    std::vector<InitEntry> es;
    for (std::size_t k = 0; k < values.size(); ++k)
      es.push_back({mkIndex(a, integer(a, static_cast<long long>(k))), single(n(values[k]))});
    return compound(t, std::move(es));
  }
};

// Prints the whole file with dumpFile.
inline std::string print(File &f) {
  char *buf = nullptr;
  std::size_t size = 0;
  std::FILE *out = open_memstream(&buf, &size);
  dumpFile(out, f);
  // The buffer and size are final once the stream is closed, so this comes before the copy. The
  // memory then belongs to the caller and is freed below.
  std::fclose(out);
  std::string s(buf, size);
  std::free(buf);
  return s;
}

// Without the two header lines.
inline std::string body(const std::string &printed) {
  // For "A\nB\nC" the newlines are at 1 and 3, and "C" is returned. With fewer than two newlines,
  // npos + 1 wraps to 0 and the text comes back whole.
  std::size_t first = printed.find('\n');
  std::size_t second = printed.find('\n', first + 1);
  return printed.substr(second + 1);
}

// A file that cannot be opened reads as an empty string.
inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs gcc -m32 on the C text; returns its diagnostics, empty on success.
inline std::string gccErrors(const std::string &c, const std::string &extraFlags = "") {
  // An array, because mkdtemp writes the final name over the X characters.
  char dir[] = "/tmp/varnel-printer-XXXXXX";
  if (!mkdtemp(dir)) return "cannot make a temporary directory";
  std::string base = dir;
  {
    // The inner scope closes the stream, so the text is on disk before gcc starts.
    std::ofstream out(base + "/p.c", std::ios::binary);
    out << c;
  }
  std::string cmd = "gcc -m32 -fsyntax-only -Werror=implicit-function-declaration " + extraFlags +
                    " " + base + "/p.c > " + base + "/err.txt 2>&1";
  int rc = std::system(cmd.c_str());
  // Has to be read before the directory is removed.
  std::string err = readFile(base + "/err.txt");
  std::system(("rm -rf " + base).c_str());
  if (rc == 0) return "";
  // Callers take an empty result as success, so a failure without messages still returns some
  // text.
  return err.empty() ? "gcc failed" : err;
}

} // namespace printer_test
