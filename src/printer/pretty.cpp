/*
 * Builds documents as trees of arena nodes and renders them to text in one pass from left to
 * right. The builders allocate from the thread's current arena, which DocScope selects, and
 * FastRenderer walks the finished tree with its own stack, turning marks into columns. Nodes and
 * characters live in the arena, so a document must be rendered before that arena is reset.
 * overflowFlag outlives each rendering, so a piece can start with its soft breaks already turning
 * into line breaks.
 */
#include "printer/pretty.h"

#include <algorithm>
#include <cstring>

namespace cil {
int printDepth = 10000000;
} // namespace cil

namespace cil::pretty {

constinit thread_local bool overflowFlag = false;

// ---------------------------------------------------------------- arena

namespace {
constexpr std::size_t kChunkSize = 256 * 1024;
thread_local DocArena *currentArena = nullptr;

DocArena &arena() {
  // Builders outside any scope use a per-thread arena that is never reset.
  if (!currentArena) {
    thread_local DocArena fallback;
    return fallback;
  }
  return *currentArena;
}

// These nodes carry no data, so one constant of each serves all documents and takes no arena
// space.
const DocNode lineNode{DocNode::Line};
const DocNode breakNode{DocNode::Break};
const DocNode alignNode{DocNode::Align};
const DocNode unalignNode{DocNode::Unalign};
const DocNode leftflushNode{DocNode::LeftFlush};
} // namespace

void *DocArena::allocate(std::size_t size, std::size_t align) {
  for (;;) {
    if (chunk_ < chunks_.size()) {
      // Rounds up to the alignment, which must be a power of two: used_ 13 with align 8 gives 16.
      std::size_t offset = (used_ + align - 1) & ~(align - 1);
      if (offset + size <= capacities_[chunk_]) {
        used_ = offset + size;
        return chunks_[chunk_].get() + offset;
      }
      // Later chunks exist only after a reset. One that is too small is not skipped; a new chunk
      // is inserted before it.
      if (chunk_ + 1 < chunks_.size() && size <= capacities_[chunk_ + 1]) {
        ++chunk_;
        used_ = 0;
        continue;
      }
    }
    std::size_t capacity = size + align > kChunkSize ? size + align : kChunkSize;
    // Keep the chunks in use in order: a new chunk goes right after the current one.
    std::size_t at = chunks_.empty() ? 0 : chunk_ + 1;
    // Both vectors must change at the same index. The new chunk holds at least `size` bytes from
    // offset 0, so the next turn of the loop succeeds.
    chunks_.insert(chunks_.begin() + at, std::make_unique<std::byte[]>(capacity));
    capacities_.insert(capacities_.begin() + at, capacity);
    chunk_ = at;
    used_ = 0;
  }
}

DocNode *DocArena::node() {
  return ::new (allocate(sizeof(DocNode), alignof(DocNode))) DocNode{};
}

const char *DocArena::copy(std::string_view s) {
  if (s.empty()) return "";
  // No terminating null is added; readers must use the node's length.
  char *p = static_cast<char *>(allocate(s.size(), 1));
  std::memcpy(p, s.data(), s.size());
  return p;
}

void DocArena::reset() {
  chunk_ = 0;
  used_ = 0;
}

DocScope::DocScope(DocArena &a) : previous_(currentArena) {
  currentArena = &a;
}
DocScope::~DocScope() {
  currentArena = previous_;
}

// ---------------------------------------------------------------- builders

Doc text(std::string_view s) {
  DocArena &a = arena();
  DocNode *n = a.node();
  n->kind = DocNode::Text;
  n->length = static_cast<std::uint32_t>(s.size());
  n->chars = a.copy(s);
  return Doc(n);
}

Doc num(long long n) {
  return text(std::to_string(n));
}
Doc line() {
  return Doc(&lineNode);
}
Doc brk() {
  return Doc(&breakNode);
}
Doc align() {
  return Doc(&alignNode);
}
Doc unalign() {
  return Doc(&unalignNode);
}
Doc leftflush() {
  return Doc(&leftflushNode);
}

// Dropping nil here means a Concat never has a null child, which lets the renderer push both sides
// untested.
Doc operator+(Doc a, Doc b) {
  if (a.isNil()) return b;
  if (b.isNil()) return a;
  DocNode *n = arena().node();
  n->kind = DocNode::Concat;
  n->left = a.node();
  n->right = b.node();
  return Doc(n);
}

// A nil entry still gets its separator: a, nil, b joined with "," gives "a,,b".
Doc join(const std::vector<Doc> &docs, Doc sep) {
  Doc result;
  bool first = true;
  for (Doc d : docs) {
    if (!first) result = result + sep;
    result = result + d;
    first = false;
  }
  return result;
}

Doc indent(int n, Doc d) {
  // The mark comes after the spaces, so from column 4 an indent of 2 aligns later lines at column
  // 6.
  return text(std::string(n, ' ')) + align() + d + unalign();
}

// ---------------------------------------------------------------- output

void Output::flush() {
  // A string output returns here and keeps its text for str().
  if (!file_ || buffer_.empty()) return;
  std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
  buffer_.clear();
}

// ---------------------------------------------------------------- rendering

namespace {

constexpr long long kMaxIndent = 400;

class FastRenderer {
public:
  FastRenderer(Output &out, int width) : out_(out), width_(width) { marks_.push_back(0); }

