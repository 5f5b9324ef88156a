#pragma once

// The run from process start to exit: the last-resort guard, the large stack
// the pipeline runs on, and the end-of-run work.

#include <string>
#include <vector>

namespace Main {

// Runs main, then the end-of-run work (timings, closing the outputs), and
// returns the exit status: 0 after a completed run, 2 after a failure, which
// is reported as "Uncaught exception: <description>" on standard output. A bad
// command line or a help request skips the end-of-run work. A failure of the
// end-of-run work itself escapes.
int wrapMain(const std::vector<std::string> &args);

// What a run may change of the whole process: the handlers of the signals
// that end it (which remove its temporaries) and of a failed allocation. A
// host that has its own (a fuzzer: its timer is SIGALRM) keeps them.
enum class ProcessHandlers { Install, Keep };

// The program entry: wrapMain on a thread with a large stack, under the
// last-resort guard. Returns the exit status.
int runProgram(int argc, char **argv, ProcessHandlers handlers = ProcessHandlers::Install);

// Ends the process with `status` once runProgram has returned: the standard
// streams are flushed, and nothing else is torn down. The outputs are
// complete by then, and freeing the program and the fact records node by
// node only delays the exit that gives all of their memory back at once.
// Sanitizer builds exit normally.
[[noreturn]] void exitProcess(int status);

// For a process that calls exitProcess right after runProgram: the run leaves
// the program's memory to that exit instead of freeing it before the outputs
// are committed. Sanitizer builds free it as before.
void leaveMemoryToExit();
bool memoryLeftToExit();

} // namespace Main
