#pragma once

// Inputs nested deeper than even the large stack allows end the run with a
// message and exit status 2 instead of a crash.

namespace Main {

// Call on each thread that runs the pipeline or parses, first thing. A fault
// near the end of that thread's stack then writes "Uncaught exception:
// Stack_overflow" and exits with 2; any other fault stays a crash.
void guardStackOverflow();

} // namespace Main
