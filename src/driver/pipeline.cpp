#include "driver/pipeline.h"

#include "cil/arena.h"
#include "cil/builtins.h"
#include "cil/chunk_reserve.h"
#include "cil/cil.h"
#include "cil/errormsg.h"
#include "cil/settings.h"
#include "driver/options.h"
#include "driver/out_of_memory.h"
#include "driver/outputs.h"
#include "driver/parallel_parse.h"
#include "driver/project_inputs.h"
#include "frontc/frontc.h"
#include "merge/merge_compact.h"
#include "merge/merge_held_back.h"
#include "passes/check.h"
#include "passes/rmtmps.h"
#include "printer/printer.h"
#include "translate/detail_recorder.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace Main {

namespace {

// The two varargs helpers that old GCC headers call without declaring them.
void addVarargsBuiltins() {
  for (const char *name : {"GCC_VARARGS_START", "GCC_STDARG_START"})
    cil::gccBuiltins()[name] = cil::BuiltinSignature{cil::ulongType(), {}, false};
}

void removeUnusedTemps(cil::File &program, const char *stageMessage) {
  logStage(stageMessage);
  Stats::time("removeUnusedTemps", [&] { Rmtmps::removeUnusedTemps(program); });
}

} // namespace

void logStage(const std::string &message) {
  cil::checkSettingsFixed();
  if (printStages) Errormsg::log(message);
}

void printCil(OutputSlot &slot, cil::File &program) {
  Stats::time("printCil", [&] { cil::dumpFile(slot.stream, program); });
  checkWritten(slot);
}

Frontc::ConvertedFile convertOneFile(const std::string &fileName) {
  logStage("Parsing " + fileName + "\n");
  OutOfMemory::ParsingFile parsing(fileName);
  Frontc::ConvertedFile converted;
  Errormsg::readingInput = fileName;
  struct Done {
    ~Done() { Errormsg::readingInput = {}; }
  } done;
  {
    // The file's Clang state goes with the step, once it has converted.
    auto convert = Frontc::parseApart(fileName, frontendOptions);
    converted = convert();
  }
  if (Errormsg::hadErrors) Errormsg::error("We had errors during parsing\n");
  return converted;
}

std::unique_ptr<cil::File> acceptFile(Frontc::ConvertedFile converted) {
  std::unique_ptr<cil::File> file = Frontc::place(std::move(converted));
  if (cil::doCheck) {
    Errormsg::log("Checking CIL after CABS2CIL\n");
    Check::checkFile({}, *file);
  }
  return file;
}

void main(const std::vector<std::string> &args) {
  // The front end expresses && and || as control flow, never as operators.
  cil::releaseSettings();
  resetSettings();
  resetOutputs();
  Frontc::forgetFilesRead();
  OutOfMemory::setStage("reading the command line");
  frontendOptions = Frontc::Options{};
  const std::vector<OptionEntry> table = buildOptionTable();
  Stats::reset();
  readCommandLine(table, args, recordFile, usageLine);
  takeInputsFromDatabase();
  acceptOutputs();
  // The command line has set every process-wide setting; the stages only read
  // them.
  cil::fixSettings();
  // What the detail file needs is noted from the parse on.
  std::unique_ptr<CilToAst::DetailRecorder> recorder;
  if (detailOutput.stream) {
    if (!doVarnel) Errormsg::error("--detailout needs the translation to AST, which is off\n");
    recorder = std::make_unique<CilToAst::DetailRecorder>();
  }

  cil::initCIL();
  addVarargsBuiltins();
  // With a core to spare (more jobs than files), memory is faulted in
  // there: some for the parse (which takes about three times the bytes of
  // its source, of which the first few megabytes count), and the chunks of a
  // big model. When every core parses, such a helper only slows them down.
  if (parseJobs > 1 && inputFiles.size() < parseJobs) {
    std::size_t sourceBytes = 0;
    for (const std::string &name : inputFiles) {
      std::error_code error;
      std::uintmax_t size = std::filesystem::file_size(name, error);
      if (!error) sourceBytes += static_cast<std::size_t>(size);
    }
    cil::warmAllocator(std::min<std::size_t>(3 * sourceBytes, 16 * 1024 * 1024));
    cil::Arena::faultLargeChunksAhead(1);
  }

  OutOfMemory::setStage("parsing");
  logStage("Stage 1: Parsing\n");
  std::vector<std::unique_ptr<cil::File>> files;
  // Only the first file is parsed when its parsed syntax is asked for.
  unsigned jobs = frontendOptions.cabsOnlyFile.empty() ? parseJobs : 1;
  // Several files to merge: each goes to the merge as it comes, while the
  // files after it are still being parsed.
  std::optional<Mergecil::HeldBackMerge> merging;
  // What each file declares as an earlier one did is taken from that one.
  std::optional<Mergecil::SharedDeclarations> shared;
  // The merge's last pass rewrites the files on every core too.
  Mergecil::InOrder inOrder;
  if (jobs > 1)
    inOrder = [jobs](std::size_t count, const std::function<void(std::size_t)> &work,
                     const std::function<void(std::size_t)> &then) {
      runInOrder(count, jobs, work, then);
    };
  if (doMerge && inputFiles.size() > 1)
    merging.emplace("merged", std::move(inOrder),
                    compilationDatabase.empty() ? Mergecil::SecondDefinitions::KeepBoth
                                                : Mergecil::SecondDefinitions::Refuse);
  if (merging) shared.emplace();
  std::size_t taken = 0;
  Stats::time("parsing", [&] {
    parseInParallel(inputFiles, jobs, convertOneFile,
                    [&](Frontc::ConvertedFile converted, const std::string &name) {
                      std::unique_ptr<cil::File> file = acceptFile(std::move(converted));
                      if (shared)
                        Stats::time("merge", [&] { file = shared->take(std::move(file)); });
                      if (recorder) recorder->noteDefinitions(*file, name);
                      ++taken;
                      if (merging)
                        Stats::time("merge", [&] { merging->add(std::move(file)); });
                      else
                        files.push_back(std::move(file));
                    });
  });

  bool cilOutputPending = false;
  if (cilOutput.stream) {
    if (files.size() == 1) {
      if (!Rmtmps::keepUnused)
        removeUnusedTemps(*files.front(), "Stage 1.1: Removing unused temporaries\n");
      printCil(cilOutput, *files.front());
    } else {
      cilOutputPending = true;
    }
  }

  std::unique_ptr<cil::File> program;
  Stats::time("merge", [&] {
    if (taken == 0) Errormsg::error("No arguments\n");
    if (taken == 1) {
      program = std::move(files.front());
      return;
    }
    if (!doMerge) Errormsg::error("Too many input files with no merging");
    OutOfMemory::setStage("merging");
    logStage("Stage 2: Merging\n");
    program = merging->finish();
  });
  files.clear();
  merging.reset();
  shared.reset();
  // What comes next builds little in arenas; chunks made ahead would only
  // raise the peak.
  cil::Arena::stopFaultingAhead();

  OutOfMemory::setStage("removing unused declarations");
  if (!Rmtmps::keepUnused) removeUnusedTemps(*program, "Stage 2.1: Removing unused temporaries\n");
  if (cilOutputPending) printCil(cilOutput, *program);
  if (mergerOutput.stream) printCil(mergerOutput, *program);
  if (Errormsg::hadErrors) Errormsg::error("We had errors during removal of unused temporaries\n");

  runBackEndStages(std::move(program), recorder.get());
}

} // namespace Main
