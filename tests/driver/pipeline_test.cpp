// Runs that parse real C: the stage messages, the early and late C outputs,
// the removal of unused declarations, failures while parsing, the input list
// built from --extrafiles, and the preprocessor options.

#include "varnel_run.h"

#include <map>

namespace driver_test {
namespace {

// The failure tests compare standard output with this line as a whole, so a run that fails while
// parsing or choosing its inputs must send its diagnostics to standard error.
const std::string uncaughtError = "Uncaught exception: Errormsg.Error\n";

// One file with something only removal of unused declarations takes away.
const std::string oneC = "static int unused_helper(void) { return 2; }\n"
                         "int used(void) { return 1; }\n"
                         "int main(void) { return used(); }\n";
// An unused global with external linkage: nothing refers to it, yet it must survive the removal
// that drops the static unused_helper.
const std::string twoC = "int other = 5;\n";

// Fills a sandbox with all three inputs; a run reads just those named in its arguments, so bad.c,
// whose parameter list is left open, does no harm elsewhere.
void writeInputs(const Sandbox &box) {
  box.write("one.c", oneC);
  box.write("two.c", twoC);
  box.write("bad.c", "int broken( {\n");
}

// The two log lines of an input that parses. One that fails to parse logs the first line without
// this second one right after it, so failure tests spell their line out.
std::string parsed(const std::string &name) {
  return "Parsing " + name + "\nConverting CABS->CIL\n";
}

// The log of the stages up to the removal of unused declarations; the stages
// after it may log more, so only this beginning is compared.
TEST(Stages, MessagesInOrder) {
  // For a status of 2, errStart is the whole of standard error; for 0 it is just the beginning.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errStart;
  };
  // The leading newline leaves a blank line after the last parsing message. The error follows the
  // messages of both inputs, so the number of inputs is judged after parsing, not before.
  const std::string tooMany = "\nError: Too many input files with no merging\n";
  // With one input, the merge options leave the log unchanged. Asking for --cilout adds a removal
  // numbered 1.1 before 2.1, and --keepunused drops both. With two inputs, --onlyVarnel still
  // refuses them although --doMerge stands before it, while --onlyMerge reaches stage 2.
  const std::vector<Case> cases = {
      {{"one.c"},
       0,
       "Stage 1: Parsing\n" + parsed("one.c") + "Stage 2.1: Removing unused temporaries\n"},
      {{"--noMerge", "one.c"},
       0,
       "Stage 1: Parsing\n" + parsed("one.c") + "Stage 2.1: Removing unused temporaries\n"},
      {{"--onlyVarnel", "one.c"},
       0,
       "Stage 1: Parsing\n" + parsed("one.c") + "Stage 2.1: Removing unused temporaries\n"},
      {{"--cilout", "c.c", "one.c"},
       0,
       "Stage 1: Parsing\n" + parsed("one.c") + "Stage 1.1: Removing unused temporaries\n" +
           "Stage 2.1: Removing unused temporaries\n"},
      {{"--keepunused", "--cilout", "c.c", "--mergedout", "m.c", "one.c"},
       0,
       "Stage 1: Parsing\n" + parsed("one.c")},
      {{"--noMerge", "one.c", "two.c"},
       2,
       "Stage 1: Parsing\n" + parsed("one.c") + parsed("two.c") + tooMany},
      {{"--onlyGlobInit", "one.c", "two.c"},
       2,
       "Stage 1: Parsing\n" + parsed("one.c") + parsed("two.c") + tooMany},
      {{"--doMerge", "--onlyVarnel", "one.c", "two.c"},
       2,
       "Stage 1: Parsing\n" + parsed("one.c") + parsed("two.c") + tooMany},
      {{"--onlyMerge", "one.c", "two.c"},
       0,
       "Stage 1: Parsing\n" + parsed("one.c") + parsed("two.c") + "Stage 2: Merging\n" +
           "Stage 2.1: Removing unused temporaries\n"},
  };
  // A new sandbox for each case keeps c.c and m.c of one run from being seen by the next.
  for (const Case &c : cases) {
    Sandbox box;
    writeInputs(box);
    std::vector<std::string> args = {"--stages"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = box.run(args);
    EXPECT_EQ(r.status, c.status) << joined(c.args);
    if (c.status == 2) {
      EXPECT_EQ(r.err, c.errStart) << joined(c.args);
      EXPECT_EQ(r.out, uncaughtError) << joined(c.args);
    } else {
      // The failure text prints the log too, since the prefix alone would not show where the two
      // part.
      EXPECT_TRUE(r.err.starts_with(c.errStart)) << joined(c.args) << "\n" << r.err;
    }
    if (c.status == 0) {
      EXPECT_EQ(r.out, "") << joined(c.args);
    }
  }
}

TEST(Stages, CheckingIsLoggedWithoutStages) {
  Sandbox box;
  writeInputs(box);
  RunResult r = box.run({"--check", "one.c"});
  EXPECT_EQ(r.status, 0);
  // Matching at the very start also proves that no "Stage 1: Parsing" line comes before it when
  // --stages is absent.
  EXPECT_TRUE(r.err.starts_with("Checking CIL after CABS2CIL\n")) << r.err;
}

TEST(Stages, TimingReportNamesTheStages) {
  Sandbox box;
  writeInputs(box);
  RunResult r = box.run({"--stats", "--cilout", "c.c", "one.c"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Timings:\nTOTAL "), std::string::npos) << r.err;
  // The two leading spaces and the trailing one tie each label to an indented row of the report,
  // so a longer word containing "merge" does not match.
  for (std::string label : {"  parsing ", "  merge ", "  printCil "})
    EXPECT_NE(r.err.find(label), std::string::npos) << label << "\n" << r.err;
}

// --------------------------------------------------------------- C outputs

TEST(CilOutputs, OneInputIsPrintedAfterRemovalOfUnusedDeclarations) {
  Sandbox box;
  writeInputs(box);
  RunResult r = box.run({"--cilout", "c.c", "--mergedout", "m.c", "one.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string cil = box.read("c.c");
  EXPECT_NE(cil.find("int used(void)"), std::string::npos) << cil;
  // The static function is called from nowhere, so it must be gone, while used stays because main
  // calls it.
  EXPECT_EQ(cil.find("unused_helper"), std::string::npos) << cil;
  EXPECT_EQ(box.read("m.c"), cil) << "one input: the merger output holds that file";
}

TEST(CilOutputs, SeveralInputsArePrintedAfterMerging) {
  Sandbox box;
  writeInputs(box);
  RunResult r = box.run({"--cilout", "c.c", "--mergedout", "m.c", "one.c", "two.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string cil = box.read("c.c");
  // Finding text from both inputs in c.c shows that it is written after the merge; before it there
  // would be no single file holding both.
  EXPECT_NE(cil.find("int other"), std::string::npos) << cil;
  EXPECT_NE(cil.find("int used(void)"), std::string::npos) << cil;
  EXPECT_EQ(cil.find("unused_helper"), std::string::npos) << cil;
  EXPECT_EQ(box.read("m.c"), cil);
}

TEST(CilOutputs, KeepUnusedKeepsEverything) {
  Sandbox box;
  writeInputs(box);
  // No --cilout here: the merger output alone must show that the unused static function was kept.
  RunResult r = box.run({"--keepunused", "--mergedout", "m.c", "one.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(box.read("m.c").find("unused_helper"), std::string::npos);
}

TEST(CilOutputs, SecondOptionForTheSameOutputWins) {
  Sandbox box;
  writeInputs(box);
  RunResult r = box.run({"--cilout", "first.c", "--cilout", "second.c", "one.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The replaced name must not leave even an empty file behind.
  EXPECT_FALSE(box.exists("first.c"));
  EXPECT_NE(box.read("second.c").find("int main(void)"), std::string::npos);
}

TEST(CilOutputs, StandardOutputAndLineDirectives) {
  struct Case {
    std::vector<std::string> options;
    std::string present, absent;
  };
  // "#line " also occurs inside "//#line ", so finding it proves nothing by itself and the absent
  // string decides. For commented directives the newline in "\n#line" picks out one that starts a
  // line uncommented. With --noPrintLn the present string is ordinary code, so that empty output
  // cannot pass.
  const std::vector<Case> cases = {
      {{}, "#line ", "//#line"},
      {{"--commPrintLn"}, "//#line ", "\n#line"},
      {{"--noPrintLn"}, "int main(void)", "#line"},
  };
  for (const Case &c : cases) {
    Sandbox box;
    writeInputs(box);
    std::vector<std::string> args = c.options;
    // A dash as the file name sends the C text to standard output, which is why the checks below
    // search r.out.
    for (std::string a : {"--mergedout", "-", "one.c"})
      args.push_back(a);
    RunResult r = box.run(args);
    EXPECT_EQ(r.status, 0) << joined(args) << r.err;
    EXPECT_NE(r.out.find(c.present), std::string::npos) << joined(args) << "\n" << r.out;
    EXPECT_EQ(r.out.find(c.absent), std::string::npos) << joined(args) << "\n" << r.out;
  }
}

// --------------------------------------------------------------- failures

TEST(ParseFailure, LaterInputsAreNotParsedAndNothingIsWritten) {
  Sandbox box;
  writeInputs(box);
  // The bad file stands between two good ones: one.c must be parsed before the failure, two.c must
  // not be reached, and what was already parsed from one.c must not be written.
  RunResult r =
      box.run({"--stages", "--cilout", "c.c", "--mergedout", "m.c", "one.c", "bad.c", "two.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, uncaughtError);
  EXPECT_TRUE(r.err.starts_with("Stage 1: Parsing\n" + parsed("one.c") + "Parsing bad.c\n"))
      << r.err;
  EXPECT_EQ(r.err.find("Parsing two.c"), std::string::npos) << r.err;
  EXPECT_FALSE(box.exists("c.c"));
  EXPECT_FALSE(box.exists("m.c"));
}

TEST(ParseFailure, MissingInputFailsTheRun) {
  Sandbox box;
  // The sandbox is left empty, so the input cannot be opened. The wording of the message is left
  // open apart from the file name.
  RunResult r = box.run({"--out", "f.pl", "missing.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, uncaughtError);
  EXPECT_NE(r.err.find("missing.c"), std::string::npos) << r.err;
  EXPECT_FALSE(box.exists("f.pl")) << "a failed run writes no facts";
}

TEST(WriteFailure, OutputThatCannotBeWrittenFailsTheRun) {
  Sandbox box;
  writeInputs(box);
  // On Linux /dev/full opens normally and fails on write with "No space left on device", so this
  // covers an error that appears after the output has been opened.
  RunResult r = box.run({"--mergedout", "/dev/full", "one.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Uncaught exception: Sys_error(\"/dev/full: No space left on device\")\n");
}

// --------------------------------------------------------------- input list

// The order of parsing shows the input list; --noMerge stops the run right
// after parsing.
TEST(ExtraFiles, NamesTakeThePlaceOfTheOption) {
  // The key of lists is the name of a list file and the value its exact content; parsedInOrder
  // holds the input list expected once the options are replaced by the names.
  struct Case {
    std::map<std::string, std::string> lists;
    std::vector<std::string> args;
    std::vector<std::string> parsedInOrder;
  };
  // Spaces, tabs, carriage returns and newlines separate names. Runs of them, blank lines and a
  // missing final newline yield no empty name, but a vertical tab belongs to the name. In the last
  // case L gives a.c twice and M, read twice, gives b.c twice: repeats are kept, so four parses
  // are expected.
  const std::vector<Case> cases = {
      {{{"L", "b.c c.c\n"}}, {"a.c", "--extrafiles", "L", "d.c"}, {"a.c", "b.c", "c.c", "d.c"}},
      {{{"L", "a.c b.c\t\r\n\n  c.c\r\n"}}, {"--extrafiles", "L"}, {"a.c", "b.c", "c.c"}},
      {{{"L", "\ta.c\t\tb.c \r\r\nc.c"}}, {"--extrafiles", "L"}, {"a.c", "b.c", "c.c"}},
      {{{"L", "v\vt.c\n"}}, {"--extrafiles", "L", "a.c"}, {"v\vt.c", "a.c"}},
      {{{"L", "a.c a.c\n"}, {"M", "b.c"}},
       {"--extrafiles", "L", "--extrafiles", "M", "--extrafiles", "M"},
       {"a.c", "a.c", "b.c", "b.c"}},
  };
  for (const Case &c : cases) {
    Sandbox box;
    // Each input exists in each case, so the order in the log depends on the arguments and lists
    // alone. The variable takes the first letter of the file name, as in a_var for a.c.
    for (std::string name : {"a.c", "b.c", "c.c", "d.c", "v\vt.c"})
      box.write(name, "int " + std::string(1, name[0]) + "_var;\n");
    for (const auto &[name, content] : c.lists)
      box.write(name, content);
    // The cases here all end up with at least two inputs, so --noMerge makes each run fail with a
    // fixed message and the log can be compared whole.
    std::vector<std::string> args = {"--stages", "--noMerge"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = box.run(args);
    std::string expected = "Stage 1: Parsing\n";
    for (const std::string &name : c.parsedInOrder)
      expected += parsed(name);
    expected += "\nError: Too many input files with no merging\n";
    EXPECT_EQ(r.status, 2) << joined(c.args);
    EXPECT_EQ(r.err, expected) << joined(c.args);
  }
}

// --------------------------------------------------------------- preprocessor

TEST(Preprocessor, IncludeDefineUndefineInOrder) {
  Sandbox box;
  box.write("inc/values.h", "#define FROM_HEADER 3\n");
  box.write("p.c", "#include \"values.h\"\n"
                   "#ifdef GONE\n#error GONE is defined\n#endif\n"
                   "int x = FROM_HEADER + VALUE;\n");
  // GONE is defined and then undefined, so the #error is skipped. The sum needs both the header
  // found through -I and the value from -D.
  RunResult ok =
      box.run({"-I", "inc", "-D", "VALUE=4", "-D", "GONE", "-U", "GONE", "--cilout", "-", "p.c"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.out.find("int x"), std::string::npos) << ok.out;

  // The same options with -U before -D leave GONE defined, and the #error text must reach the log.
  RunResult undefinedFirst =
      box.run({"-I", "inc", "-D", "VALUE=4", "-U", "GONE", "-D", "GONE", "p.c"});
  EXPECT_EQ(undefinedFirst.status, 2) << "the last of -D and -U wins";
  EXPECT_NE(undefinedFirst.err.find("GONE is defined"), std::string::npos) << undefinedFirst.err;

  // Without -I the header in inc is not found, which shows that the first run did depend on that
  // option.
  RunResult noInclude = box.run({"-D", "VALUE=4", "p.c"});
  EXPECT_EQ(noInclude.status, 2);
}

// The forms users type reach the parse alike: glued to the key or apart.
TEST(Preprocessor, JoinedAndSeparateForms) {
  Sandbox box;
  box.write("inc/values.h", "#define FROM_HEADER 3\n");
  box.write("sys/sysvalues.h", "#define FROM_SYSTEM 10\n");
  box.write("force.h", "#define FORCED 100\n");
  box.write("p.c", "#include \"values.h\"\n#include <sysvalues.h>\n"
                   "#ifdef GONE\n#error GONE is defined\n#endif\n"
                   "int x = FROM_HEADER + VALUE + FROM_SYSTEM + FORCED;\n"
                   "long v = __STDC_VERSION__;\n");
  struct Case {
    std::vector<std::string> args;
    std::string printed; // empty: the run fails
  };
  // The printed sum is folded: 3 + 4 + 10 + 100 = 117, and 118 when VALUE is 5. The second line
  // shows which standard took effect, 201710L being the value when none is given. C89 defines no
  // __STDC_VERSION__, so that case fails on an unknown name; the last one lacks -isystem and
  // cannot find sysvalues.h.
  const std::vector<Case> cases = {
      {{"-I", "inc", "-D", "VALUE=4", "-D", "GONE", "-U", "GONE", "-include", "force.h", "-isystem",
        "sys", "-std=c99"},
       "117;\nlong v  =    199901L;"},
      {{"-Iinc", "-DVALUE=4", "-DGONE", "-UGONE", "-includeforce.h", "-isystemsys", "-std=c11"},
       "117;\nlong v  =    201112L;"},
      {{"-Iinc", "-DVALUE=5", "-include", "force.h", "-isystem", "sys"},
       "118;\nlong v  =    201710L;"},
      {{"-Iinc", "-DVALUE=4", "-include", "force.h", "-isystem", "sys", "-std=c89"}, ""},
      {{"-Iinc", "-DVALUE=4", "-include", "force.h", "-std=c99"}, ""},
  };
  // The cases can share one sandbox, because the inputs stay the same and the C text goes to
  // standard output.
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    // Line directives are turned off because the expected text spans two declarations, and a #line
    // between them would break the match.
    args.insert(args.end(), {"--noPrintLn", "--cilout", "-", "p.c"});
    RunResult r = box.run(args);
    if (c.printed.empty()) {
      EXPECT_EQ(r.status, 2) << joined(c.args);
      continue;
    }
    EXPECT_EQ(r.status, 0) << joined(c.args) << r.err;
    EXPECT_NE(r.out.find(c.printed), std::string::npos) << joined(c.args) << r.out;
  }
}

} // namespace
} // namespace driver_test
