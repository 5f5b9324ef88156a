#include "driver/output_files.h"

#include "driver/outputs.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <tuple>

namespace Main::OutputFiles {

namespace {

namespace fs = std::filesystem;

struct Entry {
  bool live = false;
  std::string given; // as the option named it
  std::string role;
  std::string finalPath; // the target after symbolic links
  std::string tempPath;  // empty when written in place
  bool special = false;
  bool existed = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// Temporaries by entry, readable from a signal handler: a name is complete
// before its flag is raised.
constexpr int capacity = 64;
char temporaryNames[capacity][PATH_MAX];
std::atomic<bool> temporaryPending[capacity];

std::vector<Entry> &entries() {
  static std::vector<Entry> all;
  return all;
}

void publishTemporary(int id, const std::string &name) {
  std::memcpy(temporaryNames[id], name.c_str(), name.size() + 1);
  temporaryPending[id].store(true, std::memory_order_release);
}

void retractTemporary(int id) {
  temporaryPending[id].store(false, std::memory_order_release);
}

constexpr int endingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                 SIGPIPE, SIGXFSZ, SIGXCPU, SIGALRM};
// Crashes: the process dies of them still, but leaves no temporary.
constexpr int crashSignals[] = {SIGABRT, SIGILL, SIGFPE};

// Holds the ending signals back while a temporary exists on disk but is not
// yet published, so that the handler always knows every temporary there is,
// and while the outputs are renamed into place, so that a run leaves all of
// them old or all of them new. The handler runs on whichever thread the
// signal lands, so the hold is the process's, not a thread's signal mask: a
// signal that comes meanwhile is kept and acted on when the hold ends.
std::atomic<int> holds{0};
std::atomic<int> deferredSignal{0};

void endProcess(int signal);

class EndingSignalsHeld {
public:
  EndingSignalsHeld() { holds.fetch_add(1); }
  ~EndingSignalsHeld() {
    if (holds.fetch_sub(1) != 1) return;
    if (int signal = deferredSignal.exchange(0)) endProcess(signal);
  }
  EndingSignalsHeld(const EndingSignalsHeld &) = delete;
  EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;
};

// Follows symbolic links (also dangling ones) to the name that is really
// written. Fails with ELOOP after too many.
std::optional<std::string> followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char buffer[PATH_MAX];
    ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (length < 0) return std::nullopt;
    std::string link(buffer, static_cast<std::size_t>(length));
    if (link.starts_with('/'))
      path = link;
    else
      path = (fs::path(path).parent_path() / link).string();
  }
  errno = ELOOP;
  return std::nullopt;
}

mode_t creationMask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

int freeId() {
  std::vector<Entry> &all = entries();
  for (int i = 0; i < static_cast<int>(all.size()); ++i)
    if (!all[i].live) return i;
  if (all.size() == capacity) return -1;
  all.emplace_back();
  return static_cast<int>(all.size()) - 1;
}

std::string comparable(const std::string &path) {
  std::error_code ignored;
  fs::path full = fs::weakly_canonical(fs::absolute(path, ignored), ignored);
  return full.empty() ? path : full.string();
}

} // namespace

Prepared prepare(const std::string &target, const std::string &role, bool wantFd) {
  Prepared result;
  int id = freeId();
  if (id < 0) {
    errno = EMFILE;
    return result;
  }
  std::optional<std::string> resolved = followLinks(target);
  if (!resolved) return result;
  Entry entry;
  entry.given = target;
  entry.role = role;
  entry.finalPath = *resolved;
  struct stat info;
  if (stat(entry.finalPath.c_str(), &info) == 0) {
    entry.existed = true;
    entry.special = !S_ISREG(info.st_mode);
    entry.device = info.st_dev;
    entry.inode = info.st_ino;
  }

  int fd = -1;
  if (entry.special) {
    fd = open(entry.finalPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return result;
    result.writePath = entry.finalPath;
  } else {
    fs::path finalPath(entry.finalPath);
    fs::path folder = finalPath.parent_path();
    std::string pattern =
        (folder / ("." + finalPath.filename().string() + ".varnel-XXXXXX")).string();
    if (pattern.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return result;
    }
    EndingSignalsHeld held;
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return result;
    // A replaced file keeps its permission bits; a new one gets what
    // creating it would have given.
    mode_t bits = entry.existed ? (info.st_mode & 07777) : (0666 & ~creationMask());
    if (fchmod(fd, bits) != 0) {
      int error = errno;
      close(fd);
      unlink(pattern.c_str());
      errno = error;
      return result;
    }
    entry.tempPath = pattern;
    publishTemporary(id, pattern);
    result.writePath = pattern;
  }
  if (!wantFd) {
    close(fd);
    fd = -1;
  }
  entry.live = true;
  result.special = entry.special;
  entries()[id] = std::move(entry);
  result.id = id;
  result.fd = fd;
  return result;
}

std::optional<int> namedDescriptor(const std::string &name) {
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  for (std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!name.starts_with(folder)) continue;
    std::string_view digits = std::string_view(name).substr(folder.size());
    int fd = -1;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size()) return fd;
  }
  return std::nullopt;
}

