/*
 * One visitor pass edits the program in place, and the globals it puts in come from the program's
 * own arena.
 */
#include "driver/strip_asm.h"

namespace Main {

cil::VisitAction<std::vector<cil::Global *>> StripAsmVisitor::vglob(cil::Global *g) {
  // The default action goes on into the global, which is how instructions in function bodies reach
  // vinst.
  if (g->kind != cil::Global::GAsm) return {};
  cil::Global *comment = cil::mkGlobal(arena, cil::Global::GText, g->loc);
  comment->text = "/* Removed ASM */\n";
  return decltype(vglob(g))::changeTo({comment});
}

cil::VisitAction<std::vector<const cil::Instr *>> StripAsmVisitor::vinst(const cil::Instr *i) {
  using Action = cil::VisitAction<std::vector<const cil::Instr *>>;
  if (i->kind == cil::Instr::Asm) return Action::changeTo({});
  // Nothing to strip inside the expressions of assignments and calls.
  return Action::skipChildren();
}

void stripAsm(cil::File &program) {
  StripAsmVisitor visitor(*program.arena);
  cil::visitCilFile(visitor, program);
}

} // namespace Main
