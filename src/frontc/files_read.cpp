// The files Clang read for the parses of a run, so that no output of the run
// replaces one of them.

#include "frontc/files_read.h"

#include "frontc/frontc.h"

#include <clang/Basic/SourceManager.h>

#include <mutex>
#include <set>
#include <utility>

namespace Frontc {

namespace {

std::mutex lock;
std::vector<FileRead> files;
std::set<std::pair<std::uint64_t, std::uint64_t>> known;

} // namespace

void noteFilesRead(const clang::SourceManager &sources) {
  std::lock_guard<std::mutex> hold(lock);
  for (auto it = sources.fileinfo_begin(); it != sources.fileinfo_end(); ++it) {
    llvm::sys::fs::UniqueID id = it->first.getUniqueID();
    if (known.emplace(id.getDevice(), id.getFile()).second)
      files.push_back({std::string(it->first.getName()), id.getDevice(), id.getFile()});
  }
}

std::vector<FileRead> filesRead() {
  std::lock_guard<std::mutex> hold(lock);
  return files;
}

void forgetFilesRead() {
  std::lock_guard<std::mutex> hold(lock);
  files.clear();
  known.clear();
}

} // namespace Frontc
