#pragma once

// Runs the built varnel binary in a scratch directory of its own and collects
// what it did: exit status, standard output, standard error, files.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char **environ;

namespace driver_test {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string sourceFile(const std::string &relative) {
  return readFile(fs::path(VARNEL_SOURCE_DIR) / relative);
}

// A fresh directory; varnel runs with it as working directory, so relative
// names in the arguments land there.
class Sandbox {
public:
  Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "varnel-driver-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a scratch directory";
    dir_ = pattern;
  }
  ~Sandbox() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  Sandbox(const Sandbox &) = delete;
  Sandbox &operator=(const Sandbox &) = delete;

  const fs::path &dir() const { return dir_; }
  fs::path path(const std::string &name) const { return dir_ / name; }

  void write(const std::string &name, const std::string &content) const {
    fs::create_directories(path(name).parent_path());
    std::ofstream(path(name), std::ios::binary) << content;
  }
  std::string read(const std::string &name) const { return readFile(path(name)); }
  bool exists(const std::string &name) const { return fs::exists(path(name)); }

  // Runs varnel with argv[0] "varnel" and the given arguments; with a
  // `launcher` (a command and its arguments, such as setpriv ...), runs
  // varnel through it.
  RunResult run(const std::vector<std::string> &args,
                const std::vector<std::string> &launcher = {}) const {
    fs::path outFile = dir_ / ".stdout", errFile = dir_ / ".stderr";
    std::vector<std::string> words = launcher;
    words.push_back(launcher.empty() ? "varnel" : VARNEL_BINARY);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words)
      argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    RunResult result;
    pid_t pid;
    const char *program = launcher.empty() ? VARNEL_BINARY : launcher.front().c_str();
    if (posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environ) != 0) {
      ADD_FAILURE() << "cannot start " << program;
    } else {
      int wstatus = 0;
      waitpid(pid, &wstatus, 0);
      result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return result;
  }

  // The names in the directory, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  fs::path dir_;
};

// The arguments as one line, for failure messages.
inline std::string joined(const std::vector<std::string> &args) {
  std::string line;
  for (const std::string &a : args)
    line += (line.empty() ? "'" : " '") + a + "'";
  return line;
}

// Loads a fact file in SWI-Prolog and runs the referential check of tools/;
// an empty string when both pass, otherwise what went wrong.
inline std::string checkFactFile(const fs::path &factFile, const fs::path &detailFile = {}) {
  fs::path log = factFile.string() + ".check.log";
  std::string command = "swipl --on-error=status '" + std::string(VARNEL_SOURCE_DIR) +
                        "/tools/check_facts.pl' -- '" + factFile.string() + "'" +
                        (detailFile.empty() ? "" : " '" + detailFile.string() + "'") + " >'" +
                        log.string() + "' 2>&1";
  int status = std::system(command.c_str());
  std::string problems = readFile(log);
  fs::remove(log);
  if (status == 0) return "";
  return "fact file " + factFile.string() + " fails the check (status " + std::to_string(status) +
         "):\n" + problems;
}

} // namespace driver_test
