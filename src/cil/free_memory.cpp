#include "cil/free_memory.h"

#include <malloc.h>

#include <cstddef>

// jemalloc's control interface, when the program is linked with it.
extern "C" int mallctl(const char *name, void *oldp, std::size_t *oldlenp, void *newp,
                       std::size_t newlen) __attribute__((weak));

namespace cil {

void returnFreeMemory() {
  // "arena.4096" stands for every arena (MALLCTL_ARENAS_ALL).
  if (mallctl) {
    mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
    return;
  }
  malloc_trim(0);
}

} // namespace cil
