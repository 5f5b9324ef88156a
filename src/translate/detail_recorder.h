#pragma once

// The detail recorder: while the translator makes a Module it tells the
// recorder which program-model node each record comes from and which
// globals it gave up; the recorder then gathers the detail model
// (facts/detail_model.h) from those nodes and the program, for the detail
// file's writer. It is made by the driver when the detail file is asked for
// and handed to the translator (doFile); without one the translator's hooks
// cost one test of a null pointer.

#include "cil/model.h"
#include "cil/report_observer.h"
#include "facts/ast.h"
#include "facts/detail_model.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace CilToAst {

class DetailRecorder final : public Errormsg::ReportObserver {
public:
  DetailRecorder() = default;
  DetailRecorder(const DetailRecorder &) = delete;
  DetailRecorder &operator=(const DetailRecorder &) = delete;

  // Notes the input file of every function and global `file` defines, before
  // the files are merged.
  void noteDefinitions(const cil::File &file, std::string_view inputName);

  // The translator's hooks.
  void var(const Ast::Var *v, const cil::Varinfo *info) { vars_.push_back({v, info}); }
  void fun(const Ast::Fun *f, const cil::Fundec *d, const cil::Location &loc) {
    funs_.push_back({f, d, loc});
  }
  void stmtPlace(const Ast::Stmt *s, const cil::Stmt *from);
  void instrPlace(const Ast::Stmt *s, const cil::Instr *from);
  void expr(const Ast::Expr *e, const cil::Exp *from) { exprs_.push_back({e, from, nullptr}); }
  void lval(const Ast::Expr *e, const cil::Lval *from) { exprs_.push_back({e, nullptr, from}); }
  // A global's translation begins; the first report made from now on that is
  // not a warning is kept as the reason when the global is given up.
  void beginGlobal() {
    inGlobal_ = true;
    firstReport_.clear();
  }
  void gaveUp(const cil::Global *g) {
    gaveUp_.push_back({g, firstReport_});
    inGlobal_ = false;
  }
  // A function the front end kept without its body, and why.
  void bodyGivenUp(const cil::Global *g, const std::string &why) { gaveUp_.push_back({g, why}); }
  void reported(Errormsg::Severity severity, const std::string &line) override;

  // The detail model of `module`, translated from `program` while this
  // recorder was handed to the translator. Called once.
  Detail::Model gather(const Ast::Module &module, const cil::File &program);

private:
  struct VarSource {
    const Ast::Var *var;
    const cil::Varinfo *info;
  };
  struct FunSource {
    const Ast::Fun *fun;
    const cil::Fundec *dec;
    cil::Location loc; // of the definition
  };
  // An expression record and the node it came from: the expression without
  // its top casts, or the lvalue that a Lval, StartOf or AddrOf operand names.
  struct ExprSource {
    const Ast::Expr *expr;
    const cil::Exp *exp;   // or null
    const cil::Lval *lval; // or null
  };
  struct GaveUp {
    const cil::Global *global;
    std::string report;
  };

  void place(const Ast::Stmt *s, const cil::Location &loc) {
    model_.stmtPlaces.push_back({s, {loc.file, loc.line, loc.byte}});
  }

  // Assignments made for a global's initialiser have no place of their own:
  // they take the place of the global's definition, known once the program
  // is whole.
  struct InitializerPlace {
    const Ast::Stmt *stmt;
    const cil::Varinfo *global;
  };

  Detail::Model model_; // its statement places are filled as they come
  std::vector<InitializerPlace> initializerPlaces_;
  std::vector<VarSource> vars_;
  std::vector<FunSource> funs_;
  std::vector<ExprSource> exprs_;
  std::vector<GaveUp> gaveUp_;
  // The input file (interned) that defined each function and global; for
  // names with external linkage also by name, since merging keeps one
  // descriptor per such name, which may be another file's declaration.
  std::unordered_map<const cil::Varinfo *, std::string_view> definedIn_;
  std::unordered_map<std::string, std::string_view> externalDefinedIn_;
  // A function defined in two files, both kept, is one descriptor with two
  // bodies: each body names its own file.
  std::unordered_map<const cil::Fundec *, std::string_view> bodyDefinedIn_;
  std::string firstReport_;
  bool inGlobal_ = false;

  friend class DetailGatherer;
};

} // namespace CilToAst
