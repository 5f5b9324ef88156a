#pragma once

// The fact file written ahead: while the translator still fills a Module, a
// second thread turns the records placed so far into their clauses, so that
// once the Module is complete writing the file is mostly copying text out.
// The file is byte for byte what dumpModule writes.
//
// Stmt, Expr and Var records never change once placed, so the thread reads
// them while more are placed; Fun records and the prog clause, which change
// until the end, are written last by the caller's thread.

#include <cstdio>
#include <memory>

#include "facts/ast.h"

namespace PrintAst {

class AheadWriter {
public:
  // Starts the thread; when none can be started, `dump` does all the work.
  AheadWriter();
  // Stops the thread; what it made is dropped.
  ~AheadWriter();
  AheadWriter(const AheadWriter &) = delete;
  AheadWriter &operator=(const AheadWriter &) = delete;

  // Hands the records placed on `module` since the last call to the thread,
  // once enough of them have gathered. Called by the thread that places
  // them, between placements; always with the same Module.
  void catchUp(const Ast::Module &module);

  // Writes the fact file of the finished `module`: what dumpModule writes.
  // A failure of the thread (out of memory) is raised here.
  void dump(std::FILE *out, const Ast::Module &module);

private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

} // namespace PrintAst
