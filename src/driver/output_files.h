#pragma once

// Output files that a failed run leaves as they were. A regular file (or a
// name that does not exist yet) is written to a new temporary file in the
// same folder and renamed over its target only when the run succeeds; a
// device, FIFO or other special file is written in place. Symbolic links are
// followed: the temporary lies next to the file the link points to.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace Main::OutputFiles {

struct Prepared {
  int id = -1; // -1: nothing could be prepared; errno tells why
  int fd = -1; // open for writing, or -1 when `wantFd` was false
  bool special = false;
  std::string writePath; // the temporary, or the file itself
};

// Prepares `target` for the output described by `role` ("default file"),
// which messages use.
Prepared prepare(const std::string &target, const std::string &role, bool wantFd = true);

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N name. Such an output is written through the descriptor the
// process already has, whatever it leads to: replacing what the link points
// at would lose what the caller wrote there before and after the run.
std::optional<int> namedDescriptor(const std::string &name);

// A file the run reads, described for messages ("input file", "header").
struct ReadFile {
  std::string name;
  std::string kind;
  // Its identity when known already (Clang's); else the name is looked up.
  std::optional<std::pair<dev_t, ino_t>> identity = std::nullopt;
};

// A message naming both files when an output is one of the files the run
// reads or the same regular file as another output; empty when all is well.
std::string findConflict(const std::vector<ReadFile> &reads);
// The same check for one prepared output only.
std::string findConflict(int id, const std::vector<ReadFile> &reads);

// Gives up a prepared output (the option was repeated, or the run stops):
// its temporary is removed. Does not close the fd.
void drop(int id);

// Renames one temporary over its target. Returns false with errno set.
bool commit(int id);
// Commits the prepared outputs `ids` (all of them when empty) with the
// ending signals held, so that a signal leaves either every old file or
// every new one; throws SysError naming the first failure.
void commitAll(const std::vector<int> &ids = {});
// Drops every prepared output.
void dropAll();

// Writes all of `text` to `fd` with write(2) alone: safe in a signal
// handler, and when the heap is exhausted.
void writeAll(int fd, const char *text) noexcept;

// Removes every temporary now; safe inside a signal handler.
void removeTemporaries() noexcept;

// SIGINT, SIGTERM, SIGHUP and the other signals that end a run, and the
// crashes (SIGABRT, SIGILL, SIGFPE), remove the temporaries, then end the
// process as they would have.
void removeTemporariesOnSignals();
// Puts back what the process did on those signals before.
void restoreSignals();

} // namespace Main::OutputFiles
