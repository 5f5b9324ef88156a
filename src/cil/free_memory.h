#pragma once

namespace cil {

// Hands memory that the allocator keeps for reuse back to the system, so that
// a big structure just freed (the last parsed file's Clang state) lowers the
// peak instead of staying resident beside what is built next. Not after
// every file: the next file's Clang state reuses that memory, and handing it
// back only to fault it in again cost a 160-file run a third of its time.
void returnFreeMemory();

} // namespace cil
