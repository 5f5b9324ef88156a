/*
 * Ends the process when an allocation fails, after removing the temporaries and naming the work
 * under way on stderr. install() gives one handler to both the C++ runtime and the front end, and
 * restore() undoes both. The message prefers the file that ParsingFile recorded for the failing
 * thread over the stage, which the threads share.
 */
#include "driver/out_of_memory.h"

#include "driver/output_files.h"
#include "frontc/frontc.h"

#include <unistd.h>

#include <atomic>
#include <new>

namespace Main::OutOfMemory {

namespace {

std::atomic<const char *> stage{"reading the command line"};
thread_local const char *fileParsed = nullptr;
std::new_handler previousHandler = nullptr;
bool installed = false;

// Nothing here allocates: the heap is what failed.
[[noreturn]] void outOfMemory() {
  OutputFiles::removeTemporaries();
  OutputFiles::writeAll(2, "\nError: out of memory while ");
  if (fileParsed) {
    OutputFiles::writeAll(2, "parsing ");
    OutputFiles::writeAll(2, fileParsed);
  } else {
    OutputFiles::writeAll(2, stage.load());
  }
  OutputFiles::writeAll(2, "\n");
  OutputFiles::writeAll(1, "Uncaught exception: Out_of_memory\n");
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
  // Only the pointer is kept, so the string must outlive this object and stay unchanged.
  fileParsed = fileName.c_str();
}

ParsingFile::~ParsingFile() {
  fileParsed = previous_;
}

} // namespace Main::OutOfMemory
