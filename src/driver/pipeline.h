#pragma once

// The stage pipeline: from the command line to the pruned whole program, then
// the stages that extract, translate and write facts.

#include "cil/model.h"
#include "frontc/frontc.h"

#include <memory>
#include <string>
#include <vector>

namespace CilToAst {
class DetailRecorder;
}

namespace Main {

struct OutputSlot;

// Reads the command line and runs every stage. Returns normally or fails with
// the failure of the step that failed.
void main(const std::vector<std::string> &args);

// Writes the message to the log when --stages is on.
void logStage(const std::string &message);

// Parses and converts one source file; its ids are still its own. Runs on
// any thread.
Frontc::ConvertedFile convertOneFile(const std::string &fileName);
// Gives a converted file its place among the files before it (ids) and
// checks it when asked; files are accepted one after the other, in input
// order.
std::unique_ptr<cil::File> acceptFile(Frontc::ConvertedFile converted);

// Writes the program as C text to the slot's stream (timed as "printCil");
// the stream stays open. A failed write throws SysError.
void printCil(OutputSlot &slot, cil::File &program);

// The stages after the error check of the whole program: initialiser
// extraction, assembly stripping, translation and the fact file
// (stages.cpp). `recorder` is there when the detail file is asked for.
void runBackEndStages(std::unique_ptr<cil::File> program, CilToAst::DetailRecorder *recorder);

} // namespace Main
