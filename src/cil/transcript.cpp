#include "cil/transcript.h"

namespace Errormsg {

namespace {
thread_local Transcript *recording = nullptr;
} // namespace

void Transcript::add(std::FILE *stream, std::string_view text) {
  // Consecutive writes to one stream stay one piece.
  if (!pieces_.empty() && pieces_.back().first == stream)
    pieces_.back().second += text;
  else
    pieces_.emplace_back(stream, std::string(text));
}

void Transcript::replay() {
  for (const auto &[stream, text] : pieces_) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
  }
  pieces_.clear();
}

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
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

} // namespace Errormsg
