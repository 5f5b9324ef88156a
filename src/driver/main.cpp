#include "driver/main.h"

#include "cil/errormsg.h"
#include "driver/large_stack.h"
#include "driver/options.h"
#include "driver/out_of_memory.h"
#include "driver/output_files.h"
#include "driver/outputs.h"
#include "driver/pipeline.h"
#include "driver/stack_guard.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <new>

namespace Main {

namespace {

std::string describe(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc &) {
    return "Out_of_memory";
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "an unknown failure";
  }
}

// Runs `work` on a thread with a large stack and waits for it; without any
// thread, `work` runs on the current one. The overflow guard is on either way.
void runOnLargeStack(const std::function<void()> &work) {
  pthread_t thread;
  if (startLargeStackThread(thread, work, largeStackSize())) {
    pthread_join(thread, nullptr);
    return;
  }
  guardStackOverflow();
  work();
}

} // namespace

int wrapMain(const std::vector<std::string> &args) {
  std::exception_ptr failure;
  try {
    Main::main(args);
  } catch (const CommandLineExit &exit) {
    abandonOutputs();
    return exit.status;
  } catch (...) {
    failure = std::current_exception();
  }

  if (Errormsg::verboseFlag || printStats) Stats::print(stderr, "Timings:\n");
  OutOfMemory::setStage("writing the outputs");
  try {
    if (failure) noteFailureInLog(describe(failure));
    closeOutputs();
    // No output lands on a header the parse read, failed run or not.
    if (refuseOutputsOverFilesRead()) {
      abandonOutputs();
      return 2;
    }
    // Only a run that succeeded replaces its output files; the log is the
    // record of every run.
    if (!failure)
      commitOutputs();
    else
      commitLog();
  } catch (...) {
    abandonOutputs();
    throw;
  }
  abandonOutputs();

  if (!failure) return 0;
  std::printf("Uncaught exception: %s\n", describe(failure).c_str());
  return 2;
}

int runProgram(int argc, char **argv, ProcessHandlers handlers) {
  if (handlers == ProcessHandlers::Install) {
    OutputFiles::removeTemporariesOnSignals();
    OutOfMemory::install();
  }
  std::vector<std::string> args(argv, argv + argc);
  int status = 2;
  std::exception_ptr escaped;
  runOnLargeStack([&] {
    try {
      status = wrapMain(args);
    } catch (...) {
      escaped = std::current_exception();
    }
  });
  if (escaped) {
    std::fflush(stdout);
    std::fprintf(stderr, "Uncaught exception: %s\n", describe(escaped).c_str());
    return 2;
  }
  return status;
}

namespace {
bool leftToExit = false;
} // namespace

void leaveMemoryToExit() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  leftToExit = true;
#endif
}

bool memoryLeftToExit() {
  return leftToExit;
}

void exitProcess(int status) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers report leaks and set the status from exit handlers.
  std::exit(status);
#else
  std::fflush(nullptr);
  _exit(status);
#endif
}

} // namespace Main
