#pragma once

#include <cstddef>
#include <memory>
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
    for (auto it = destructors_.rbegin(); it != destructors_.rend(); ++it)
      it->destroy(it->object);
  }

  template <class T, class... Args> T *make(Args &&...args) {
    void *memory = allocate(sizeof(T), alignof(T));
    T *object = ::new (memory) T(std::forward<Args>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T>)
      destructors_.push_back({object, [](void *p) { static_cast<T *>(p)->~T(); }});
    return object;
  }

private:
  struct Destructor {
    void *object;
    void (*destroy)(void *);
  };
  static constexpr std::size_t kChunkSize = 64 * 1024;

  void *allocate(std::size_t size, std::size_t align) {
    std::size_t offset = (used_ + align - 1) & ~(align - 1);
    if (chunks_.empty() || offset + size > capacity_) {
      std::size_t capacity = size + align > kChunkSize ? size + align : kChunkSize;
      chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(capacity));
      capacity_ = capacity;
      offset = 0;
      // new[] of std::byte is aligned for any fundamental type.
    }
    used_ = offset + size;
    return chunks_.back().get() + offset;
  }

  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
  std::vector<Destructor> destructors_;
};

} // namespace cil
