// libFuzzer entry: each input is a C file run through the whole pipeline
// (parse, merge, prune, extract, translate, write facts), as the command line
// `varnel --out OUT INPUT` would. Bad input must end in a message and exit 2;
// a crash, a hang or a sanitizer report is a finding.
#include "driver/main.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string &workDir() {
  static const std::string dir = [] {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/varnel-fuzz.XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    return pattern;
  }();
  return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string input = workDir() + "/input.c";
  const std::string output = workDir() + "/facts.pl";
  if (FILE *f = std::fopen(input.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  std::vector<std::string> words{"varnel", "--out", output, input};
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  // libFuzzer's own handlers stay: its timer is SIGALRM, and it watches
  // allocations itself.
  int status =
      Main::runProgram(static_cast<int>(words.size()), argv.data(), Main::ProcessHandlers::Keep);
  if (status != 0 && status != 2) std::abort(); // any other status is not a defined outcome
  return 0;
}
