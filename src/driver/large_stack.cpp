/*
 * Picks a stack size from the address-space limit and starts a thread with it, halving the size
 * after each failed attempt; the new thread turns on its overflow guard before running the work.
 */
#include "driver/large_stack.h"

#include "driver/stack_guard.h"

#include <sys/resource.h>

#include <algorithm>

namespace Main {

namespace {

constexpr std::size_t largestStack = std::size_t{4} << 30;
// Below this a thread's stack is no better than the process's own.
constexpr std::size_t smallestStack = std::size_t{16} << 20;

void *runGuarded(void *arg) {
  guardStackOverflow();
  (*static_cast<const std::function<void()> *>(arg))();
  return nullptr;
}

} // namespace

std::size_t largeStackSize(unsigned threads) {
  std::size_t size = largestStack;
  struct rlimit limit;
  // An 8 GB limit with 2 threads gives 1 GB each; zero threads count as one, which avoids dividing
  // by zero.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    size = std::min<std::size_t>(size, limit.rlim_cur / 4 / std::max(threads, 1u));
  return size;
}

bool startLargeStackThread(pthread_t &thread, const std::function<void()> &work, std::size_t size) {
  // A 64 MB request tries 64, 32, then 16 MB; one below 16 MB fails without an attempt.
  for (; size >= smallestStack; size /= 2) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool started =
        pthread_attr_setstacksize(&attr, size) == 0 &&
        pthread_create(&thread, &attr, runGuarded, const_cast<std::function<void()> *>(&work)) == 0;
    pthread_attr_destroy(&attr);
    if (started) return true;
  }
  return false;
}

} // namespace Main
