// The command line on its own: the usage listing, the messages and exit
// statuses of a bad command line, and what options do before any parsing.

#include "varnel_run.h"

#include <regex>

namespace driver_test {
namespace {

// The listing is read at the first call and kept for the rest of the run, so the returned
// reference stays valid.
const std::string &usage() {
  static const std::string text = sourceFile("tests/driver/usage.txt");
  return text;
}

// The run fails at the merging step with an empty input list.
const std::string noArguments = "\nError: No arguments\n\n";
// Tests expect this line on standard output, while the error that caused it goes to standard
// error.
const std::string uncaughtError = "Uncaught exception: Errormsg.Error\n";

TEST(UsageListing, HelpPrintsTheListingAndSucceeds) {
  // `--stages` ahead of the help request must leave no trace in the output, and `--out` behind it
  // must create no file.
  for (std::string help : {"--help", "-help"}) {
    Sandbox box;
    RunResult r = box.run({"--stages", help, "--out", "never.pl"});
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_EQ(r.out, "") << help;
    EXPECT_EQ(r.err, usage()) << help;
    EXPECT_FALSE(box.exists("never.pl")) << "options after the help request are not read";
  }
}

// Each row is rejected while the command line is read: the message, the usage
// listing, exit status 2, and nothing after it runs (--stages comes first, so a
// parsing stage would show in the log).
TEST(BadCommandLine, MessageUsageAndStatus2) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // `12abc` shows that the whole argument has to be a number. The twenty digits of
  // 99999999999999999999 exceed the largest signed 64-bit value, 9223372036854775807, and are
  // reported like text that is no number. `-1` does parse, so it gets the message about the range
  // instead. `.` and `/` are folders and cannot be opened for writing; the second full stop after
  // `..` ends the sentence.
  const std::vector<Case> cases = {
      {{"--bogus", "a.c"}, "varnel: unknown option `--bogus'.\n"},
      {{"-"}, "varnel: unknown option `-'.\n"},
      {{"-file.c"}, "varnel: unknown option `-file.c'.\n"},
      {{"--Help"}, "varnel: unknown option `--Help'.\n"},
      {{"a.c", "--out"}, "varnel: option `--out' needs an argument.\n"},
      {{"--extrafiles"}, "varnel: option `--extrafiles' needs an argument.\n"},
      {{"--pdepth"}, "varnel: option `--pdepth' needs an argument.\n"},
      {{"--pdepth", "ten"},
       "varnel: wrong argument `ten'; option `--pdepth' expects an integer.\n"},
      {{"--pdepth", "12abc"},
       "varnel: wrong argument `12abc'; option `--pdepth' expects an integer.\n"},
      {{"--pdepth", ""}, "varnel: wrong argument `'; option `--pdepth' expects an integer.\n"},
      {{"--recurse", "99999999999999999999"},
       "varnel: wrong argument `99999999999999999999'; option `--recurse' expects an integer.\n"},
      {{"--recurse", "-1"}, "varnel: option `--recurse' expects a count of 0 or more, not -1.\n"},
      {{"--cilout", "missing/dir/x.c", "a.c"}, "varnel: Cannot open cil file missing/dir/x.c.\n"},
      {{"--out", "."}, "varnel: Cannot open default file ..\n"},
      {{"--mergedout", "/"}, "varnel: Cannot open merger file /.\n"},
      {{"--globinitout", "no/g.c"}, "varnel: Cannot open globinit file no/g.c.\n"},
      {{"--varnelout", "no/v.c"}, "varnel: Cannot open varnel file no/v.c.\n"},
      {{"--patchFile", "p.c", "a.c"}, "varnel: option `--patchFile' is not supported.\n"},
      {{"--printPatched"}, "varnel: option `--printPatched' is not supported.\n"},
      {{"--printProtos"}, "varnel: option `--printProtos' is not supported.\n"},
      {{"-I"}, "varnel: option `-I' needs an argument.\n"},
      {{"-include"}, "varnel: option `-include' needs an argument.\n"},
      {{"-std="}, "varnel: unknown option `-std='.\n"},
      {{"-std", "c99"}, "varnel: unknown option `-std'.\n"},
      {{"-x"}, "varnel: option `-x' needs an argument.\n"},
      {{"-x", "c++", "a.c"}, "varnel: option `-x' expects c or none, not `c++'.\n"},
  };
  for (const Case &c : cases) {
    Sandbox box;
    // These valid options come before the bad one, so `early.pl` has already been accepted as an
    // output when the run is rejected, and it still must not appear.
    std::vector<std::string> args = {"--stages", "--out", "early.pl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = box.run(args);
    EXPECT_EQ(r.status, 2) << joined(c.args);
    EXPECT_EQ(r.out, "") << joined(c.args);
    EXPECT_EQ(r.err, c.message + usage()) << joined(c.args);
    EXPECT_EQ(box.files(), std::vector<std::string>{}) << "a rejected command line writes nothing";
  }
}

TEST(BadCommandLine, OptionTextIsTakenWhateverItLooksLike) {
  // --out takes "--log" as its file name; no log file is opened, and the stage
  // message goes to standard error.
  Sandbox box;
  // If `--log` were read as an option here, it would take `--stages` as its file and the stage
  // message would be missing.
  RunResult r = box.run({"--out", "--log", "--stages"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, uncaughtError);
  EXPECT_EQ(r.err, "Stage 1: Parsing\n" + noArguments);
  EXPECT_EQ(box.files(), std::vector<std::string>{}) << "a failed run writes no facts";
}

TEST(BadCommandLine, CabsOnlyFileThatCannotBeOpenedExitsWith1) {
  Sandbox box;
  RunResult r = box.run({"--cabsonly", "missing/out.c", "a.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Unlike the rejected options above, this failure prints no usage listing, exits with 1 and ends
  // without a newline.
  EXPECT_EQ(r.err, "Error while opening output: missing/out.c: No such file or directory");
}

// A file named as another language's is refused, not read as C; -x c before
// it says otherwise, as GCC's -x does for the files after it.
TEST(BadCommandLine, FilesOfOtherLanguagesUnlessXc) {
  struct Case {
    std::vector<std::string> args;
    std::string refused; // empty: the run succeeds
  };
  // Builds the message without the blank line that precedes it in the output; the comparison below
  // adds that newline.
  auto refusal = [](std::string file, std::string language) {
    return "Error: Cannot parse " + file + ": its extension says " + language +
           ", not C (-x c before it reads it as C)\n";
  };
  // `-x c` acts on what follows it: after `a.cpp` it comes too late, and `-x none` goes back to
  // judging by extension. It also covers the names that a later `--extrafiles` list brings in.
  const std::vector<Case> cases = {
      {{"a.cpp"}, refusal("a.cpp", "c++")},
      {{"a.c", "b.S"}, refusal("b.S", "assembler-with-cpp")},
      {{"m.m"}, refusal("m.m", "objective-c")},
      {{"a.cpp", "-x", "c"}, refusal("a.cpp", "c++")},
      {{"-x", "c", "a.c", "-x", "none", "b.S"}, refusal("b.S", "assembler-with-cpp")},
      {{"-x", "c", "a.cpp", "b.S", "m.m"}, ""},
      {{"-xc", "a.cpp"}, ""},
      {{"-x", "c", "--extrafiles", "list.txt"}, ""},
      {{"plain", "h.h", "p.i", "x.inc"}, ""},
  };
  Sandbox box;
  // Numbers the variables `v1` to `v8`, one for each file, so that rows with several inputs merge
  // without two files defining the same name.
  int n = 0;
  for (std::string name : {"a.c", "a.cpp", "b.S", "m.m", "plain", "h.h", "p.i", "x.inc"})
    box.write(name, "int v" + std::to_string(++n) + ";\n");
  box.write("list.txt", "a.cpp b.S\n");
  for (const Case &c : cases) {
    std::vector<std::string> args = {"--out", "f.pl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = box.run(args);
    if (c.refused.empty()) {
      EXPECT_EQ(r.status, 0) << joined(c.args) << r.err;
      EXPECT_TRUE(box.exists("f.pl")) << joined(c.args);
    } else {
      EXPECT_EQ(r.status, 2) << joined(c.args);
      EXPECT_EQ(r.err, "\n" + c.refused) << joined(c.args);
      EXPECT_EQ(r.out, uncaughtError) << joined(c.args);
      EXPECT_FALSE(box.exists("f.pl")) << joined(c.args);
    }
    // The sandbox serves all rows, so a fact file left by one row would make the next row's
    // existence check meaningless. Removing a file that is not there does no harm.
    fs::remove(box.path("f.pl"));
  }
}

// Runs with no input: every option acts, then the merging step finds nothing.
TEST(NoInput, OptionsActThenNoArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string msvcWarning =
      "\nWarning: Will work in MSVC mode but will be using machine-dependent parameters for GCC "
      "since you do not have the MSVC compiler installed\n\n";
  // The words after `--debug` and `--nodebug` are their arguments; taken as source files, they
  // would change the error. `--pdepth` accepts a sign and may be repeated, and `--recurse` takes 0
  // and 100000 without a warning.
  const std::vector<Case> cases = {
      {{}, noArguments},
      {{"--stages"}, "Stage 1: Parsing\n" + noArguments},
      {{"--stages", "--keepunused", "--noMerge", "--onlyVarnel"},
       "Stage 1: Parsing\n" + noArguments},
      {{"--MSVC"}, msvcWarning + noArguments},
      {{"--debug", "x"}, noArguments},
      {{"--debug", "anything", "--nodebug", "else", "--flush"}, noArguments},
      {{"--recurse", "0"}, noArguments},
      {{"--recurse", "100000"}, noArguments},
      {{"--pdepth", "-5", "--pdepth", "+7"}, noArguments},
      {{"--tr", "a,,b", "--libdir", "/nowhere", "--entryPoint", "start", "--stripASM"},
       noArguments},
      {{"--check", "--nocheck", "--warnall", "--printCilAsIs", "--noPrintLn", "--commPrintLn"},
       noArguments},
      {{"-I", "inc", "-D", "X=1", "-U", "Y", "--printComments"}, noArguments},
      {{"-Iinc", "-DX=1", "-UY", "-include", "f.h", "-isystem", "s", "-std=c11"}, noArguments},
  };
  for (const Case &c : cases) {
    Sandbox box;
    RunResult r = box.run(c.args);
    // Accepted options do not make these runs succeed: each still ends with status 2 at the
    // merging step.
    EXPECT_EQ(r.status, 2) << joined(c.args);
    EXPECT_EQ(r.out, uncaughtError) << joined(c.args);
    EXPECT_EQ(r.err, c.err) << joined(c.args);
  }
}

TEST(NoInput, EmptyArgumentIsASourceFile) {
  Sandbox box;
  RunResult r = box.run({"--stages", ""});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, uncaughtError);
  // Only the beginning is compared, which leaves open how the failure to read that file is worded.
  EXPECT_TRUE(r.err.starts_with("Stage 1: Parsing\nParsing \n")) << r.err;
}

TEST(NoInput, HugeRecursionIsClampedWithAWarning) {
  Sandbox box;
  RunResult r = box.run({"--recurse", "1000000000000000"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, uncaughtError);
  std::smatch m;
  // The pattern has to match all of standard error, so any further output fails the test. The
  // match refers into `r.err`, which therefore has to stay unchanged while `m` is in use.
  ASSERT_TRUE(std::regex_match(r.err, m,
                               std::regex("\nWarning: --recurse 1000000000000000 is more than the "
                                          "stack holds; making ([0-9]+) nested calls\n\n" +
                                          noArguments)))
      << r.err;
  // The limit depends on the stack, so only a lower bound is checked; it lies above the 100000
  // that another test passes without a warning.
  EXPECT_GT(std::stoll(m[1]), 1000000) << "the pipeline runs on a large stack";
}

TEST(NoInput, TimingReportWithStatsOrVerbose) {
  for (std::string option : {"--stats", "--verbose"}) {
    Sandbox box;
    RunResult r = box.run({option});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, uncaughtError);
    // The report follows the error even though the run failed. Its times differ from run to run,
    // so the comparison stops at the first label.
    EXPECT_TRUE(r.err.starts_with(noArguments + "Timings:\nTOTAL ")) << r.err;
  }
}

// --------------------------------------------------------------- outputs

TEST(Outputs, FailedRunChangesNoOutputAndLogGetsTheStages) {
  Sandbox box;
  // An output that already exists shows that naming it does not empty it: its text has to survive
  // a run that fails later.
  box.write("old.c", "previous content");
  RunResult r = box.run({"--out", "facts.pl", "--cilout", "old.c", "--log", "run.log", "--stages",
                         "--mergedout", "m.c", "--globinitout", "g.c", "--varnelout", "v.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, uncaughtError);
  // With `--log` given, the stage message moves to the log, while the error is written to both
  // places.
  EXPECT_EQ(r.err, noArguments) << "errors go to standard error";
  // The log, the record of the run, ends with why it failed.
  EXPECT_EQ(box.read("run.log"), "Stage 1: Parsing\n" + noArguments + uncaughtError);
  EXPECT_EQ(box.read("old.c"), "previous content");
  for (std::string name : {"facts.pl", "m.c", "g.c", "v.c"})
    EXPECT_FALSE(box.exists(name)) << name;
}

TEST(Outputs, LogNamedDashIsAFile) {
  Sandbox box;
  // For `--out` a dash means standard output, but for `--log` it is an ordinary file name in the
  // working directory.
  RunResult r = box.run({"--log", "-", "--stages"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, uncaughtError);
  EXPECT_EQ(r.err, noArguments);
  EXPECT_EQ(box.read("-"), "Stage 1: Parsing\n" + noArguments + uncaughtError);
}

TEST(Outputs, LogThatCannotBeOpenedFailsTheRun) {
  Sandbox box;
  RunResult r = box.run({"--stages", "--log", "missing/run.log", "--out", "after.pl"});
  EXPECT_EQ(r.status, 2);
  // This failure has its own form: the text goes to standard output, with no usage listing and
  // nothing on standard error.
  EXPECT_EQ(r.out,
            "Uncaught exception: Sys_error(\"missing/run.log: No such file or directory\")\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(box.exists("after.pl")) << "the options after it are not read";
}

// The messages about opened outputs, on standard output, only for outputs
// named after --verbose.
TEST(Outputs, VerboseMessages) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // In the third row `f.pl` is named before `--verbose` and goes unmentioned, while the two
  // outputs after it are reported. `-` and `stdout` mean the same for these outputs. Opening a log
  // is not announced.
  const std::vector<Case> cases = {
      {{"--verbose", "--out", "-"}, "Writing default output to stdout\n"},
      {{"--verbose", "--out", "stdout"}, "Writing default output to stdout\n"},
      {{"--out", "f.pl", "--verbose", "--cilout", "c.c", "--mergedout", "stdout"},
       "Writing cil output to c.c\nWriting merger output to stdout\n"},
      {{"--verbose", "--globinitout", "g.c", "--varnelout", "-", "--log", "l"},
       "Writing globinit output to g.c\nWriting varnel output to stdout\n"},
      {{"--cilout", "-", "--verbose"}, ""},
  };
  for (const Case &c : cases) {
    Sandbox box;
    RunResult r = box.run(c.args);
    EXPECT_EQ(r.status, 2) << joined(c.args);
    // A slot holding standard output is not closed at the end of the run: the
    // final line still reaches standard output.
    EXPECT_EQ(r.out, c.out + uncaughtError) << joined(c.args);
  }
}

TEST(ExtraFiles, MissingOrUnreadableListFailsTheRun) {
  Sandbox box;
  // Writing a file below `dir` creates the folder, which the loop then passes as a list that
  // exists but cannot be read as one.
  box.write("dir/keep", "");
  for (std::string list : {"missing.txt", "dir"}) {
    RunResult r = box.run({"--stages", "--extrafiles", list, "a.c"});
    EXPECT_EQ(r.status, 2) << list;
    EXPECT_EQ(r.out, uncaughtError) << list;
    // No stage message comes first although `--stages` was given: the list is read before parsing
    // starts.
    EXPECT_EQ(r.err, "\nError: Cannot find extra file: " + list + "\n\n") << list;
  }
}

TEST(ExtraFiles, EmptyListRecordsNothing) {
  Sandbox box;
  box.write("empty.txt", "");
  // Spaces, tabs, carriage returns and newlines all separate names, so this list holds none and
  // the run ends as if no list had been given.
  box.write("blank.txt", " \t\r\n\n  \n");
  RunResult r = box.run({"--stages", "--extrafiles", "empty.txt", "--extrafiles", "blank.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Stage 1: Parsing\n" + noArguments);
}

} // namespace
} // namespace driver_test
