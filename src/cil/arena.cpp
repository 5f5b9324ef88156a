#include "cil/arena.h"

#include <sys/mman.h>

#include <cstdint>

namespace cil {

namespace {

// Sanitizer builds keep every chunk on the heap, where the sanitizer sees it.
#ifdef VARNEL_SANITIZE
constexpr bool useMappedChunks = false;
#else
constexpr bool useMappedChunks = true;
#endif

} // namespace

Arena::Chunk Arena::newChunk(std::size_t size) {
  if (useMappedChunks && size >= kLargeChunkSize) {
    // Over-map so that the chunk can start on a huge-page boundary.
    std::size_t mapped = size + kLargeChunkSize;
    void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      auto *base = static_cast<std::byte *>(p);
      auto address = reinterpret_cast<std::uintptr_t>(base);
      std::size_t lead = (kLargeChunkSize - address % kLargeChunkSize) % kLargeChunkSize;
      if (lead) munmap(base, lead);
      std::size_t tail = mapped - lead - size;
      if (tail) munmap(base + lead + size, tail);
      madvise(base + lead, size, MADV_HUGEPAGE); // a hint: failure is harmless
      return {base + lead, size, true};
    }
  }
  return {new std::byte[size], size, false};
}

void Arena::freeChunk(Chunk chunk) {
  if (chunk.mapped)
    munmap(chunk.memory, chunk.size);
  else
    delete[] chunk.memory;
}

} // namespace cil
