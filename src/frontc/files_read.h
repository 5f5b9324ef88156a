#pragma once

// Records what one parse read (sources, headers, forced includes); the list
// itself is in frontc.h.

namespace clang {
class SourceManager;
} // namespace clang

namespace Frontc {

// Adds every file the parse loaded; safe from several parsing threads.
void noteFilesRead(const clang::SourceManager &sources);

} // namespace Frontc
