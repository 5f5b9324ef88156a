/*
 * Supplies an arena's chunks from mapped memory or from the heap, and gives each back the way it
 * came. The mapped flag in the chunk carries that choice from newChunk to freeChunk.
 */
#include "cil/arena.h"

#include "cil/chunk_reserve.h"

#include <sys/mman.h>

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
    std::byte *memory = takeFaultedChunk(size);
    if (!memory) memory = mapLargeChunk(size);
    if (memory) return {memory, size, true};
  }
  // Small chunks end here, and so does a large one whose mapping failed.
  return {new std::byte[size], size, false};
}

void Arena::faultLargeChunksAhead(unsigned ahead) {
  if (useMappedChunks) faultChunksAhead(kLargeChunkSize, ahead);
}

void Arena::stopFaultingAhead() {
  stopFaultingChunksAhead();
}

void Arena::freeChunk(Chunk chunk) {
  if (chunk.mapped)
    munmap(chunk.memory, chunk.size);
  else
    delete[] chunk.memory;
}

} // namespace cil
