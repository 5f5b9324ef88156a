#pragma once

namespace cil {

// Hands memory that the allocator keeps for reuse back to the system, so that
// a big structure just freed (a parsed file's Clang state) lowers the peak
// instead of staying resident beside what is built next.
void returnFreeMemory();

} // namespace cil
