#pragma once

// What a thread's reporters write, held back so that work done on several
// threads can be reported as if it had been done one piece after the other.

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Errormsg {

// The text one piece of work wrote, stream by stream, in the order written.
class Transcript {
public:
  void add(std::FILE *stream, std::string_view text);
  // Writes every piece to its stream, flushing each, and forgets them.
  void replay();

private:
  std::vector<std::pair<std::FILE *, std::string>> pieces_;
};

// While one of these lives, the reporters of its thread (messages, log,
// Clang's diagnostics) write into `transcript` instead of their streams.
class Recording {
public:
  explicit Recording(Transcript &transcript);
  ~Recording();
  Recording(const Recording &) = delete;
  Recording &operator=(const Recording &) = delete;

private:
  Transcript *previous_;
};

// Writes `text` to `stream` and flushes it, or adds it to the transcript
// this thread is recording.
void emit(std::FILE *stream, std::string_view text);

// While on, what the reporters write to standard error is also kept (the
// last few hundred kilobytes), for the log of a run that fails.
void keepErrorCopy(bool on);
std::string errorCopy();

} // namespace Errormsg
