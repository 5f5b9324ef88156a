#pragma once

// Text held once for the whole process: string literals and the spellings
// of constants. A node keeps one pointer instead of a string of its own, so
// that expressions stay trivially destructible and need no record in their
// arena.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cil {

class SharedText {
public:
  SharedText() : text_(&none()) {}
  // Keeps a copy of `text` (one per distinct text) for the rest of the run.
  explicit SharedText(std::string_view text);

  const std::string &str() const { return *text_; }
  operator const std::string &() const { return *text_; }
  operator std::string_view() const { return *text_; }
  std::size_t size() const { return text_->size(); }
  bool empty() const { return text_->empty(); }

  friend bool operator==(SharedText a, SharedText b) {
    return a.text_ == b.text_ || *a.text_ == *b.text_;
  }

private:
  friend class OptionalSharedText;
  explicit SharedText(const std::string *text) : text_(text) {}
  static const std::string &none();
  const std::string *text_;
};

// A SharedText or none, in the room of one pointer: constants hold one,
// and a program has hundreds of thousands of constants.
class OptionalSharedText {
public:
  OptionalSharedText() = default;
  OptionalSharedText(std::nullopt_t) {}
  OptionalSharedText(SharedText text) : text_(text.text_) {}

  bool has_value() const { return text_ != nullptr; }
  explicit operator bool() const { return text_ != nullptr; }
  SharedText operator*() const { return SharedText(text_); }

  friend bool operator==(OptionalSharedText a, OptionalSharedText b) {
    if (!a.text_ || !b.text_) return a.text_ == b.text_;
    return *a == *b;
  }

private:
  const std::string *text_ = nullptr;
};

} // namespace cil
