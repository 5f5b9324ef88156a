#pragma once

// Output files that a failed run leaves as they were. A regular file (or a
// name that does not exist yet) is written to a new temporary file in the
// same folder and renamed over its target only when the run succeeds; a
// device, FIFO or other special file is written in place. Symbolic links are
// followed: the temporary lies next to the file the link points to.

#include <string>
#include <vector>

namespace Main::OutputFiles {

enum class Mode {
  Replace, // written through a temporary, renamed over the target on success
  Append,  // written in place as the run goes (the log); never truncated here
};

struct Prepared {
  int id = -1; // -1: nothing could be prepared; errno tells why
  int fd = -1; // open for writing, or -1 when `wantFd` was false
  bool special = false;
  std::string writePath; // the temporary, or the file itself
};

// Prepares `target` for the output described by `role` ("default file"),
// which messages use. With Append, the file is opened without truncation
// and created when missing (`createdNow` remembers that).
Prepared prepare(const std::string &target, const std::string &role, Mode mode, bool wantFd = true);

// Gives up a prepared output (the option was repeated, or the run stops):
// its temporary is removed, as is a file Append created that was never
// started. Does not close the fd.
void drop(int id);

// Marks an Append output as in use: it is kept whatever happens next.
void start(int id);

// A message naming both files when an output is one of `inputs` or the same
// regular file as another output; empty when all is well.
std::string findConflict(const std::vector<std::string> &inputs);

// Renames one temporary over its target. Returns false with errno set.
bool commit(int id);
// Commits every prepared output; throws SysError naming the first failure.
void commitAll();
// Drops every prepared output.
void dropAll();

// Removes every temporary now; safe inside a signal handler.
void removeTemporaries() noexcept;

// SIGINT, SIGTERM, SIGHUP and the other signals that end a run remove the
// temporaries, then end the process as they would have.
void removeTemporariesOnSignals();

} // namespace Main::OutputFiles
