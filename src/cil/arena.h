#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace cil {

// Bump allocator for model nodes. Nodes are never freed one by one: the arena
// runs their destructors, newest first, when it dies.
class Arena {
public:
  Arena() = default;
  Arena(const Arena &) = delete;
  Arena &operator=(const Arena &) = delete;
  ~Arena() {
    for (const DestructorBlock *block = destructors_; block; block = block->previous)
      for (std::size_t i = block->used; i-- > 0;)
        block->items[i].destroy(block->items[i].object);
    for (const Chunk &chunk : chunks_)
      freeChunk(chunk);
  }

  // From the first large chunk on, large chunks are mapped and touched
  // ahead of use on a helper thread (see chunk_reserve.h), until stopped.
  static void faultLargeChunksAhead(unsigned ahead);
  static void stopFaultingAhead();

  // Whether `p` points into this arena's memory. Linear in the chunks,
  // which double in size: a few dozen for the largest models.
  bool owns(const void *p) const {
    auto *byte = static_cast<const std::byte *>(p);
    for (const Chunk &chunk : chunks_)
      if (byte >= chunk.memory && byte < chunk.memory + chunk.size) return true;
    return false;
  }

  template <class T, class... Args> T *make(Args &&...args) {
    void *memory = allocate(sizeof(T), alignof(T));
    T *object = ::new (memory) T(std::forward<Args>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T>)
      noteDestructor(object, [](void *p) { static_cast<T *>(p)->~T(); });
    return object;
  }

private:
  struct Destructor {
    void *object;
    void (*destroy)(void *);
  };
  // The destructors to run live in the arena itself, in blocks: a growing
  // vector of them would, while it moves, hold them three times over.
  struct DestructorBlock {
    static constexpr std::size_t kSize = 254;
    DestructorBlock *previous;
    std::size_t used;
    Destructor items[kSize];
  };
  static_assert(std::is_trivially_destructible_v<DestructorBlock>);

  void noteDestructor(void *object, void (*destroy)(void *)) {
    if (!destructors_ || destructors_->used == DestructorBlock::kSize) {
      auto *block = static_cast<DestructorBlock *>(
          allocate(sizeof(DestructorBlock), alignof(DestructorBlock)));
      block->previous = destructors_;
      block->used = 0;
      destructors_ = block;
    }
    destructors_->items[destructors_->used++] = {object, destroy};
  }

  // Chunks double from 64 KiB up to 2 MiB; big chunks are backed by huge pages
  // where the system allows, as walks over the model are mostly pointer
  // chasing and a large program's model spans hundreds of megabytes.
  static constexpr std::size_t kFirstChunkSize = 64 * 1024;
  static constexpr std::size_t kLargeChunkSize = 2 * 1024 * 1024;

  struct Chunk {
    std::byte *memory;
    std::size_t size;
    bool mapped;
  };
  static Chunk newChunk(std::size_t size);
  static void freeChunk(Chunk chunk);

  void *allocate(std::size_t size, std::size_t align) {
    std::size_t offset = (used_ + align - 1) & ~(align - 1);
    if (chunks_.empty() || offset + size > capacity_) {
      grow(size + align);
      offset = 0;
    }
    used_ = offset + size;
    return chunks_.back().memory + offset;
  }

  void grow(std::size_t atLeast) {
    std::size_t size = chunks_.empty() ? kFirstChunkSize : std::min(capacity_ * 2, kLargeChunkSize);
    if (size < atLeast) size = atLeast;
    chunks_.push_back(newChunk(size));
    capacity_ = size;
  }

  std::vector<Chunk> chunks_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
  DestructorBlock *destructors_ = nullptr;
};

} // namespace cil
