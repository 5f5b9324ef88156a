#pragma once

// Running out of memory ends the run with a message that says what it was
// doing, exit status 2 and no temporary left, wherever the allocation failed
// (our code, the C++ library, LLVM and Clang). Unwinding from there is not
// safe: Clang's code is not written for it.

#include <string>

namespace Main::OutOfMemory {

// Makes a failed allocation end the run so; restore() puts back what was
// there before (a fuzzer's own handling, say).
void install();
void restore();

// What the process is doing, for the message ("merging").
void setStage(const char *stage);

// While one lives, the thread is parsing `fileName`.
class ParsingFile {
public:
  explicit ParsingFile(const std::string &fileName);
  ~ParsingFile();
  ParsingFile(const ParsingFile &) = delete;
  ParsingFile &operator=(const ParsingFile &) = delete;

private:
  const char *previous_;
};

} // namespace Main::OutOfMemory
