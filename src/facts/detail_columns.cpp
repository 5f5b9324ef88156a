/*
 * Turns byte offsets into 1-based columns and finds where a function definition spells its name.
 * The first question about a file scans it whole for line starts and keeps them in a map, failures
 * included, so later ones are lookups. The map's keys are views, so the file names must outlive
 * the object. The name search reads its own window from disk and leaves the map alone.
 */
#include "facts/detail_columns.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Detail {

const Columns::Lines &Columns::lines(std::string_view file) {
  auto found = files_.find(file);
  if (found != files_.end()) return found->second;
  Lines &l = files_[file];
  std::FILE *in = std::fopen(std::string(file).c_str(), "rb");
  if (!in) return l;
  l.starts.push_back(0);
  char buffer[1 << 16];
  long offset = 0;
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    for (const char *p = buffer, *end = buffer + n;
         (p = static_cast<const char *>(std::memchr(p, '\n', end - p))); ++p)
      l.starts.push_back(offset + (p - buffer) + 1);
    offset += static_cast<long>(n);
  }
  l.starts.push_back(offset + 1); // past the end: closes the last line
  l.readable = !std::ferror(in);
  std::fclose(in);
  return l;
}

int Columns::column(const Place &loc) {
  if (loc.line < 1 || loc.byte < 0 || loc.file.empty()) return 0;
  const Lines &l = lines(loc.file);
  const std::size_t line = static_cast<std::size_t>(loc.line);
  if (!l.readable || line >= l.starts.size()) return 0;
  const long start = l.starts[line - 1], next = l.starts[line];
  if (loc.byte < start || loc.byte >= next) return 0;
  return static_cast<int>(loc.byte - start) + 1;
}

namespace {

bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

Place Columns::nameOfDefinition(const Place &start, std::string_view name) {
  if (start.line < 1 || start.byte < 0 || start.file.empty() || name.empty()) return start;
  std::FILE *in = std::fopen(std::string(start.file).c_str(), "rb");
  if (!in) return start;
  char window[8192];
  std::size_t n = 0;
  if (std::fseek(in, start.byte, SEEK_SET) == 0) n = std::fread(window, 1, sizeof window, in);
  std::fclose(in);
  std::string_view text(window, n);
  for (std::size_t at = text.find(name); at != std::string_view::npos;
       at = text.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    // Whole words count: a search for `foo` passes over `foobar` and `my_foo`.
    if ((at > 0 && isIdentifierChar(text[at - 1])) ||
        (end < text.size() && isIdentifierChar(text[end])))
      continue;
    std::size_t next = end;
    while (next < text.size() &&
           (text[next] == ' ' || text[next] == '\t' || text[next] == '\n' || text[next] == '\r'))
      ++next;
    // A "(" beyond the 8192 bytes read counts as missing, and the caller gets `start` back.
    if (next >= text.size() || text[next] != '(') continue;
    Place found = start;
    found.byte = start.byte + static_cast<int>(at);
    // With "int", a newline and "foo(" the match is at 4, so byte grows by 4 and line by 1.
    for (std::size_t i = 0; i < at; ++i)
      found.line += text[i] == '\n';
    return found;
  }
  return start;
}

} // namespace Detail
