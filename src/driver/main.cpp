#include "driver/main.h"

#include "cil/errormsg.h"
#include "driver/options.h"
#include "driver/outputs.h"
#include "driver/pipeline.h"
#include "driver/stack_guard.h"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <new>

namespace Main {

namespace {

// Deep expressions and long else-if chains recurse deeply in every stage.
constexpr std::size_t pipelineStackSize = std::size_t{4} << 30;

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

// Runs `work` on a thread with a large stack and waits for it; on the current
// thread when no such thread can be made.
void runOnLargeStack(const std::function<void()> &work) {
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0 &&
                 pthread_attr_setstacksize(&attr, pipelineStackSize) == 0 &&
                 pthread_create(
                     &thread, &attr,
                     [](void *arg) -> void * {
                       guardStackOverflow();
                       (*static_cast<const std::function<void()> *>(arg))();
                       return nullptr;
                     },
                     const_cast<std::function<void()> *>(&work)) == 0;
  pthread_attr_destroy(&attr);
  if (started)
    pthread_join(thread, nullptr);
  else
    work();
}

} // namespace

int wrapMain(const std::vector<std::string> &args) {
  std::exception_ptr failure;
  try {
    Main::main(args);
  } catch (const CommandLineExit &exit) {
    return exit.status;
  } catch (...) {
    failure = std::current_exception();
  }

  if (Errormsg::verboseFlag || printStats) Stats::print(stderr, "Timings:\n");
  closeOutputs();

  if (!failure) return 0;
  std::printf("Uncaught exception: %s\n", describe(failure).c_str());
  return 2;
}

int runProgram(int argc, char **argv) {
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
