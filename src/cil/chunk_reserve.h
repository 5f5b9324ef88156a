#pragma once

// Large arena chunks mapped and touched ahead of use. The first touch of
// fresh memory makes the kernel zero its pages, which on a virtual machine
// costs about as much again as building the nodes that go there. While one
// thread converts and translates, another core is often idle: a helper
// thread there keeps a few chunks mapped and touched, and the arenas take
// them before mapping their own.

#include <cstddef>

namespace cil {

// Maps `size` bytes on a huge-page boundary and asks for huge pages; nullptr
// when the system refuses the mapping.
std::byte *mapLargeChunk(std::size_t size);

// From the first chunk of `chunkSize` bytes asked for on, a helper thread
// keeps `ahead` touched chunks of that size (from mapLargeChunk) ready. Once
// per process; without a thread nothing is kept.
void faultChunksAhead(std::size_t chunkSize, unsigned ahead);

// Ends the helper for good and unmaps the chunks nobody took.
void stopFaultingChunksAhead();

// Touches `bytes` of the allocator's memory on a thread of its own and frees
// it again. jemalloc, with one arena for every thread, keeps those pages,
// and what the parse allocates next reuses them instead of faulting fresh
// ones in. Nothing without jemalloc: the C library's malloc would give
// blocks that size back to the system at once.
void warmAllocator(std::size_t bytes);

// A chunk of `size` bytes that the helper touched, or nullptr when none is
// ready or none of that size is kept. It is freed as mapLargeChunk's are.
std::byte *takeFaultedChunk(std::size_t size);

} // namespace cil
