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

// The program entry: wrapMain on a thread with a large stack, under the
// last-resort guard. Returns the exit status.
int runProgram(int argc, char **argv);

} // namespace Main
