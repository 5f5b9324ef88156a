#include "cil/free_memory.h"

#include <malloc.h>

#include <cstddef>

// jemalloc's control interface, when the program is linked with it.
extern "C" int mallctl(const char *name, void *oldp, std::size_t *oldlenp, void *newp,
                       std::size_t newlen) __attribute__((weak));

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VARNEL_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define VARNEL_OWN_ALLOCATOR 1
#endif
#endif

namespace cil {

void returnFreeMemory() {
  // "arena.4096" stands for every arena (MALLCTL_ARENAS_ALL).
  if (mallctl) {
    mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
    return;
  }
#ifndef VARNEL_OWN_ALLOCATOR
  // Only when the C library's malloc is the one in use: under a sanitizer
  // it never started, and the first malloc_trim would start it on this
  // thread without counting the thread in, so that two workers doing so at
  // once break its bookkeeping and the process aborts when they end.
  malloc_trim(0);
#endif
}

} // namespace cil
