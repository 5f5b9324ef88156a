/*
 * Keeps one global record of what translation saw: statement places, defining files and globals
 * given up. Starting it also hooks the error reporter, so that the first non-warning report
 * between beginGlobal and gaveUp becomes the reason stored for that global. While the pointer is
 * null, the hooks here return without effect.
 */
#include "facts/detail_record.h"

#include "cil/report_observer.h"

#include <memory>

namespace Detail {

Record *currentRecord = nullptr;

namespace {

std::unique_ptr<Record> &kept() {
  static std::unique_ptr<Record> record;
  return record;
}

// Warnings do not give a global up; the first report that can does.
void observeReport(const std::string &line) {
  Record *r = currentRecord;
  if (!r || !r->inGlobal || !r->firstReport.empty()) return;
  if (line.find("Warning: ") != std::string::npos) return;
  r->firstReport = line;
}

} // namespace

void startRecording() {
  if (currentRecord) return;
  kept() = std::make_unique<Record>();
  currentRecord = kept().get();
  Errormsg::reportObserver = observeReport;
}

void stopRecording() {
  // The observer and the pointer go first, so that neither can reach the record once it is freed.
  Errormsg::reportObserver = nullptr;
  currentRecord = nullptr;
  kept().reset();
}

void noteDefinitions(const cil::File &file, const std::string &inputName) {
  Record *r = recorder();
  if (!r) return;
  for (const cil::Global *g : file.globals) {
    const cil::Varinfo *v = g->kind == cil::Global::GVar   ? g->varinfo
                            : g->kind == cil::Global::GFun ? g->fundec->svar
                                                           : nullptr;
    if (!v) continue;
    r->definedIn.emplace(v, inputName);
    // Static names stay out, since two files may each define their own static of one name. For a
    // name seen twice, emplace keeps the first file.
    if (v->vstorage != cil::Storage::Static) r->externalDefinedIn.emplace(v->vname, inputName);
  }
}

void recordStmtPlace(Record &record, const Ast::Stmt *s, const cil::Stmt *from) {
  Record *r = &record;
  // Instruction lists and blocks have no place of their own.
  if (from->kind == cil::Stmt::Instr) {
    // An instruction list stands where its first instruction does; an empty one gets no entry.
    if (!from->instrs.empty()) r->stmtPlaces.push_back({s, from->instrs.front()->loc});
    return;
  }
  if (from->kind == cil::Stmt::Block) return;
  r->stmtPlaces.push_back({s, from->loc});
}

void beginGlobal() {
  if (Record *r = recorder()) {
    r->inGlobal = true;
    r->firstReport.clear();
  }
}

void gaveUp(const cil::Global *g) {
  if (Record *r = recorder()) {
    r->gaveUp.push_back({g, r->firstReport});
    r->inGlobal = false;
  }
}

} // namespace Detail
