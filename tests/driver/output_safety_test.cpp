// What a run leaves behind: a run that fails changes no file it was asked to
// write, a run that succeeds replaces each output whole, an output never
// lands on an input, and no temporary file stays.

#include "varnel_run.h"

#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <thread>

namespace driver_test {
namespace {

enum class State {
  Same,   // what it held before the run
  Absent, // not there
  New,    // written by this run: not empty, not what it held before
};

struct FileState {
  std::string name;
  State state;
  std::string holds = {}; // found in the file afterwards
};

struct Case {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::vector<FileState> files;
  std::string message = {}; // found in what the run wrote to stderr or stdout
};

const char *const goodSource = "int x = 1;\nint *p = &x;\nint main(void) { return *p; }\n";

// The same folder for every case: sources, an older fact file, names that
// lead to a.c by another way.
void populate(const Sandbox &box) {
  box.write("a.c", goodSource);
  box.write("b.c", "int y;\n");
  box.write("bad.c", "int f( {\n");
  box.write("old.pl", "old facts\n");
  box.write("list.txt", "a.c\n");
  box.write("vector.c", "typedef float v3 __attribute__((ext_vector_type(3)));\nv3 x;\n");
  box.write("sse.c", "#include <emmintrin.h>\nint main(void) { return 0; }\n");
  box.write("range.c", "int f(int x) {\n  switch (x) {\n  case 0 ... 100000000:\n    return 1;\n"
                       "  }\n  return 0;\n}\n");
  box.write("call.c", "typedef int binop(int, int);\nint add(int a, int b) { return a + b; }\n"
                      "binop *op = add;\nconst char *p = \"abc\";\n"
                      "int main(void) { return op(1, 2); }\n");
  box.write("util.h", "#define ZERO 0\n");
  box.write("force.h", "int forced;\n");
  box.write("inc.c", "#include \"util.h\"\nint main(void) { return ZERO; }\n");
  box.write("undeclared.c", "int main(void) { return missing; }\n");
  box.write("old.log", "old log\n");
  box.write("defines.rsp", "-DONE=1\n");
  box.write("defines.json", "[{\"directory\": \"" + box.dir().string() +
                                "\", \"file\": \"a.c\", \"arguments\": [\"cc\", \"@defines.rsp\", "
                                "\"-c\", \"a.c\"]}]\n");
  box.write("compile_commands.json", "[{\"directory\": \"" + box.dir().string() +
                                         "\", \"file\": \"a.c\", \"arguments\": [\"cc\", "
                                         "\"-c\", \"a.c\"]}]\n");
  fs::create_hard_link(box.path("a.c"), box.path("hard.c"));
  fs::create_symlink("a.c", box.path("sym.c"));
  box.write("a.cpp", goodSource);
  // Compilation databases: one cut between its entries, one cut inside its
  // only entry, one whose flags are in a response file that is not there.
  const std::string entry =
      "{\"directory\": \"" + box.dir().string() + "\", \"file\": \"a.c\", \"command\": \"cc ";
  box.write("cut.json", "[\n" + entry + "-c a.c\"},\n" + (entry + "-c b.c\"}").substr(0, 20));
  box.write("unfinished.json", "[" + entry + "-c a.c\"}");
  box.write("rsp.json", "[" + entry + "@flags.rsp -c a.c\"}]");
}

// Temporaries are hidden files with ".varnel-" in their names.
std::vector<std::string> temporaries(const fs::path &dir) {
  std::vector<std::string> found;
  for (const auto &entry : fs::recursive_directory_iterator(dir))
    if (entry.path().filename().string().find(".varnel-") != std::string::npos)
      found.push_back(entry.path().string());
  return found;
}

void expectFiles(const Sandbox &box, const std::map<std::string, std::string> &before,
                 const std::vector<FileState> &files, const std::string &label) {
  for (const FileState &f : files) {
    bool exists = fs::exists(box.path(f.name));
    auto old = before.find(f.name);
    switch (f.state) {
    case State::Same:
      ASSERT_NE(old, before.end()) << label << ": " << f.name;
      EXPECT_TRUE(exists) << label << ": " << f.name;
      EXPECT_EQ(box.read(f.name), old->second) << label << ": " << f.name;
      break;
    case State::Absent:
      EXPECT_FALSE(exists) << label << ": " << f.name;
      break;
    case State::New:
      EXPECT_TRUE(exists) << label << ": " << f.name;
      EXPECT_NE(box.read(f.name), "") << label << ": " << f.name;
      if (old != before.end()) {
        EXPECT_NE(box.read(f.name), old->second) << label << ": " << f.name;
      }
      break;
    }
    EXPECT_NE(box.read(f.name).find(f.holds), std::string::npos)
        << label << ": " << f.name << " holds\n"
        << box.read(f.name);
  }
  EXPECT_EQ(temporaries(box.dir()), std::vector<std::string>{}) << label;
}

std::map<std::string, std::string> contents(const Sandbox &box) {
  std::map<std::string, std::string> all;
  for (const auto &entry : fs::directory_iterator(box.dir()))
    if (entry.is_regular_file()) all[entry.path().filename().string()] = readFile(entry.path());
  return all;
}

constexpr State Same = State::Same, Absent = State::Absent, New = State::New;

TEST(AdversarialRuns, ExitStatusAndFilesAfterwards) {
  const std::vector<Case> cases = {
      // An output that is an input.
      {"fact file over its input", {"a.c", "--out", "a.c"}, 2, {{"a.c", Same}}, "a.c"},
      {"cil file over its input", {"--cilout", "a.c", "a.c"}, 2, {{"a.c", Same}}},
      {"merged file over its input", {"--mergedout", "a.c", "a.c"}, 2, {{"a.c", Same}}},
      {"globinit file over its input", {"--globinitout", "a.c", "a.c"}, 2, {{"a.c", Same}}},
      {"varnel file over its input", {"--varnelout", "a.c", "a.c"}, 2, {{"a.c", Same}}},
      {"log over its input", {"--log", "a.c", "a.c"}, 2, {{"a.c", Same}}},
      {"parsed syntax over its input", {"--cabsonly", "a.c", "a.c"}, 2, {{"a.c", Same}}},
      {"input spelled otherwise", {"--out", "./a.c", "a.c"}, 2, {{"a.c", Same}}},
      {"input by a hard link", {"--out", "hard.c", "a.c"}, 2, {{"a.c", Same}, {"hard.c", Same}}},
      {"input by a symbolic link", {"--out", "sym.c", "a.c"}, 2, {{"a.c", Same}}},
      {"input from a list", {"--out", "a.c", "--extrafiles", "list.txt"}, 2, {{"a.c", Same}}},
      // An output that is any other file the run reads.
      {"fact file over the database",
       {"--compdb", ".", "--out", "compile_commands.json"},
       2,
       {{"compile_commands.json", Same}},
       "is the compilation database"},
      {"fact file over a header", {"inc.c", "--out", "util.h"}, 2, {{"util.h", Same}}, "header"},
      {"log over a header", {"inc.c", "--log", "util.h"}, 2, {{"util.h", Same}}, "header"},
      {"parsed syntax over a header", {"--cabsonly", "util.h", "inc.c"}, 2, {{"util.h", Same}}},
      {"C over a forced include",
       {"a.c", "-include", "force.h", "--cilout", "force.h"},
       2,
       {{"force.h", Same}},
       "forced include"},
      {"fact file over a response file",
       {"--compdb", "defines.json", "--out", "defines.rsp"},
       2,
       {{"defines.rsp", Same}},
       "is the response file"},
      {"fact file over the list of inputs",
       {"--extrafiles", "list.txt", "--out", "list.txt"},
       2,
       {{"list.txt", Same}},
       "list of input files"},
      // Two outputs in one file.
      {"facts and C in one new file",
       {"--out", "m.pl", "--cilout", "m.pl", "a.c"},
       2,
       {{"m.pl", Absent}},
       "m.pl"},
      {"facts and log in one file",
       {"--out", "old.pl", "--log", "old.pl", "a.c"},
       2,
       {{"old.pl", Same}}},
      {"special files named twice",
       {"--out", "/dev/null", "--cilout", "/dev/null", "a.c"},
       0,
       {{"a.c", Same}}},
      // Failed runs keep what was there.
      {"bad option after the output", {"--out", "old.pl", "a.c", "--bogus"}, 2, {{"old.pl", Same}}},
      {"syntax error in the second file",
       {"--out", "old.pl", "a.c", "bad.c", "b.c"},
       2,
       {{"old.pl", Same}}},
      {"missing input", {"--out", "old.pl", "missing.c"}, 2, {{"old.pl", Same}}},
      {"no input", {"--out", "new.pl"}, 2, {{"new.pl", Absent}}},
      {"log of a rejected command line", {"--log", "old.pl", "--bogus"}, 2, {{"old.pl", Same}}},
      {"new log of a rejected command line",
       {"--log", "run.log", "--bogus"},
       2,
       {{"run.log", Absent}}},
      {"missing folder",
       {"--out", "nodir/f.pl", "a.c"},
       2,
       {{"nodir", Absent}},
       "Cannot open default file nodir/f.pl."},
      // Runs that succeed replace their outputs.
      {"facts replace the old ones", {"--out", "old.pl", "a.c"}, 0, {{"old.pl", New}}},
      {"repeated output",
       {"--out", "first.pl", "--out", "new.pl", "a.c"},
       0,
       {{"first.pl", Absent}, {"new.pl", New}}},
      {"parsed syntax", {"--cabsonly", "syntax.c", "a.c"}, 2, {{"syntax.c", New}}},
      {"log of a run", {"--log", "old.pl", "--stages", "a.c"}, 0, {{"old.pl", New}}},
      // The log is the record of every run whose command line was accepted.
      {"log of a failed run",
       {"--out", "old.pl", "--log", "old.log", "undeclared.c"},
       2,
       {{"old.pl", Same}, {"old.log", New, "Uncaught exception: Errormsg.Error"}}},
      {"log of a failed run says why",
       {"--log", "old.log", "--stages", "undeclared.c"},
       2,
       {{"old.log", New, "Stage 1: Parsing\n"}, {"old.log", New, "Cannot parse undeclared.c"}}},
      {"log of a rejected output",
       {"--log", "old.log", "--out", "a.c", "a.c"},
       2,
       {{"old.log", Same}}},
      // The front end's own option keeps its own status.
      {"parsed syntax into a missing folder",
       {"--cabsonly", "nodir/x.c", "a.c"},
       1,
       {{"nodir", Absent}},
       "Error while opening output: nodir/x.c"},
      // Types the model cannot hold, case ranges, the consistency check.
      {"vector typedef",
       {"--out", "old.pl", "vector.c"},
       2,
       {{"old.pl", Same}},
       "Cannot represent vector types other than GCC's vector_size"},
      {"SSE header converts", {"--out", "old.pl", "sse.c"}, 0, {{"old.pl", New, "fn_main"}}},
      {"case range too large",
       {"--out", "old.pl", "range.c"},
       2,
       {{"old.pl", Same}},
       "Case range too large: 100000001 values, at most 100000 can be expanded"},
      // Inputs that would be read in part, without end, or as C by mistake.
      {"database cut between entries",
       {"--compdb", "cut.json", "--out", "old.pl"},
       2,
       {{"old.pl", Same}},
       "Cannot read the compilation database cut.json: it is cut short or broken at line 3"},
      {"database cut in its only entry",
       {"--compdb", "unfinished.json", "--out", "old.pl"},
       2,
       {{"old.pl", Same}},
       "unfinished.json: it is cut short or broken at line 1"},
      {"device as database",
       {"--compdb", "/dev/zero", "--out", "old.pl"},
       2,
       {{"old.pl", Same}},
       "Cannot read the compilation database /dev/zero: it is a device, not a regular file"},
      {"response file not there",
       {"--compdb", "rsp.json", "--out", "old.pl"},
       2,
       {{"old.pl", Same}},
       "/flags.rsp not found"},
      {"C++ file",
       {"--out", "old.pl", "a.cpp"},
       2,
       {{"old.pl", Same}},
       "a.cpp: its extension says c++"},
      {"check of a call through a function typedef",
       {"--check", "--out", "old.pl", "call.c"},
       0,
       {{"old.pl", New}}},
  };
  for (const Case &c : cases) {
    Sandbox box;
    populate(box);
    std::map<std::string, std::string> before = contents(box);
    RunResult r = box.run(c.args);
    std::string label = c.name + " (" + joined(c.args) + ")";
    EXPECT_EQ(r.status, c.status) << label << "\n" << r.out << r.err.substr(0, 3000);
    EXPECT_NE((r.err + r.out).find(c.message), std::string::npos) << label << "\n"
                                                                  << r.out << r.err.substr(0, 3000);
    expectFiles(box, before, c.files, label);
  }
}

TEST(AdversarialRuns, ConflictMessageNamesBothFiles) {
  Sandbox box;
  populate(box);
  RunResult r = box.run({"--out", "m.pl", "--cilout", "./m.pl", "a.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Error: the default file m.pl and the cil file ./m.pl are the same file: "
                   "nothing was written\n");
  r = box.run({"--log", "hard.c", "a.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Error: the log file hard.c is the input file a.c: nothing was written\n");
}

// A signal while the run waits for its input (a FIFO nobody writes) leaves
// the old fact file and no temporary.
TEST(AdversarialRuns, SignalsLeaveTheOldFile) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    Sandbox box;
    populate(box);
    ASSERT_EQ(mkfifo(box.path("wait.c").c_str(), 0644), 0);
    std::map<std::string, std::string> before = contents(box);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(box.dir().c_str()) != 0) _exit(127);
      execl(VARNEL_BINARY, "varnel", "--out", "old.pl", "--cilout", "new.c", "a.c", "wait.c",
            static_cast<char *>(nullptr));
      _exit(127);
    }
    // The temporaries exist once the command line is read.
    for (int i = 0; i < 500 && temporaries(box.dir()).size() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(temporaries(box.dir()).size(), 2u) << strsignal(signal);
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal);
    expectFiles(box, before, {{"old.pl", Same}, {"new.c", Absent}}, strsignal(signal));
  }
}

