#include "driver/main.h"

#include "cil/errormsg.h"
#include "driver/options.h"
#include "driver/output_files.h"
#include "driver/outputs.h"
#include "driver/pipeline.h"
#include "driver/stack_guard.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <new>

namespace Main {

namespace {

// Deep expressions and long else-if chains recurse deeply in every stage.
constexpr std::size_t pipelineStackSize = std::size_t{4} << 30;
// Below this the thread's stack is no better than the process's own.
constexpr std::size_t smallestPipelineStack = std::size_t{16} << 20;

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

// Runs `work` on a thread with a large stack and waits for it. Under a limit
// on address space the largest stack that can be had is taken; without any
// thread, `work` runs on the current one. The overflow guard is on either way.
void runOnLargeStack(const std::function<void()> &work) {
  auto run = [](void *arg) -> void * {
    guardStackOverflow();
    (*static_cast<const std::function<void()> *>(arg))();
    return nullptr;
  };
  // Under a limit on address space, the stack takes at most a quarter of it:
  // the rest is for the program itself.
  std::size_t first = pipelineStackSize;
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    first = std::min<std::size_t>(first, limit.rlim_cur / 4);
  for (std::size_t size = first; size >= smallestPipelineStack; size /= 2) {
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) != 0) break;
    bool started =
        pthread_attr_setstacksize(&attr, size) == 0 &&
        pthread_create(&thread, &attr, run, const_cast<std::function<void()> *>(&work)) == 0;
    pthread_attr_destroy(&attr);
    if (started) {
      pthread_join(thread, nullptr);
      return;
    }
  }
  run(const_cast<std::function<void()> *>(&work));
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
  try {
    closeOutputs();
    // Only a run that succeeded replaces its output files.
    if (!failure) commitOutputs();
  } catch (...) {
    abandonOutputs();
    throw;
  }
  abandonOutputs();

  if (!failure) return 0;
  std::printf("Uncaught exception: %s\n", describe(failure).c_str());
  return 2;
}

int runProgram(int argc, char **argv) {
  OutputFiles::removeTemporariesOnSignals();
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

} // namespace Main
