#pragma once

// Threads with stacks large enough for deeply nested input: deep
// expressions and long else-if chains recurse deeply in every stage.

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace Main {

// The stack each of `threads` threads gets: 4 GB (address space only; pages
// are used as they are touched), or under a limit on address space a share
// of a quarter of it, so that the rest stays for the program itself.
std::size_t largeStackSize(unsigned threads = 1);

// Starts `work` on a new thread with a stack of `size` bytes, or the largest
// that can be had down to 16 MB; the overflow guard is on in it. `work` must
// outlive the thread. Returns false when no such thread can be started.
bool startLargeStackThread(pthread_t &thread, const std::function<void()> &work, std::size_t size);

} // namespace Main