// Writing fails half-way (a file-size limit stands in for a full disk).
TEST(AdversarialRuns, WriteFailureLeavesTheOldFile) {
  Sandbox box;
  std::string big = "int main(void) {\n  int h = 0;\n";
  for (int i = 0; i < 20000; ++i)
    big += "  h = h + " + std::to_string(i % 7) + ";\n";
  big += "  return h;\n}\n";
  box.write("big.c", big);
  box.write("old.pl", "old facts\n");
  std::map<std::string, std::string> before = contents(box);
  // Killed by SIGXFSZ, or, with it ignored, a failed write.
  for (std::string ignore : {"", "trap '' XFSZ; "}) {
    RunResult r = box.run({"--out", "old.pl", "big.c"},
                          {"bash", "-c", ignore + "ulimit -f 64; exec \"$0\" \"$@\""});
    EXPECT_TRUE(r.status == 128 + SIGXFSZ || r.status == 2) << ignore << r.status;
    expectFiles(box, before, {{"old.pl", Same}}, "file size limit " + ignore);
  }
}

// Two runs writing one fact file at once leave one complete file.
TEST(AdversarialRuns, ConcurrentRunsLeaveOneCompleteFile) {
  Sandbox box;
  box.write("a.c", goodSource);
  box.write("b.c", "int y = 2;\nint main(void) { return y; }\n");
  ASSERT_EQ(box.run({"--out", "a.pl", "a.c"}).status, 0);
  ASSERT_EQ(box.run({"--out", "b.pl", "b.c"}).status, 0);
  std::string command = "cd '" + box.dir().string() + "' && for i in 1 2 3 4; do '" +
                        VARNEL_BINARY + "' --out f.pl a.c & '" + VARNEL_BINARY +
                        "' --out f.pl b.c & wait; done";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string result = box.read("f.pl");
  EXPECT_TRUE(result == box.read("a.pl") || result == box.read("b.pl")) << result;
  EXPECT_EQ(temporaries(box.dir()), std::vector<std::string>{});
}

