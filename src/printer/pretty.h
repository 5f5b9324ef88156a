#pragma once

// The document layout engine behind all printed C: documents are ropes of
// text, hard lines, soft breaks and indentation marks, built in a DocArena
// and rendered piece by piece. Rendering never recurses, so documents of any
// depth print.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cil::pretty {

struct DocNode {
  enum Kind : std::uint8_t { Text, Line, Break, Align, Unalign, LeftFlush, Concat };
  Kind kind;
  std::uint32_t length = 0; // Text
  const char *chars = nullptr;
  const DocNode *left = nullptr; // Concat
  const DocNode *right = nullptr;
};

// A document; the null pointer is the empty document ("nil").
class Doc {
public:
  Doc() = default;
  explicit Doc(const DocNode *node) : node_(node) {}
  const DocNode *node() const { return node_; }
  bool isNil() const { return node_ == nullptr; }

private:
  const DocNode *node_ = nullptr;
};

// Owns the nodes and characters of the documents built while it is current.
// Memory is reused after reset(), so printing global after global does not
// allocate once the largest global has been seen.
class DocArena {
public:
  DocArena() = default;
  DocArena(const DocArena &) = delete;
  DocArena &operator=(const DocArena &) = delete;

  DocNode *node();
  const char *copy(std::string_view s);
  void reset();

private:
  void *allocate(std::size_t size, std::size_t align);
  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::vector<std::size_t> capacities_;
  std::size_t chunk_ = 0; // the chunk in use
  std::size_t used_ = 0;
};

// Makes `arena` the one that the document builders below use, for the
// lifetime of the scope; scopes nest.
class DocScope {
public:
  explicit DocScope(DocArena &arena);
  ~DocScope();
  DocScope(const DocScope &) = delete;
  DocScope &operator=(const DocScope &) = delete;

private:
  DocArena *previous_;
};

// Builders (in the current arena). text copies its characters; a `\n` in it
// becomes a hard line break when rendered.
Doc text(std::string_view s);
Doc num(long long n);
Doc line();
Doc brk();
Doc align();
Doc unalign();
Doc leftflush();
Doc operator+(Doc a, Doc b);
inline Doc &operator+=(Doc &a, Doc b) {
  return a = a + b;
}
inline Doc operator+(Doc a, std::string_view s) {
  return a + text(s);
}
inline Doc operator+(std::string_view s, Doc b) {
  return text(s) + b;
}
// The docs with `sep` between consecutive ones.
Doc join(const std::vector<Doc> &docs, Doc sep);
// `n` spaces, an align mark, d, unalign.
Doc indent(int n, Doc d);

// Where rendered text goes: a string, optionally drained to a FILE* in
// large blocks. Raw writes bypass the layout engine (no column counting).
class Output {
public:
  Output() = default;
  explicit Output(std::FILE *file) : file_(file) {}
  ~Output() { flush(); }
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  void write(std::string_view s) {
    buffer_.append(s);
    if (file_ && buffer_.size() >= kDrainSize) flush();
  }
  void write(char c) { buffer_.push_back(c); }
  void flush();
  // The text written so far (string outputs only).
  const std::string &str() const { return buffer_; }

private:
  static constexpr std::size_t kDrainSize = 1 << 16;
  std::string buffer_;
  std::FILE *file_ = nullptr;
};

// The overflow flag of fast-mode rendering: engine-wide, it carries over from
// one rendered piece to the next and only a line break clears it.
extern constinit thread_local bool overflowFlag;

// Renders d as one piece starting at column 0 with width w, in CIL's fast
// mode: a soft break becomes a line break only once the line is already past
// the width. Align marks nested deeper than cil::printDepth are elided.
void render(Output &out, Doc d, int width = 80);
// Renders into a fresh string.
std::string sprint(Doc d, int width = 80);

} // namespace cil::pretty

namespace cil {
extern int printDepth; // see printer.h
} // namespace cil
