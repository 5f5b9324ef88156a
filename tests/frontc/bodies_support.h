#pragma once

// Helpers of the body tests: parse a C file with the front end, print it as
// CIL prints it (unused temporaries removed first, as by default), and run
// work on a thread with a big stack for deeply nested input.

#include "cil/builtins.h"
#include "cil/errormsg.h"
#include "frontc/frontc.h"
#include "passes/rmtmps.h"
#include "printer/printer.h"
#include "test_temp.h"

#include <pthread.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace bodies_test {

inline std::unique_ptr<cil::File> parseFile(const std::string &path) {
  cil::initCIL();
  return Frontc::parse(path)();
}

// The printed file without its two header lines.
inline std::string printWithoutHeader(cil::File &file, bool keepUnused = false) {
  Rmtmps::keepUnused = keepUnused;
  if (!keepUnused) Rmtmps::removeUnusedTemps(file);
  Rmtmps::keepUnused = false;
  char *buffer = nullptr;
  size_t size = 0;
  std::FILE *out = open_memstream(&buffer, &size);
  cil::dumpFile(out, file);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  for (int i = 0; i < 2; ++i) {
    size_t nl = text.find('\n');
    text = nl == std::string::npos ? std::string() : text.substr(nl + 1);
  }
  return text;
}

inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string writeTemp(const std::string &name, const std::string &text) {
  std::string path = varnel_test::scratchDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Parses, converts and prints `source` (written to a file named `name`).
inline std::string convertSource(const std::string &name, const std::string &source) {
  std::string path = writeTemp(name, source);
  auto file = parseFile(path);
  return printWithoutHeader(*file);
}

// Runs f on a thread with a 512 MiB stack, as the driver runs the pipeline.
inline void onBigStack(const std::function<void()> &f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size_t{512} << 20);
  pthread_t thread;
  auto *job = new std::function<void()>(f);
  int rc = pthread_create(
      &thread, &attr,
      [](void *p) -> void * {
        auto *fn = static_cast<std::function<void()> *>(p);
        (*fn)();
        delete fn;
        return nullptr;
      },
      job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete job;
    f();
    return;
  }
  pthread_join(thread, nullptr);
}

} // namespace bodies_test
