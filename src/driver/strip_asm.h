#pragma once

// Removal of inline assembly: file-level blocks become a comment, assembly
// instructions inside functions disappear. Everything else is left alone.

#include "cil/visitor.h"

namespace Main {

class StripAsmVisitor : public cil::CilVisitor {
public:
  using cil::CilVisitor::CilVisitor;
  cil::VisitAction<std::vector<cil::Global *>> vglob(cil::Global *g) override;
  cil::VisitAction<std::vector<const cil::Instr *>> vinst(const cil::Instr *i) override;
};

// Runs the visitor over the whole program, in place.
void stripAsm(cil::File &program);

} // namespace Main
