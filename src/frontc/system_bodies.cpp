// Function definitions of system headers. A header such as <immintrin.h> or
// a libc's may define inline functions with constructs the model cannot
// hold; a program that includes it and never needs those bodies must still
// convert. Such a function is kept as a declaration: calls to it stay calls,
// the run goes on with a warning, and the detail file notes the body as given
// up. A definition in the program's own files still fails as an error.

#include "frontc/converter.h"

#include "cil/cil.h"

namespace Frontc {

bool Converter::convertOrGiveUp(const std::function<void()> &convert, UnrepresentableBody *why) {
  givingUpBody = true;
  try {
    convert();
  } catch (const UnrepresentableBody &u) {
    givingUpBody = false;
    if (why) *why = u;
    return false;
  } catch (...) {
    givingUpBody = false;
    throw;
  }
  givingUpBody = false;
  return true;
}

void Converter::convertSystemDeclaration(const clang::Decl *d) {
  // The x86_64 intrinsics headers declare _Float16 and __bf16 vectors, and
  // functions over them, even for a program that uses SSE alone.
  if (const auto *td = llvm::dyn_cast<clang::TypedefNameDecl>(d))
    convertOrGiveUp([&] { convertTypedef(td); });
  else
    convertOrGiveUp([&] { convertPrototype(llvm::cast<clang::FunctionDecl>(d)); });
}

void Converter::convertSystemFunctionDefinition(const clang::FunctionDecl *fd) {
  UnrepresentableBody unrepresentable;
  if (convertOrGiveUp([&] { convertFunctionDefinition(fd); }, &unrepresentable)) return;
  // A GNU extern inline definition only stood in for the library's function:
  // the name goes back to it, which is what GCC calls when it does not inline.
  bool libraryFunction = externInlineOriginal(fd) != nullptr;
  // Declared as the definition had it; a signature the model cannot hold
  // leaves the function out, as for a prototype.
  cil::Varinfo *vi = nullptr;
  if (!convertOrGiveUp([&] { vi = globalVarinfo(fd); })) return;
  std::string note = unrepresentable.message + ": the function " + vi->vname +
                     " of a system header is kept without its body";
  cil::warnLoc(unrepresentable.where, note);
  if (!libraryFunction)
    vi->bodyGivenUp = arena.make<std::string>(cil::d_loc(unrepresentable.where) + ": " + note);
  if (!globalStates_[vi].firstDecl) {
    cil::Global *g = pushGlobal(cil::Global::GVarDecl, cil::currentLoc);
    g->varinfo = vi;
    globalStates_[vi].firstDecl = g;
  }
}

} // namespace Frontc
