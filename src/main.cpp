#include "driver/main.h"

// Settings for jemalloc, which release builds link when it is available: a
// run allocates hundreds of megabytes of small, pointer-linked nodes, so huge
// pages save most of the page faults and TLB misses. Ignored otherwise.
extern "C" {
extern const char *malloc_conf;
const char *malloc_conf = "thp:always,metadata_thp:always";
}

int main(int argc, char **argv) {
  Main::leaveMemoryToExit();
  Main::exitProcess(Main::runProgram(argc, argv));
}
