#include "cil/chunk_reserve.h"

#include <sys/mman.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// jemalloc's control interface, when the program is linked with it.
extern "C" int mallctl(const char *name, void *oldp, std::size_t *oldlenp, void *newp,
                       std::size_t newlen) __attribute__((weak));

namespace cil {

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kPage = 4096;

class Reserve {
public:
  Reserve() = default;
  Reserve(const Reserve &) = delete;
  Reserve &operator=(const Reserve &) = delete;
  // Only reached by an exit that runs destructors (tests, sanitizer builds).
  ~Reserve() { stop(); }

  void enable(std::size_t chunkSize, unsigned ahead) {
    std::lock_guard<std::mutex> hold(lock_);
    if (enabled_ || stopping_) return;
    enabled_ = true;
    chunkSize_ = chunkSize;
    ahead_ = ahead;
  }

  // Lets the helper end and gives back what it made and nobody took.
  void stop() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (helper_.joinable()) helper_.join();
    std::lock_guard<std::mutex> hold(lock_);
    for (std::byte *chunk : ready_)
      munmap(chunk, chunkSize_);
    ready_.clear();
  }

  std::byte *take(std::size_t size) {
    std::byte *chunk = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!enabled_ || stopping_ || size != chunkSize_) return nullptr;
      // The first large chunk shows a big model under way: only then is
      // memory faulted in ahead.
      if (!helper_.joinable()) startHelper();
      if (ready_.empty()) return nullptr;
      chunk = ready_.back();
      ready_.pop_back();
    }
    wake_.notify_one();
    return chunk;
  }

private:
  void startHelper() {
    try {
      helper_ = std::thread([this] { run(); });
    } catch (const std::system_error &) {
      enabled_ = false; // the arenas map their own chunks
    }
  }

  void run() {
    for (;;) {
      {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [&] { return stopping_ || ready_.size() < ahead_; });
        if (stopping_) return;
      }
      std::byte *chunk = mapLargeChunk(chunkSize_);
      if (!chunk) return;
      // One write per page faults it in (a huge page at its first).
      for (std::size_t at = 0; at < chunkSize_; at += kPage)
        *reinterpret_cast<volatile unsigned char *>(chunk + at) = 0;
      std::lock_guard<std::mutex> hold(lock_);
      ready_.push_back(chunk);
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<std::byte *> ready_;
  std::size_t chunkSize_ = 0;
  unsigned ahead_ = 0;
  bool enabled_ = false;
  bool stopping_ = false;
  std::thread helper_;
};

Reserve &reserve() {
  static Reserve theReserve;
  return theReserve;
}

} // namespace

std::byte *mapLargeChunk(std::size_t size) {
  // Over-map so that the chunk can start on a huge-page boundary.
  std::size_t mapped = size + kHugePage;
  void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto *base = static_cast<std::byte *>(p);
  auto address = reinterpret_cast<std::uintptr_t>(base);
  std::size_t lead = (kHugePage - address % kHugePage) % kHugePage;
  if (lead) munmap(base, lead);
  std::size_t tail = mapped - lead - size;
  if (tail) munmap(base + lead + size, tail);
  madvise(base + lead, size, MADV_HUGEPAGE); // a hint: failure is harmless
  return base + lead;
}

void faultChunksAhead(std::size_t chunkSize, unsigned ahead) {
  reserve().enable(chunkSize, ahead);
}

void stopFaultingChunksAhead() {
  reserve().stop();
}

std::byte *takeFaultedChunk(std::size_t size) {
  return reserve().take(size);
}

void warmAllocator(std::size_t bytes) {
  if (!mallctl || bytes == 0) return;
  constexpr std::size_t kBlock = 1024 * 1024;
  try {
    std::thread([bytes] {
      std::vector<void *> blocks;
      for (std::size_t done = 0; done < bytes; done += kBlock) {
        void *block = std::malloc(kBlock);
        if (!block) break;
        for (std::size_t at = 0; at < kBlock; at += kPage)
          static_cast<volatile unsigned char *>(block)[at] = 0;
        blocks.push_back(block);
      }
      for (void *block : blocks)
        std::free(block);
    }).detach();
  } catch (const std::system_error &) {
    // Then the parse faults its pages in itself.
  }
}

} // namespace cil
