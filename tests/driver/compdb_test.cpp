// --compdb: a project's files parsed as its build compiles them, each with its
// own flags and working directory; bad databases fail the run clearly.

#include "varnel_run.h"

namespace driver_test {
namespace {

const std::string uncaughtError = "Uncaught exception: Errormsg.Error\n";

// Two folders of a project, each compiled from its own directory with flags
// the other does not have.
void writeProject(const Sandbox &box, const std::string &database) {
  box.write("lib/inc/lib.h", "#define LIB_VALUE 3\n");
  box.write("lib/lib.c", "#include \"lib.h\"\nint lib = LIB_VALUE + EXTRA;\n");
  box.write("app/force.h", "#define FORCED 100\n");
  box.write("app/sys/sys.h", "#define SYS 10\n");
  box.write("app/app.c", "#include <sys.h>\n#ifdef GONE\n#error GONE\n#endif\n"
                         "long version = __STDC_VERSION__;\n"
                         "int app = FORCED + SYS;\n");
  box.write("compile_commands.json", database);
}

std::string project(const Sandbox &box) {
  const std::string dir = box.dir().string();
  return "[\n"
         " {\"directory\": \"" +
         dir +
         "/lib\", \"file\": \"lib.c\",\n"
         "  \"arguments\": [\"gcc\", \"-m32\", \"-O2\", \"-Wall\", \"-Iinc\", \"-D\", \"EXTRA=4\","
         " \"-c\", \"-o\", \"lib.o\", \"-MD\", \"-MF\", \"lib.d\", \"lib.c\"]},\n"
         " {\"directory\": \"" +
         dir + "/app\", \"file\": \"" + dir +
         "/app/app.c\",\n"
         "  \"command\": \"cc -std=c99 -DGONE -UGONE -include force.h -isystem sys -g -fPIC"
         " -c app.c -o app.o\"},\n"
         " {\"directory\": \"" +
         dir +
         "/lib\", \"file\": \"lib.c\",\n"
         "  \"arguments\": [\"gcc\", \"-Iinc\", \"-D\", \"EXTRA=4\", \"-O0\", \"-c\", \"lib.c\"]}\n"
         "]\n";
}

TEST(CompilationDatabase, EveryFileWithItsOwnFlagsInDatabaseOrder) {
  Sandbox box;
  writeProject(box, "");
  box.write("compile_commands.json", project(box));
  const std::string dir = box.dir().string();
  for (std::string database : {"compile_commands.json", "."}) {
    RunResult r = box.run(
        {"--stages", "--noPrintLn", "--compdb", database, "--cilout", "-", "--out", "f.pl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.starts_with("Stage 1: Parsing\nParsing " + dir +
                                  "/lib/lib.c\nConverting CABS->CIL\nParsing " + dir +
                                  "/app/app.c\nConverting CABS->CIL\nStage 2: Merging\n"))
        << "each file once, in the database's order\n"
        << r.err;
    for (std::string printed : {"lib  =    7;", "version  =    199901L;", "app  =    110;"})
      EXPECT_NE(r.out.find(printed), std::string::npos) << printed << "\n" << r.out;
    EXPECT_EQ(checkFactFile(box.path("f.pl")), "");
  }
}

TEST(CompilationDatabase, NamedFilesSelectEntries) {
  Sandbox box;
  writeProject(box, "");
  box.write("compile_commands.json", project(box));
  RunResult r = box.run({"--stages", "--compdb", "compile_commands.json", "app/app.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("lib.c"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("app/app.c"), std::string::npos) << r.err;

  r = box.run({"--compdb", "compile_commands.json", "other.c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Error: " + box.dir().string() +
                       "/other.c is not in the compilation database compile_commands.json\n"),
            std::string::npos)
      << r.err;
}

// Each bad database: the entry and its file named, exit status 2, no facts.
TEST(CompilationDatabase, BadDatabasesFailClearly) {
  struct Case {
    std::string name;
    std::string database; // "@" stands for the sandbox
    std::string message;
    std::vector<std::string> named = {}; // files named on the command line
  };
  const std::string entry1 = "compile_commands.json, entry 1 (@/a.c): ";
  const std::vector<Case> cases = {
      {"not JSON", "this is not JSON\n", "Error: Cannot read the compilation database "},
      {"missing file",
       "[{\"directory\": \"@\", \"file\": \"gone.c\", \"command\": \"cc -c gone.c\"}]",
       "Error: compile_commands.json, entry 1 (@/gone.c): no such file\n"},
      {"missing include folder",
       "[{\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"cc -Inowhere -c a.c\"}]",
       "Error: " + entry1 + "include folder @/nowhere does not exist\n"},
      {"unknown flag",
       "[{\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"cc -fno-such-flag -c a.c\"}]",
       "Error: " + entry1 + "unknown flag `-fno-such-flag'\n"},
      {"same file, other flags",
       "[{\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"cc -DX=1 -c a.c\"},"
       " {\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"cc -DX=2 -c a.c\"}]",
       "Error: compile_commands.json, entry 2 (@/a.c): the file is compiled with other flags in "
       "entry 1\n"},
      {"empty", "[]", "Error: The compilation database compile_commands.json has no entries\n"},
      {"no C file", "[{\"directory\": \"@\", \"file\": \"b.S\", \"command\": \"cc -c b.S\"}]",
       "Error: The compilation database compile_commands.json has no C files\n"},
      {"named file not C",
       "[{\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"cc -c a.c\"},"
       " {\"directory\": \"@\", \"file\": \"b.S\", \"command\": \"cc -c b.S\"}]",
       "Error: compile_commands.json, entry 2 (@/b.S): the build compiles it as "
       "assembler-with-cpp, not C\n",
       {"a.c", "b.S"}},
  };
  for (Case c : cases) {
    Sandbox box;
    auto place = [&](std::string text) {
      for (std::size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, box.dir().string());
      return text;
    };
    box.write("a.c", "int a;\n");
    box.write("b.S", "nop\n");
    box.write("compile_commands.json", place(c.database));
    std::vector<std::string> args = {"--compdb", "compile_commands.json", "--out", "f.pl"};
    args.insert(args.end(), c.named.begin(), c.named.end());
    RunResult r = box.run(args);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, uncaughtError) << c.name;
    EXPECT_NE(r.err.find(place(c.message)), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_EQ(box.read("f.pl"), "") << c.name << ": no facts from a failed run";
  }
}

// A mixed project: its C++ and assembler files are left out with a warning
// each, whatever flags their languages use; -x says what a file is.
TEST(CompilationDatabase, OtherLanguagesAreSkipped) {
  Sandbox box;
  box.write("a.c", "int a;\n");
  box.write("b.S", "nop\n");
  box.write("c.cpp", "int c;\n");
  box.write("d.inc", "int d;\n");
  box.write("e.c", "int e;\n");
  const std::string dir = box.dir().string();
  auto entry = [&](std::string file, std::string command) {
    return "{\"directory\": \"" + dir + "\", \"file\": \"" + file + "\", \"command\": \"" +
           command + "\"}";
  };
  box.write("compile_commands.json",
            "[" + entry("a.c", "cc -c a.c") + ", " + entry("b.S", "cc -Wa,--noexecstack -c b.S") +
                ", " + entry("c.cpp", "c++ -fno-rtti -Inowhere -c c.cpp") + ", " +
                entry("d.inc", "cc -x c -c d.inc") + ", " + entry("e.c", "cc -x c++ -c e.c") + "]");
  RunResult r = box.run(
      {"--compdb", "compile_commands.json", "--out", "f.pl", "--cilout", "-", "--noPrintLn"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (std::string skipped :
       {"entry 2 (" + dir + "/b.S): skipped: the build compiles it as assembler-with-cpp, not C\n",
        "entry 3 (" + dir + "/c.cpp): skipped: the build compiles it as c++, not C\n",
        "entry 5 (" + dir + "/e.c): skipped: the build compiles it as c++, not C\n"})
    EXPECT_NE(r.err.find("Warning: compile_commands.json, " + skipped), std::string::npos)
        << skipped << r.err;
  EXPECT_NE(r.out.find("int a"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("int d"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("int c"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("int e"), std::string::npos) << r.out;
  EXPECT_EQ(checkFactFile(box.path("f.pl")), "");
}

TEST(Version, NamesTheProgramAndClang) {
  Sandbox box;
  RunResult r = box.run({"--version", "--bogus"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("varnel ")) << r.out;
  EXPECT_NE(r.out.find("clang version 19."), std::string::npos) << r.out;
}

} // namespace
} // namespace driver_test