void drop(int id) {
  if (id < 0 || id >= static_cast<int>(entries().size())) return;
  Entry &entry = entries()[id];
  if (!entry.live) return;
  if (!entry.tempPath.empty()) {
    // Gone from the disk before the handler forgets it.
    unlink(entry.tempPath.c_str());
    retractTemporary(id);
  }
  entry = Entry{};
}

namespace {

bool sameFile(const Entry &a, const Entry &b) {
  if (a.existed && b.existed && a.device == b.device && a.inode == b.inode) return true;
  return comparable(a.finalPath) == comparable(b.finalPath);
}

// What an output would overwrite of the files read; empty when nothing.
std::string readConflict(const Entry &output, const std::vector<ReadFile> &reads) {
  if (!output.live || output.special) return "";
  for (const ReadFile &read : reads) {
    Entry file;
    file.finalPath = read.name;
    if (read.identity) {
      file.existed = true;
      std::tie(file.device, file.inode) = *read.identity;
      // Known by identity alone: a file the output does not replace yet
      // cannot be one that was read.
      if (!output.existed) continue;
      if (output.device != file.device || output.inode != file.inode) continue;
    } else {
      struct stat info;
      if (stat(read.name.c_str(), &info) == 0) {
        file.existed = true;
        file.device = info.st_dev;
        file.inode = info.st_ino;
      }
      if (!sameFile(output, file)) continue;
    }
    return "the " + output.role + " " + output.given + " is the " + read.kind + " " + read.name +
           ": nothing was written";
  }
  return "";
}

} // namespace

std::string findConflict(int id, const std::vector<ReadFile> &reads) {
  if (id < 0 || id >= static_cast<int>(entries().size())) return "";
  return readConflict(entries()[id], reads);
}

std::string findConflict(const std::vector<ReadFile> &reads) {
  const std::vector<Entry> &all = entries();
  for (const Entry &output : all)
    if (std::string conflict = readConflict(output, reads); !conflict.empty()) return conflict;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!all[i].live || all[i].special) continue;
    for (std::size_t j = i + 1; j < all.size(); ++j)
      if (all[j].live && !all[j].special && sameFile(all[i], all[j]))
        return "the " + all[i].role + " " + all[i].given + " and the " + all[j].role + " " +
               all[j].given + " are the same file: nothing was written";
  }
  return "";
}

bool commit(int id) {
  if (id < 0 || id >= static_cast<int>(entries().size())) return true;
  Entry &entry = entries()[id];
  if (!entry.live) return true;
  bool ok = true;
  if (!entry.tempPath.empty()) {
    ok = rename(entry.tempPath.c_str(), entry.finalPath.c_str()) == 0;
    int error = errno;
    if (!ok) unlink(entry.tempPath.c_str());
    retractTemporary(id);
    errno = error;
  }
  entry = Entry{};
  return ok;
}

void commitAll(const std::vector<int> &ids) {
  std::optional<SysError> firstFailure;
  {
    EndingSignalsHeld held;
    for (int id = 0; id < static_cast<int>(entries().size()); ++id) {
      if (!ids.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
      std::string name = entries()[id].given;
      if (!commit(id) && !firstFailure) firstFailure.emplace(name + ": " + std::strerror(errno));
    }
  }
  if (firstFailure) throw *firstFailure;
}

void dropAll() {
  for (int id = 0; id < static_cast<int>(entries().size()); ++id)
    drop(id);
}

void writeAll(int fd, const char *text) noexcept {
  for (std::size_t left = std::strlen(text); left > 0;) {
    ssize_t written = write(fd, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

void removeTemporaries() noexcept {
  for (int id = 0; id < capacity; ++id)
    if (temporaryPending[id].exchange(false, std::memory_order_acquire)) unlink(temporaryNames[id]);
}

namespace {

struct sigaction previousActions[NSIG];
bool installed[NSIG];

void endProcess(int signal) {
  removeTemporaries();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void onEndingSignal(int signal) {
  int saved = errno;
  // Kept first, then the hold looked at: either the hold's end or this
  // handler takes it, never neither.
  deferredSignal.store(signal);
  if (holds.load() == 0)
    if (int taken = deferredSignal.exchange(0)) endProcess(taken);
  errno = saved;
}

// A crash goes on to what was there before (a sanitizer's report, or the
// default death): a fault happens again when the handler returns; a crash
// sent or raised is raised again.
void onCrash(int signal, siginfo_t *info, void *) {
  int saved = errno;
  removeTemporaries();
  sigaction(signal, &previousActions[signal], nullptr);
  if (signal == SIGABRT || info->si_code <= 0) raise(signal);
  errno = saved;
}

} // namespace

void removeTemporariesOnSignals() {
  for (int signal : endingSignals) {
    if (installed[signal]) continue;
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    // A signal the caller chose to ignore stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &previousActions[signal]);
    installed[signal] = true;
  }
  for (int signal : crashSignals) {
    if (installed[signal]) continue;
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &previousActions[signal]);
    installed[signal] = true;
  }
}

void restoreSignals() {
  for (int signal = 1; signal < NSIG; ++signal)
    if (installed[signal]) {
      sigaction(signal, &previousActions[signal], nullptr);
      installed[signal] = false;
    }
}

} // namespace Main::OutputFiles
