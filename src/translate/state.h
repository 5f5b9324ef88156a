#pragma once

// What the translator's files share besides the Translator itself: the
// failure it raises, the value hashes of its memo tables, the printed form of
// failures and the verbose trace.

#include "cil/errormsg.h"
#include "translate/memo_table.h"

#include <cstddef>
#include <exception>
#include <string>

namespace CilToAst {

// A failure that carries a message; printed as Failure("<message>").
struct Failure : std::exception {
  explicit Failure(const std::string &message) : printed_("Failure(\"" + message + "\")") {}
  const char *what() const noexcept override { return printed_.c_str(); }

private:
  std::string printed_;
};

// Hashes that agree for nodes equal by value. Expressions and lvalues never
// change, so their hash covers the whole node and is cached per node (each
// node is hashed once: deep nesting does not pile up collisions).
// Statements change in place, so theirs looks at a bounded part only.
class ValueHashes {
public:
  std::size_t exp(const cil::Exp *e);
  std::size_t lval(const cil::Lval *lv);
  std::size_t stmt(const cil::Stmt *s);
  void clear() { cache_.clear(); }

private:
  NodeHashCache cache_;
};

// The printed form of the failure being handled (call inside a catch block).
std::string currentFailureName();

// Verbose trace: messages go to the log only when the verbose flag is on, so
// callers test `tracing()` before formatting.
inline bool tracing() {
  return Errormsg::verboseFlag;
}
void trace(const std::string &message);

} // namespace CilToAst
