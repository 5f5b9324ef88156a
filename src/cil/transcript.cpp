/*
 * Sends reported text to its stream at once or, while the thread has a Recording alive, into that
 * recording's transcript for a later replay. What reaches standard error is also gathered, under a
 * lock, in one buffer shared by the threads while keepErrorCopy is on. Held-back text enters that
 * buffer at replay, not when it is emitted.
 */
#include "cil/transcript.h"

#include <mutex>

namespace Errormsg {

namespace {

thread_local Transcript *recording = nullptr;

std::mutex copyLock;
bool copying = false;
std::string copied;
constexpr std::size_t copyLimit = 256 * 1024;

void write(std::FILE *stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
  if (stream != stderr) return;
  std::lock_guard<std::mutex> hold(copyLock);
  if (!copying) return;
  copied += text;
  // The end tells why a run failed: the oldest half goes, at a line's end.
  if (copied.size() > copyLimit) {
    // Looks for a line end from 128 KiB before the end and cuts just after it; without one it cuts
    // at that point.
    std::size_t cut = copied.find('\n', copied.size() - copyLimit / 2);
    copied.erase(0, cut == std::string::npos ? copied.size() - copyLimit / 2 : cut + 1);
  }
}

} // namespace

void keepErrorCopy(bool on) {
  std::lock_guard<std::mutex> hold(copyLock);
  copying = on;
  // Switching off empties the copy too, so errorCopy has to be called first.
  copied.clear();
}

std::string errorCopy() {
  std::lock_guard<std::mutex> hold(copyLock);
  return copied;
}

void Transcript::add(std::FILE *stream, std::string_view text) {
  // Consecutive writes to one stream stay one piece.
  if (!pieces_.empty() && pieces_.back().first == stream)
    pieces_.back().second += text;
  else
    pieces_.emplace_back(stream, std::string(text));
}

void Transcript::replay() {
  for (const auto &[stream, text] : pieces_)
    write(stream, text);
  pieces_.clear();
}

// Recordings nest: the destructor brings back the outer one, so they must end in reverse order on
// the thread that made them.
Recording::Recording(Transcript &transcript) : previous_(recording) {
  recording = &transcript;
}

Recording::~Recording() {
  recording = previous_;
}

void emit(std::FILE *stream, std::string_view text) {
  if (recording) {
    recording->add(stream, text);
    return;
  }
  write(stream, text);
}

} // namespace Errormsg
