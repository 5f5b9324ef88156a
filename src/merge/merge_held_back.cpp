#include "merge/merge_held_back.h"

#include "cil/errormsg.h"

namespace Mergecil {

void HeldBackMerge::add(std::unique_ptr<cil::File> file) {
  // The merge stops at its first failure, as it would have done after the
  // parse; the files after it only wait for the parse to end.
  if (failure_) return;
  cil::Location parsing = cil::currentLoc;
  bool parseErrors = Errormsg::hadErrors;
  {
    Errormsg::Recording recording(held_);
    try {
      merge_.add(std::move(file));
    } catch (...) {
      failure_ = std::current_exception();
      hadErrors_ = Errormsg::hadErrors;
    }
  }
  // The first pass sets the location of each global before it reports
  // anything, and the passes after it do the same: none reads what it
  // leaves, so the parse goes on from its own.
  cil::currentLoc = parsing;
  Errormsg::hadErrors = parseErrors;
}

std::unique_ptr<cil::File> HeldBackMerge::finish() {
  held_.replay();
  if (failure_) {
    Errormsg::hadErrors = hadErrors_;
    std::rethrow_exception(failure_);
  }
  return merge_.finish();
}

} // namespace Mergecil
