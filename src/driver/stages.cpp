#include "cil/errormsg.h"
#include "driver/main.h"
#include "driver/options.h"
#include "driver/out_of_memory.h"
#include "driver/outputs.h"
#include "driver/pipeline.h"
#include "driver/strip_asm.h"
#include "facts/ahead_writer.h"
#include "facts/ast.h"
#include "facts/detail_writer.h"
#include "facts/print_ast.h"
#include "globinit/globinit.h"
#include "translate/cil_to_ast.h"
#include "translate/detail_recorder.h"

#include <optional>

namespace Main {

void runBackEndStages(std::unique_ptr<cil::File> program, CilToAst::DetailRecorder *recorder) {
  if (doGlobInit) {
    OutOfMemory::setStage("extracting global initializers");
    logStage("Stage 3: Glob-Init\n");
    Stats::time("globinit", [&] { program = Globinit::doFile(*program); });
  }
  if (globinitOutput.stream) printCil(globinitOutput, *program);

  if (stripASM) stripAsm(*program);

  // Globals the translator gives up do not stop the run: the fact file holds
  // what could be translated.
  cil::File *translatedFile = program.get();
  // Lives until the detail file is written: the nodes its records come from
  // include some the translator made itself (loop conditions).
  CilToAst::Translator translator;
  const Ast::Module *module = &Ast::dummy_module();
  // With more than one job, the fact file's clauses are made on a second
  // thread while the translation places their records.
  std::optional<PrintAst::AheadWriter> ahead;
  if (doVarnel && defaultOutput.stream && parseJobs > 1) ahead.emplace();
  if (doVarnel) {
    OutOfMemory::setStage("translating");
    logStage("Stage 4: Translation to AST\n");
    Stats::time("translation", [&] {
      CilToAst::Translated result = translator.doFile(
          *program,
          [&](const Ast::Module &placed) {
            if (ahead) ahead->catchUp(placed);
          },
          recorder);
      translatedFile = &result.file;
      module = &result.module;
    });
  }
  if (varnelOutput.stream) printCil(varnelOutput, *translatedFile);

  logStage("VARNEL complete\n");

  OutOfMemory::setStage("writing the outputs");
  if (defaultOutput.stream) {
    Stats::time("dumpModule", [&] {
      if (ahead)
        ahead->dump(defaultOutput.stream, *module);
      else
        PrintAst::dumpModule(defaultOutput.stream, *module);
    });
    checkWritten(defaultOutput);
  }
  // After the fact file, whose records it names.
  if (detailOutput.stream && recorder) {
    Stats::time("detail", [&] {
      Detail::write(detailOutput.stream, *module, recorder->gather(*module, *translatedFile));
    });
    checkWritten(detailOutput);
  }
  // Freeing a big program node by node takes seconds, before the outputs are
  // committed; the exit that follows gives its memory back at once.
  if (memoryLeftToExit()) (void)program.release();
}

} // namespace Main
