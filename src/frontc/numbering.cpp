// Variable ids and struct keys: one numbering over the whole run, in input
// order, whichever thread converts which file.

#include "frontc/numbering.h"
#include "cil/cil.h"
#include "frontc/converter.h"
#include "frontc/frontc.h"

namespace Frontc {

namespace {

thread_local ConvertedFile *numbering = nullptr;

// The struct keys of the files placed so far (variable ids are counted with
// the ones the later stages make, in the model's own counter).
int compKeysPlaced = 0;

} // namespace

Numbering::Numbering(ConvertedFile &converted) : previous_(numbering) {
  numbering = &converted;
}

Numbering::~Numbering() {
  numbering = previous_;
}

void numberVar(cil::Varinfo *vi) {
  vi->vid = ++numbering->varIds;
  numbering->vars.push_back(vi);
}

void skipVarId() {
  ++numbering->varIds;
}

void numberComp(cil::Compinfo *ci) {
  ci->ckey = ++numbering->compKeys;
  numbering->comps.push_back(ci);
}

std::unique_ptr<cil::File> place(ConvertedFile converted) {
  // The file's ids 1..n become first..first+n-1.
  int varShift = cil::newVIDs(converted.varIds) - 1;
  for (cil::Varinfo *vi : converted.vars)
    vi->vid += varShift;
  for (cil::Compinfo *ci : converted.comps)
    ci->ckey += compKeysPlaced;
  compKeysPlaced += converted.compKeys;
  return std::move(converted.file);
}

} // namespace Frontc