// Links are followed and stay links; special files are written in place;
// permission bits of a replaced file are kept, a new file gets the mask's.
TEST(AdversarialRuns, LinksSpecialFilesAndPermissions) {
  Sandbox box;
  box.write("a.c", goodSource);
  fs::create_directory(box.path("real"));
  box.write("real/f.pl", "old facts\n");
  fs::permissions(box.path("real/f.pl"), fs::perms(0640));
  fs::create_symlink("real/f.pl", box.path("link.pl"));
  fs::create_symlink("real/none.pl", box.path("dangling.pl"));
  ASSERT_EQ(mkfifo(box.path("pipe").c_str(), 0644), 0);

  RunResult r = box.run(
      {"--out", "link.pl", "--cilout", "dangling.pl", "--mergedout", "pipe", "--globinitout",
       "new.c", "a.c"},
      {"bash", "-c", "umask 027; cat pipe > from-pipe.c & \"$0\" \"$@\"; s=$?; wait; exit $s"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(box.path("link.pl")));
  EXPECT_TRUE(box.read("real/f.pl").starts_with("prog("));
  EXPECT_EQ(fs::status(box.path("real/f.pl")).permissions(), fs::perms(0640));
  EXPECT_TRUE(fs::is_symlink(box.path("dangling.pl")));
  EXPECT_NE(box.read("real/none.pl").find("int main(void)"), std::string::npos);
  EXPECT_EQ(fs::status(box.path("real/none.pl")).permissions(), fs::perms(0640));
  EXPECT_TRUE(fs::is_fifo(box.path("pipe")));
  EXPECT_NE(box.read("from-pipe.c").find("int main(void)"), std::string::npos);
  EXPECT_EQ(fs::status(box.path("new.c")).permissions(), fs::perms(0640));
  EXPECT_EQ(temporaries(box.dir()), std::vector<std::string>{});
}

// /dev/stdout, /dev/stderr and /dev/fd/N are written through the descriptor
// the run was given, whatever it leads to: a pipe, or a file opened for
// appending whose earlier content stays.
TEST(AdversarialRuns, DescriptorsAreWrittenInPlace) {
  Sandbox box;
  box.write("a.c", goodSource);
  box.write("g.txt", "earlier\n");
  std::string varnel = std::string("'") + VARNEL_BINARY + "'";
  std::string script = "(echo before; " + varnel +
                       " a.c --out /dev/stdout; echo after) >> g.txt && " + varnel +
                       " a.c --out /dev/stdout | cat > piped.pl && " + varnel +
                       " a.c --cilout /dev/fd/5 5>> g5.txt && " + varnel +
                       " a.c --log /dev/stderr --stages 2> log.txt && " + varnel +
                       " a.c --out /dev/stderr 2> err.pl";
  RunResult r = box.run({}, {"bash", "-c", "cd '" + box.dir().string() + "' && " + script});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string appended = box.read("g.txt");
  EXPECT_TRUE(appended.starts_with("earlier\nbefore\nprog(")) << appended;
  EXPECT_TRUE(appended.ends_with("after\n")) << appended;
  EXPECT_TRUE(box.read("piped.pl").starts_with("prog(")) << box.read("piped.pl");
  EXPECT_NE(box.read("g5.txt").find("int main(void)"), std::string::npos);
  EXPECT_NE(box.read("log.txt").find("Stage 1: Parsing"), std::string::npos);
  EXPECT_TRUE(box.read("err.pl").starts_with("prog(")) << box.read("err.pl");
  EXPECT_EQ(temporaries(box.dir()), std::vector<std::string>{});
}

// A signal that comes while the outputs are renamed into place leaves every
// output old or every output new, never a mix: the run is stopped as soon as
// the first one lands.
TEST(AdversarialRuns, SignalDuringTheCommitLeavesNoMix) {
  Sandbox box;
  box.write("a.c", goodSource);
  box.write("b.c", "int y = 2;\nint g(void) { return y; }\n");
  const std::vector<std::string> outputs = {"o.pl", "d.pl", "c.c", "v.c", "run.log"};
  int mixed = 0, stopped = 0;
  for (int attempt = 0; attempt < 12; ++attempt) {
    for (const std::string &name : outputs)
      box.write(name, "old\n");
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, box.dir().c_str(), IN_MOVED_TO), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(box.dir().c_str()) != 0) _exit(127);
      execl(VARNEL_BINARY, "varnel", "--out", "o.pl", "--detailout", "d.pl", "--cilout", "c.c",
            "--varnelout", "v.c", "--log", "run.log", "a.c", "b.c", static_cast<char *>(nullptr));
      _exit(127);
    }
    alignas(inotify_event) char events[4096];
    ssize_t got = read(watch, events, sizeof events); // the first rename
    kill(pid, SIGTERM);
    close(watch);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_GT(got, 0);
    stopped += WIFSIGNALED(status);
    int fresh = 0;
    for (const std::string &name : outputs)
      fresh += box.read(name) != "old\n";
    if (fresh != 0 && fresh != static_cast<int>(outputs.size())) ++mixed;
    EXPECT_EQ(temporaries(box.dir()), std::vector<std::string>{});
  }
  EXPECT_EQ(mixed, 0) << "of " << stopped << " runs stopped by the signal";
}

