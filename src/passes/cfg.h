#pragma once

// Preparation of function bodies for control-flow analysis: switch, break,
// continue, case and default become ifs, gotos and labels.

#include "cil/model.h"

namespace cil {

// Rewrites the body of f in place so that it holds no switch, break,
// continue, case or default; new nodes are made in `arena`. A break or
// continue outside any loop or switch is reported and raises
// Errormsg::Error.
void prepareCFG(Arena &arena, Fundec *f);

// Numbers of switches and loops (one sequence), and of case labels whose
// value is not a constant. Each starts at -1, is incremented before use and
// carries on across functions and files for the whole process.
extern int cfgSwitchCount;
extern int cfgCaseLabelCount;

} // namespace cil
