#pragma once

namespace Main {
// Runs the whole program on the command line and returns the exit status.
int wrapMain(int argc, char **argv);
} // namespace Main
