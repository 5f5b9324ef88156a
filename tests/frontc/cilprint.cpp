// cilprint FILE.c: parses one C file with the front end and prints it as
// CIL prints it by default (unused temporaries removed first). Used by the
// csmith differential script.

#include "cil/builtins.h"
#include "cil/errormsg.h"
#include "cil/printer.h"
#include "cil/rmtmps.h"
#include "frontc/frontc.h"

#include <pthread.h>

#include <cstdio>
#include <exception>

namespace {

struct Job {
  const char *path;
  int status = 1;
};

void *run(void *p) {
  auto *job = static_cast<Job *>(p);
  try {
    cil::initCIL();
    auto file = Frontc::parse(job->path)();
    if (!Rmtmps::keepUnused) Rmtmps::removeUnusedTemps(*file);
    cil::dumpFile(stdout, *file);
    job->status = Errormsg::hadErrors ? 1 : 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "cilprint: %s\n", e.what());
  }
  return nullptr;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2 && !(argc == 3 && std::string_view(argv[1]) == "--keepunused")) {
    std::fprintf(stderr, "usage: cilprint [--keepunused] FILE.c\n");
    return 2;
  }
  Rmtmps::keepUnused = argc == 3;
  Job job{argv[argc - 1]};
  // Deep expressions need a deep stack, as in the driver.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size_t{512} << 20);
  pthread_t thread;
  if (pthread_create(&thread, &attr, run, &job) != 0)
    run(&job);
  else
    pthread_join(thread, nullptr);
  return job.status;
}
