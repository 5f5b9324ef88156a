#include "driver/stack_guard.h"

#include "driver/output_files.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace Main {

namespace {

// The low end of the stack of the thread that faults (each guarded thread
// notes its own).
thread_local std::uintptr_t stackLow = 0;
struct sigaction previousSegv {};
struct sigaction previousBus {};

// A thread's alternate signal stack, given back when the thread ends.
struct AlternateStack {
  std::unique_ptr<char[]> memory;
  ~AlternateStack() {
    if (!memory) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
};
thread_local AlternateStack alternate;

// The guard page lies just below the stack; a frame larger than a page can
// jump over it, so a margin around the low end counts as well.
constexpr std::uintptr_t margin = std::uintptr_t{1} << 20;

void onFault(int signal, siginfo_t *info, void *) {
  // Whatever happens next, no half-written output is left behind.
  OutputFiles::removeTemporaries();
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (stackLow != 0 && address + margin >= stackLow && address < stackLow + margin) {
    OutputFiles::writeAll(2, "Error: the input nests too deeply: out of stack space\n");
    OutputFiles::writeAll(1, "Uncaught exception: Stack_overflow\n");
    _exit(2);
  }
  // Not an overflow: let the fault happen again with the action that was
  // there before (a sanitizer's report, or the default crash).
  sigaction(signal, signal == SIGSEGV ? &previousSegv : &previousBus, nullptr);
}

} // namespace

void guardStackOverflow() {
  pthread_attr_t attr;
  void *base = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  bool known = pthread_attr_getstack(&attr, &base, &size) == 0;
  pthread_attr_destroy(&attr);
  if (!known) return;
  stackLow = reinterpret_cast<std::uintptr_t>(base);

  // The handler needs a stack of its own: the thread's is exhausted. One
  // that is already there (a sanitizer's) serves as well and stays its owner's.
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0) return;
  if (current.ss_flags & SS_DISABLE) {
    constexpr std::size_t alternateSize = 1 << 16;
    alternate.memory = std::make_unique<char[]>(alternateSize);
    stack_t altStack{};
    altStack.ss_sp = alternate.memory.get();
    altStack.ss_size = alternateSize;
    if (sigaltstack(&altStack, nullptr) != 0) return;
  }
  // The handler is the process's; it is installed once, so that the action
  // it falls back to is never itself.
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previousSegv);
    sigaction(SIGBUS, &action, &previousBus);
  });
}

} // namespace Main