  void run(Doc d) {
    std::vector<const DocNode *> todo;
    if (!d.isNil()) todo.push_back(d.node());
    // While eliding, the number of align marks opened inside the elided part.
    int skipping = 0;
    while (!todo.empty()) {
      const DocNode *n = todo.back();
      todo.pop_back();
      if (n->kind == DocNode::Concat) {
        // Right goes in first so that left comes off the stack first.
        todo.push_back(n->right);
        todo.push_back(n->left);
        continue;
      }
      // The count starts at 1 for the elided mark; a nested Align makes it 2, and two Unaligns end
      // the skip. The closing Unalign is used up here, so marks_ stays balanced.
      if (skipping > 0) {
        if (n->kind == DocNode::Align)
          ++skipping;
        else if (n->kind == DocNode::Unalign)
          --skipping;
        continue;
      }
      switch (n->kind) {
      case DocNode::Text:
        emitText(std::string_view(n->chars, n->length));
        break;
      case DocNode::Line:
        newline();
        break;
      case DocNode::Break:
        if (overflowFlag) {
          newline();
        } else {
          writePendingIndent();
          out_.write(' ');
          advance(1);
        }
        break;
      case DocNode::Align:
        // marks_ includes the base mark 0, so with printDepth 2 two nested marks open and the
        // third becomes "...".
        if (static_cast<long long>(marks_.size()) > cil::printDepth) {
          emitText("...");
          skipping = 1;
        } else {
          marks_.push_back(col_);
        }
        break;
      case DocNode::Unalign:
        if (marks_.size() > 1) marks_.pop_back();
        break;
      case DocNode::LeftFlush:
        col_ = 0;
        pendingIndent_ = false;
        break;
      case DocNode::Concat:
        break;
      }
    }
  }

private:
  void advance(std::size_t n) {
    col_ += static_cast<long long>(n);
    // Column 80 still fits a width of 80; column 81 sets the flag.
    if (col_ > width_) overflowFlag = true;
  }

  void writePendingIndent() {
    // Indentation waits for the next output, so LeftFlush can cancel it and two Line nodes in a
    // row leave no spaces between them.
    if (!pendingIndent_) return;
    pendingIndent_ = false;
    // Line breaks stay where CIL puts them, but an indentation deeper than
    // kMaxIndent is written shorter: a deeply nested expression would
    // otherwise print quadratically many spaces.
    static const std::string spaces(kMaxIndent, ' ');
    long long top = std::min<long long>(marks_.back(), kMaxIndent);
    out_.write(std::string_view(spaces).substr(0, static_cast<std::size_t>(top)));
  }

  void emitText(std::string_view s) {
    for (;;) {
      std::size_t nl = s.find('\n');
      std::string_view part = s.substr(0, nl);
      writePendingIndent();
      out_.write(part);
      advance(part.size());
      if (nl == std::string_view::npos) return;
      newline();
      s.remove_prefix(nl + 1);
    }
  }

  void newline() {
    out_.write('\n');
    long long top = marks_.back();
    // A mark at or past the width leaves the flag set, so the next soft break breaks again.
    if (overflowFlag && top < width_) overflowFlag = false;
    col_ = top;
    pendingIndent_ = true;
  }

  Output &out_;
  long long width_;
  long long col_ = 0;
  bool pendingIndent_ = false;
  std::vector<long long> marks_;
};

} // namespace

void render(Output &out, Doc d, int width) {
  FastRenderer(out, width).run(d);
}

std::string sprint(Doc d, int width) {
  Output out;
  render(out, d, width);
  return out.str();
}

} // namespace cil::pretty
