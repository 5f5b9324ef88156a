#include "driver/main.h"

// Settings for jemalloc, which release builds link when it is available: a
// run allocates hundreds of megabytes of small, pointer-linked nodes, so huge
// pages save most of the page faults and TLB misses. One arena for every
// thread: what a parsing thread frees (a file's Clang state) and what the
// writer frees is then reused by the merge and the translation on the main
// thread, instead of staying idle in the freeing thread's arena while fresh
// pages are faulted in. Ignored otherwise.
extern "C" {
extern const char *malloc_conf;
const char *malloc_conf = "thp:always,metadata_thp:always,narenas:1";
}

int main(int argc, char **argv) {
  Main::leaveMemoryToExit();
  Main::exitProcess(Main::runProgram(argc, argv));
}