// Memory running out, at whatever point of the run, ends it with a message
// and exit 2, the old output kept and no temporary left. (Below about 67 MB
// the kernel cannot load the program at all; sanitizers reserve more address
// space than these limits allow.)
TEST(AdversarialRuns, MemoryLimits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "address space limits do not apply under a sanitizer";
#endif
  Sandbox box;
  std::string big = "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n";
  for (int i = 0; i < 3000; ++i)
    big += "int f" + std::to_string(i) + "(int x) { int a[4] = {x, x + 1, x * 2, x - 3}; " +
           "return a[x & 3] + (x > " + std::to_string(i) + " ? f" +
           std::to_string(i > 0 ? i - 1 : 0) + "(x - 1) : 0); }\n";
  big += "int main(void) { printf(\"%d\\n\", f2999(3)); return 0; }\n";
  box.write("big.c", big);
  box.write("old.pl", "old facts\n");
  std::map<std::string, std::string> before = contents(box);
  int failures = 0;
  for (int megabytes : {68, 70, 80, 100, 120, 140, 160, 250}) {
    for (std::string jobs : {"-j1", "-j2", "-j8"}) {
      std::string limit = "ulimit -v " + std::to_string(megabytes * 1024) + "; ";
      RunResult r = box.run({jobs, "--out", "old.pl", "--detailout", "d.pl", "big.c"},
                            {"bash", "-c", limit + "exec \"$0\" \"$@\""});
      std::string label = std::to_string(megabytes) + " MB " + jobs;
      ASSERT_TRUE(r.status == 0 || r.status == 2) << label << ": " << r.status << "\n" << r.err;
      if (r.status == 2) {
        ++failures;
        EXPECT_NE(r.err.find("out of memory"), std::string::npos) << label << "\n" << r.err;
        expectFiles(box, before, {{"old.pl", Same}}, label);
      } else {
        EXPECT_EQ(temporaries(box.dir()), std::vector<std::string>{}) << label;
        box.write("old.pl", "old facts\n");
      }
    }
  }
  EXPECT_GT(failures, 0) << "no limit was low enough to fail";
}

} // namespace
} // namespace driver_test
