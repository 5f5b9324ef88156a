#include "cil/shared_text.h"

#include <mutex>
#include <unordered_set>

namespace cil {

const std::string &SharedText::none() {
  static const std::string none;
  return none;
}

SharedText::SharedText(std::string_view text) {
  if (text.empty()) {
    text_ = &none();
    return;
  }
  // Node-based: a string never moves once inserted. Files are converted on
  // several threads at once.
  static std::unordered_set<std::string> texts;
  static std::mutex lock;
  std::lock_guard<std::mutex> held(lock);
  text_ = &*texts.emplace(text).first;
}

} // namespace cil
