#include "driver/out_of_memory.h"

#include "driver/output_files.h"
#include "frontc/frontc.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>

namespace Main::OutOfMemory {

namespace {

std::atomic<const char *> stage{"reading the command line"};
thread_local const char *fileParsed = nullptr;
std::new_handler previousHandler = nullptr;
bool installed = false;

void writeAll(int fd, const char *text) {
  for (std::size_t left = std::strlen(text); left > 0;) {
    ssize_t written = write(fd, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

// Nothing here allocates: the heap is what failed.
[[noreturn]] void outOfMemory() {
  OutputFiles::removeTemporaries();
  writeAll(2, "\nError: out of memory while ");
  if (fileParsed) {
    writeAll(2, "parsing ");
    writeAll(2, fileParsed);
  } else {
    writeAll(2, stage.load());
  }
  writeAll(2, "\n");
  writeAll(1, "Uncaught exception: Out_of_memory\n");
  _exit(2);
}

} // namespace

void install() {
  if (installed) return;
  installed = true;
  previousHandler = std::set_new_handler(outOfMemory);
  Frontc::onOutOfMemory(outOfMemory);
}

void restore() {
  if (!installed) return;
  installed = false;
  std::set_new_handler(previousHandler);
  Frontc::onOutOfMemory(nullptr);
}

void setStage(const char *name) {
  stage.store(name);
}

ParsingFile::ParsingFile(const std::string &fileName) : previous_(fileParsed) {
  fileParsed = fileName.c_str();
}

ParsingFile::~ParsingFile() {
  fileParsed = previous_;
}

} // namespace Main::OutOfMemory
