// --compdb: a project's files parsed as its build compiles them, each with its
// own flags and working directory; bad databases fail the run clearly.

#include "varnel_run.h"

#include <sys/stat.h>

namespace driver_test {
namespace {

const std::string uncaughtError = "Uncaught exception: Errormsg.Error\n";
// The log's line for a build compiled by cc or gcc on this (x86_64) host.
const std::string hostMachine =
    "Machine: x86_64 (pointers 8 bytes, long 8 bytes), as the build compiles for it\n";

// Two folders of a project, each compiled from its own directory with flags
// the other does not have.
void writeProject(const Sandbox &box, const std::string &database) {
  // `LIB_VALUE` is 3 and the command line sets `EXTRA` to 4, so a correct parse yields 7. The
  // header is found only if `-Iinc` is resolved from `lib`.
  box.write("lib/inc/lib.h", "#define LIB_VALUE 3\n");
  box.write("lib/lib.c", "#include \"lib.h\"\nint lib = LIB_VALUE + EXTRA;\n");
  // `FORCED` arrives through `-include` and `SYS` through `-isystem`, making `app` 100 + 10 = 110.
  box.write("app/force.h", "#define FORCED 100\n");
  box.write("app/sys/sys.h", "#define SYS 10\n");
  // `-DGONE -UGONE` has to be applied in that order; otherwise the `#error` stops the parse. The
  // version variable reveals whether `-std=c99` reached it.
  box.write("app/app.c", "#include <sys.h>\n#ifdef GONE\n#error GONE\n#endif\n"
                         "long version = __STDC_VERSION__;\n"
                         "int app = FORCED + SYS;\n");
  box.write("compile_commands.json", database);
}

// Three entries for two files: the third names `lib.c` again with other optimization and warning
// flags, which must not count as a second configuration. The first and third entries use the
// `arguments` list and the second a `command` string, so both forms are read.
std::string project(const Sandbox &box) {
  const std::string dir = box.dir().string();
  return "[\n"
         " {\"directory\": \"" +
         dir +
         "/lib\", \"file\": \"lib.c\",\n"
         "  \"arguments\": [\"gcc\", \"-m64\", \"-O2\", \"-Wall\", \"-Iinc\", \"-D\", \"EXTRA=4\","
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
  // A database can be named by its file or by the folder that holds it, and both must give the
  // same result.
  for (std::string database : {"compile_commands.json", "."}) {
    RunResult r = box.run(
        {"--stages", "--noPrintLn", "--compdb", database, "--cilout", "-", "--out", "f.pl"});
    ASSERT_EQ(r.status, 0) << r.err;
    // `lib.c` is parsed once despite its two entries, and the machine line comes before the first
    // stage.
    EXPECT_TRUE(r.err.starts_with(hostMachine + "Stage 1: Parsing\nParsing " + dir +
                                  "/lib/lib.c\nConverting CABS->CIL\nParsing " + dir +
                                  "/app/app.c\nConverting CABS->CIL\nStage 2: Merging\n"))
        << "each file once, in the database's order\n"
        << r.err;
    // The expected values are 3 + 4, the number of C99, and 100 + 10; each one depends on flags
    // from that file's own entry.
    for (std::string printed : {"lib  =    7;", "version  =    199901L;", "app  =    110;"})
      EXPECT_NE(r.out.find(printed), std::string::npos) << printed << "\n" << r.out;
    EXPECT_EQ(checkFactFile(box.path("f.pl")), "");
  }
}

TEST(CompilationDatabase, NamedFilesSelectEntries) {
  Sandbox box;
  writeProject(box, "");
  box.write("compile_commands.json", project(box));
  // The name is relative to the folder varnel runs in, while the database holds an absolute path,
  // so the two have to be compared as resolved paths.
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
  // `named` has a default, so rows that pass no files on the command line can leave it out.
  struct Case {
    std::string name;
    std::string database; // "@" stands for the sandbox
    std::string message;
    std::vector<std::string> named = {}; // files named on the command line
  };
  const std::string entry1 = "compile_commands.json, entry 1 (@/a.c): ";
  // The second line of the cut-short text is 22 characters long, so the reported column 22 is
  // where the text stops. In the row with another folder, `../a.c` seen from `@/dir.c` is the same
  // file as `@/a.c`, so the two entries collide; the message then adds the folders to the
  // differing flags.
  const std::vector<Case> cases = {
      {"not JSON", "this is not JSON\n", "Error: Cannot read the compilation database "},
      {"cut short",
       "[{\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"cc -c a.c\"},\n"
       " {\"file\": \"b.c\", \"comm",
       "Error: Cannot read the compilation database compile_commands.json: it is cut short or "
       "broken at line 2, column 22: Expected quote at end of scalar\n"},
      {"two documents",
       "[{\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"cc -c a.c\"}]\n---\n"
       "[{\"directory\": \"@\", \"file\": \"b.c\", \"command\": \"cc -c b.c\"}]\n",
       "Error: Cannot read the compilation database compile_commands.json: it holds 2 JSON "
       "documents, not one\n"},
      {"folder", "[{\"directory\": \"@\", \"file\": \"dir.c\", \"command\": \"cc -c dir.c\"}]",
       "Error: compile_commands.json, entry 1 (@/dir.c): it is a folder, not a regular file\n"},
      {"FIFO", "[{\"directory\": \"@\", \"file\": \"fifo.c\", \"command\": \"cc -c fifo.c\"}]",
       "Error: compile_commands.json, entry 1 (@/fifo.c): it is a FIFO, not a regular file\n"},
      {"device",
       "[{\"directory\": \"@\", \"file\": \"/dev/null\", \"command\": \"cc -c /dev/null\"}]",
       "Error: compile_commands.json, entry 1 (/dev/null): it is a device, not a regular file\n"},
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
       "entry 1 (`-D X=2' here, `-D X=1' there); build one configuration, or name the files or "
       "objects of one program after --compdb\n"},
      {"same file, other folder and flags",
       "[{\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"cc -DX=1 -c a.c\"},"
       " {\"directory\": \"@/dir.c\", \"file\": \"../a.c\", \"command\": \"cc -DX=2 -c ../a.c\"}]",
       "Error: compile_commands.json, entry 2 (@/a.c): the file is compiled with other flags in "
       "entry 1 (from @/dir.c here, @ there; `-D X=2' here, `-D X=1' there); build one "
       "configuration, or name the files or objects of one program after --compdb\n"},
      {"x32 ABI", "[{\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"cc -mx32 -c a.c\"}]",
       "Error: " + entry1 +
           "`-mx32' builds for an ABI the model has no machine for (i386, x86_64)\n"},
      {"another machine",
       "[{\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"aarch64-linux-gnu-gcc -c a.c\"}]",
       "Error: " + entry1 +
           "the build compiles it for aarch64-unknown-linux-gnu, which the model has no machine "
           "for (i386, x86_64)\n"},
      {"two machines",
       "[{\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"gcc -m32 -c a.c\"},"
       " {\"directory\": \"@\", \"file\": \"b.c\", \"command\": \"gcc -c b.c\"}]",
       "Error: compile_commands.json: entry 1 (@/a.c) is compiled for i386, entry 2 (@/b.c) for "
       "x86_64; build for one machine, or choose one with --machine\n"},
      {"one file, two machines",
       "[{\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"gcc -m32 -c a.c\"},"
       " {\"directory\": \"@\", \"file\": \"a.c\", \"command\": \"gcc -m64 -c a.c\"}]",
       "Error: compile_commands.json, entry 2 (@/a.c): the file is compiled for i386 in entry 1, "
       "for "
       "x86_64 here; build for one machine\n"},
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
      // Replaces one `@` at a time and searches again from the start until none is left. The
      // inserted sandbox path therefore must not contain an `@` itself.
      for (std::size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, box.dir().string());
      return text;
    };
    box.write("a.c", "int a;\n");
    box.write("b.c", "int b;\n");
    box.write("b.S", "nop\n");
    // A folder named like a C file serves two rows: as a source that is not a regular file, and as
    // a working directory.
    fs::create_directory(box.path("dir.c"));
    // The FIFO has no writer, so opening it to read would block; the run has to recognize it
    // beforehand.
    ASSERT_EQ(mkfifo(box.path("fifo.c").c_str(), 0644), 0);
    box.write("compile_commands.json", place(c.database));
    std::vector<std::string> args = {"--compdb", "compile_commands.json", "--out", "f.pl"};
    // Files named on the command line select entries, so they go after the database option.
    args.insert(args.end(), c.named.begin(), c.named.end());
    RunResult r = box.run(args);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, uncaughtError) << c.name;
    // Searches instead of comparing whole outputs, because some expected texts, like the one for
    // `not JSON`, give only the beginning of the message.
    EXPECT_NE(r.err.find(place(c.message)), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_EQ(box.read("f.pl"), "") << c.name << ": no facts from a failed run";
  }
}

// What is no database: read, it would never end or hold the run.
TEST(CompilationDatabase, SpecialAndHugeFilesAreRefused) {
  Sandbox box;
  ASSERT_EQ(mkfifo(box.path("fifo.json").c_str(), 0644), 0);
  box.write("huge.json", "");
  // The size is 1,073,741,825 bytes, one more than 2 to the power of 30, so it is just over the
  // limit. The cast makes the shift happen in the wide type.
  fs::resize_file(box.path("huge.json"), (std::uintmax_t(1) << 30) + 1); // sparse
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/dev/zero", "it is a device, not a regular file"},
      {"fifo.json", "it is a FIFO, not a regular file"},
      {"huge.json", "it is larger than 1 GB"},
  };
  for (const auto &[database, problem] : cases) {
    RunResult r = box.run({"--compdb", database, "--out", "f.pl"});
    EXPECT_EQ(r.status, 2) << database;
    // The exact comparison shows that the refusal is the only output, with nothing parsed before
    // it.
    EXPECT_EQ(r.err,
              "\nError: Cannot read the compilation database " + database + ": " + problem + "\n")
        << database;
    EXPECT_FALSE(box.exists("f.pl")) << database;
  }
}

// Flags in response files and flags handed to the preprocessor count as the
// command's own; code-loading flags stay unread. Each row compiles big.c in
// its own folder (response files are relative to it): BIG=4096 must reach
// the parse, or the row's error must name what could not be honoured.
TEST(CompilationDatabase, ResponseFilesAndPreprocessorFlags) {
  // `flags` is pasted into the compile command as it stands, between the compiler's name and `-c
  // big.c`.
  struct Case {
    std::string flags;
    std::string error; // empty: the run succeeds
  };
  Sandbox box;
  const std::string proj = box.dir().string() + "/proj";
  const std::string entry1 = "Error: compile_commands.json, entry 1 (" + proj + "/big.c): ";
  // In the row with `-DBIG=16`, the macro is set to 16, removed, and set to 4096. With the
  // preprocessor's flags placed first, the command's own 16 would come last. In the long row
  // `--config` names a file that defines `EVIL`, so reading it would trigger the `#error` in
  // `big.c`.
  const std::vector<Case> cases = {
      {"@flags.rsp", ""},
      {"@outer.rsp", ""},
      {"-Wp,-DBIG=4096", ""},
      {"-Wp,-D,BIG=4096", ""},
      {"-Xpreprocessor -DBIG=4096", ""},
      {"-Xpreprocessor -D -Xpreprocessor BIG=4096", ""},
      {"-Wp,@flags.rsp", ""},
      // The preprocessor's flags come after the command's own.
      {"-DBIG=16 -Wp,-UBIG,-DBIG=4096", ""},
      // Dependency files as the Linux kernel's build asks for them.
      {"-Wp,-MD,big.d -Wp,-MMD,big.d -DBIG=4096", ""},
      {"--config=evil.cfg -fplugin=./evil.so -Wp,-fplugin=./evil.so -Xclang -load -Xclang "
       "./evil.so -Wp,-load,./evil.so -specs=evil.specs -DBIG=4096",
       ""},
      {"@missing.rsp", entry1 + "response file " + proj + "/missing.rsp not found\n"},
      {"@/dev/zero",
       entry1 + "cannot read a response file: /dev/zero: it is a device, not a regular file\n"},
      {"@self.rsp",
       entry1 + "cannot read a response file: recursive expansion of: '" + proj + "/self.rsp'\n"},
      {"-Wp,-frobnicate", entry1 + "unknown flag `-frobnicate' in `-Wp,-frobnicate'\n"},
      {"-Xpreprocessor -include",
       entry1 + "flag `-include' needs an argument in `-Xpreprocessor -include'\n"},
      {"-Wp,-Inowhere", entry1 + "include folder " + proj + "/nowhere does not exist\n"},
  };
  // Without a definition `BIG` falls back to 16, so a lost flag still parses but prints an array
  // of 16, which the check on the output catches.
  box.write("proj/big.c", "#ifdef EVIL\n#error a configuration file was read\n#endif\n"
                          "#ifndef BIG\n#define BIG 16\n#endif\nint big[BIG];\n");
  box.write("proj/flags.rsp", "-Wall\n-DBIG=4096\n");
  // The nested response file is named relative to `proj`, although varnel runs one folder higher.
  box.write("proj/outer.rsp", "-O2 @flags.rsp\n");
  // This file includes itself, so expanding it has to end in an error and not in endless
  // recursion.
  box.write("proj/self.rsp", "-O2 @self.rsp\n");
  box.write("proj/evil.cfg", "-DEVIL\n");
  for (const Case &c : cases) {
    // The sandbox is shared by all rows; only the database is rewritten for each one.
    box.write("compile_commands.json", "[{\"directory\": \"" + proj +
                                           "\", \"file\": \"big.c\", \"command\": \"gcc " +
                                           c.flags + " -c big.c\"}]");
    RunResult r = box.run({"--compdb", "compile_commands.json", "--noPrintLn", "--cilout", "-"});
    if (c.error.empty()) {
      EXPECT_EQ(r.status, 0) << c.flags << "\n" << r.err;
      // `--cilout -` puts the converted program on standard output, where the array's size shows
      // which value of `BIG` was used.
      EXPECT_NE(r.out.find("int big[4096]"), std::string::npos) << c.flags << "\n" << r.out;
    } else {
      EXPECT_EQ(r.status, 2) << c.flags;
      EXPECT_EQ(r.err, "\n" + c.error) << c.flags;
    }
  }
}

// A relative "directory" is relative to the database's folder, wherever
// varnel runs; run from that folder, the names stay as the database has them.
TEST(CompilationDatabase, RelativeDirectoryIsTheDatabasesFolder) {
  Sandbox box;
  const std::string dir = box.dir().string();
  box.write("build/a.c", "int a;\n");
  box.write("src/b.c", "int b;\n");
  // `.` stands for `build` itself, and `../src` leads from there to the sibling folder.
  box.write("build/compile_commands.json",
            "[{\"directory\": \".\", \"file\": \"a.c\", \"command\": \"cc -c a.c\"},\n"
            " {\"directory\": \"../src\", \"file\": \"b.c\", \"command\": \"cc -c b.c\"}]\n");
  // Run from the sandbox root, so neither entry's folder is the current one and both files are
  // reported by absolute path.
  RunResult r = box.run({"--stages", "--compdb", "build", "--out", "f.pl"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Parsing " + dir + "/build/a.c\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Parsing " + dir + "/src/b.c\n"), std::string::npos) << r.err;

  // Selects by a name relative to the current folder, although the entry describes the same file
  // through `../src`.
  r = box.run({"--stages", "--compdb", "build/compile_commands.json", "src/b.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("a.c"), std::string::npos) << r.err;

  // The second argument wraps the program in a shell that first enters `build`. There `$0` is the
  // program and `$@` its arguments, and `exec` replaces the shell, so the status that comes back
  // is the program's own.
  r = box.run({"--stages", "--compdb", "compile_commands.json", "--out", "f.pl"},
              {"bash", "-c", "cd build && exec \"$0\" \"$@\""});
  EXPECT_EQ(r.status, 0) << r.err;
  // Here the entry's folder is the current one, so the file keeps its short name; the file in the
  // sibling folder is still shown in full.
  EXPECT_NE(r.err.find("Parsing a.c\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Parsing " + dir + "/src/b.c\n"), std::string::npos) << r.err;
}

// The machine is the build's: the compiler's name and its target flags say
// it, as they say it to Clang's driver; --machine has the last word.
TEST(CompilationDatabase, TheBuildSaysTheMachine) {
  // The last of several target flags decides: `-m32 -m64` gives x86_64, and `-m64` after an i686
  // target gives x86_64 too. A compiler's name counts through its target prefix, with or without a
  // version suffix, and i686 is reported as i386.
  const std::pair<std::string, std::string> cases[] = {
      {"cc", "x86_64"},
      {"/usr/bin/gcc -O2", "x86_64"},
      {"gcc -m32", "i386"},
      {"gcc -m32 -m64", "x86_64"},
      {"i686-linux-gnu-gcc", "i386"},
      {"x86_64-linux-gnu-gcc-12 -m32", "i386"},
      {"clang --target=i386-pc-linux-gnu", "i386"},
      {"clang -target i686-linux-gnu -m64", "x86_64"},
  };
  for (const auto &[compiler, machine] : cases) {
    Sandbox box;
    const std::string dir = box.dir().string();
    // Both sizes are stored as initial values, so the facts show which data model the parse itself
    // used, beyond what the log line claims.
    box.write("a.c", "int pointer = sizeof(void *), word = sizeof(long);\n");
    box.write("compile_commands.json", "[{\"directory\": \"" + dir +
                                           "\", \"file\": \"a.c\", \"command\": \"" + compiler +
                                           " -c a.c\"}]\n");
    RunResult r = box.run({"--compdb", ".", "--out", "f.pl", "--detailout", "d.pl"});
    ASSERT_EQ(r.status, 0) << compiler << "\n" << r.err;
    // Pointers and `long` have the same width on both machines, 4 bytes on i386 and 8 on x86_64,
    // so one number serves for both.
    const std::string bytes = machine == "i386" ? "4" : "8";
    EXPECT_EQ(r.err, "Machine: " + machine + " (pointers " + bytes + " bytes, long " + bytes +
                         " bytes), as the build compiles for it\n")
        << compiler;
    const std::string detail = box.read("d.pl");
    // For `gcc -m32` the three facts are `machine(i386, 4, 4).`, `init(v1, [], int(4)).` and
    // `init(v2, [], int(4)).`
    for (const std::string &fact :
         {"machine(" + machine + ", " + bytes + ", " + bytes + ").\n",
          "init(v1, [], int(" + bytes + ")).\n", "init(v2, [], int(" + bytes + ")).\n"})
      EXPECT_NE(detail.find(fact), std::string::npos) << compiler << ": " << fact << detail;
  }
  Sandbox box;
  box.write("a.c", "int a;\n");
  box.write("compile_commands.json", "[{\"directory\": \"" + box.dir().string() +
                                         "\", \"file\": \"a.c\", \"command\": \"gcc -m32 -c "
                                         "a.c\"}]\n");
  // The entry asks for `-m32`, so x86_64 can only come from `--machine`; the end of the log line
  // changes to say so.
  RunResult r = box.run({"--compdb", ".", "--machine", "x86_64", "--out", "f.pl"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Machine: x86_64 (pointers 8 bytes, long 8 bytes), as --machine says\n");
}

// libtool compiles a library's file with and without -fPIC -DPIC, CMake's
// shared-plus-static build with and without -D<target>_EXPORTS: one file,
// read as the static build compiles it, whichever entry comes first.
TEST(CompilationDatabase, StaticAndSharedBuildsOfAFileAreOne) {
  Sandbox box;
  const std::string dir = box.dir().string();
  // The `#error` makes a wrong choice visible: reading the shared variant would fail the run.
  box.write("a.c", "#ifdef PIC\n#error the shared build\n#endif\nint a;\n");
  box.write("b.c", "#ifdef foo_EXPORTS\n#error the shared build\n#endif\nint b;\n");
  auto entry = [&](const std::string &file, const std::string &command) {
    return "{\"directory\": \"" + dir + "\", \"file\": \"" + file + "\", \"command\": \"" +
           command + "\"}";
  };
  // Both files list their shared build first, so simply taking the first entry would fail.
  // `-DHAVE=1` appears in both entries for `a.c`, which leaves only the position-independent flags
  // and `PIC` as the difference.
  box.write("compile_commands.json",
            "[" + entry("a.c", "cc -DHAVE=1 -fPIC -DPIC -c a.c -o .libs/a.o") + ",\n" +
                entry("a.c", "cc -DHAVE=1 -c a.c -o a.o") + ",\n" +
                entry("b.c", "cc -D foo_EXPORTS -fpic -c b.c -o b.o") + ",\n" +
                entry("b.c", "cc -c b.c -o b.o") + "]\n");
  RunResult r = box.run({"--compdb", ".", "--out", "f.pl"});
  EXPECT_EQ(r.status, 0) << r.err;
  // One note covers both files and names just the first, with the numbers of its two entries.
  EXPECT_EQ(r.err, "Files compiled for both a static and a shared library are read as the static "
                   "build compiles them (first " +
                       dir + "/a.c, entries 1 and 2)\n" + hostMachine);
  EXPECT_NE(box.read("f.pl").find("global_b"), std::string::npos);
}

// A source that several programs of a project build with flags of their
// own: the program is chosen by its objects, as its link command names them
// ("output", else -o).
TEST(CompilationDatabase, ObjectsSelectTheirEntries) {
  Sandbox box;
  const std::string dir = box.dir().string();
  // Only the entry with `PROG` equal to 1 compiles, so success shows that the object's name chose
  // the second entry and not the first.
  box.write("shared.c", "#if PROG != 1\n#error the other program\n#endif\nint shared;\n");
  box.write("main1.c", "int main(void) { return 0; }\n");
  box.write("main2.c", "int main(void) { return 2; }\n");
  // The three ways of naming an object appear here: `-o` with a separate word, `-o` joined to its
  // name, since the adjacent literals form `-op1-shared.o`, and the `output` key for `main1.c`,
  // whose command has no `-o`.
  box.write("compile_commands.json",
            "[{\"directory\": \"" + dir +
                "\", \"file\": \"shared.c\", \"command\": \"cc -DPROG=2 -c shared.c -o "
                "p2-shared.o\"},\n"
                " {\"directory\": \"" +
                dir +
                "\", \"file\": \"shared.c\", \"command\": \"cc -DPROG=1 -c shared.c -o"
                "p1-shared.o\"},\n"
                " {\"directory\": \"" +
                dir +
                "\", \"file\": \"main1.c\", \"command\": \"cc -c main1.c\", \"output\": "
                "\"obj/main1.o\"},\n"
                " {\"directory\": \"" +
                dir + "\", \"file\": \"main2.c\", \"command\": \"cc -c main2.c -o main2.o\"}]\n");
  // `main2.c` stays out because its object is not named; together with `main1.c` it would give the
  // program a second `main`.
  RunResult r = box.run({"--compdb", ".", "p1-shared.o", "obj/main1.o", "--out", "f.pl"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(box.read("f.pl").find("global_shared"), std::string::npos);
  // An object that no entry produces fails the run, and the message gives its absolute path.
  r = box.run({"--compdb", ".", "p3-shared.o", "--out", "f.pl"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(dir + "/p3-shared.o is not in the compilation database"), std::string::npos)
      << r.err;
}

// An include folder the build names but never made (CMake does it) is
// passed over with one warning for the whole database, as gcc passes over it;
// an entry none of whose include folders exists stays an error.
TEST(CompilationDatabase, MissingIncludeFoldersAreNotedOnce) {
  Sandbox box;
  const std::string dir = box.dir().string();
  // Both sources need this header, so the existing `inc` has to be searched even though the folder
  // before it is missing.
  box.write("inc/v.h", "#define V 7\n");
  box.write("a.c", "#include \"v.h\"\nint a = V;\n");
  box.write("b.c", "#include \"v.h\"\nint b = V;\n");
  box.write("compile_commands.json", "[{\"directory\": \"" + dir +
                                         "\", \"file\": \"a.c\", \"command\": "
                                         "\"cc -Iapps/PUBLIC -Iinc -c a.c\"},\n"
                                         " {\"directory\": \"" +
                                         dir +
                                         "\", \"file\": \"b.c\", \"command\": "
                                         "\"cc -Iapps/PUBLIC -Iinc -c b.c\"}]\n");
  RunResult r = box.run({"--compdb", ".", "--out", "f.pl"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Both entries name the missing folder, but the exact comparison allows a single warning, which
  // cites entry 1. The database was given as `.`, hence the `./` before its name.
  EXPECT_EQ(r.err, "\nWarning: ./compile_commands.json, entry 1 (" + dir +
                       "/a.c): include "
                       "folder " +
                       dir +
                       "/apps/PUBLIC does not exist; it is passed over, as gcc "
                       "does\n" +
                       hostMachine);
  EXPECT_NE(box.read("f.pl").find("global_b"), std::string::npos);
}

// A mixed project: its C++ and assembler files are left out with a warning
// each, whatever flags their languages use; -x says what a file is.
TEST(CompilationDatabase, OtherLanguagesAreSkipped) {
  Sandbox box;
  box.write("a.c", "int a;\n");
  box.write("b.S", "nop\n");
  box.write("c.cpp", "int c;\n");
  // The extension says nothing useful here: `d.inc` is C because of `-x c`, while `e.c` below is
  // C++ because of `-x c++`.
  box.write("d.inc", "int d;\n");
  box.write("e.c", "int e;\n");
  const std::string dir = box.dir().string();
  auto entry = [&](std::string file, std::string command) {
    return "{\"directory\": \"" + dir + "\", \"file\": \"" + file + "\", \"command\": \"" +
           command + "\"}";
  };
  // `-Inowhere` in the C++ entry would be an error for a C file, since it is that entry's sole
  // include folder. It passes here because a skipped entry's flags are not checked.
  box.write("compile_commands.json",
            "[" + entry("a.c", "cc -c a.c") + ", " + entry("b.S", "cc -Wa,--noexecstack -c b.S") +
                ", " + entry("c.cpp", "c++ -fno-rtti -Inowhere -c c.cpp") + ", " +
                entry("d.inc", "cc -x c -c d.inc") + ", " + entry("e.c", "cc -x c++ -c e.c") + "]");
  RunResult r = box.run(
      {"--compdb", "compile_commands.json", "--out", "f.pl", "--cilout", "-", "--noPrintLn"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Entry numbers count the positions in the database, including skipped entries, so they run 2, 3
  // and 5.
  for (std::string skipped :
       {"entry 2 (" + dir + "/b.S): skipped: the build compiles it as assembler-with-cpp, not C\n",
        "entry 3 (" + dir + "/c.cpp): skipped: the build compiles it as c++, not C\n",
        "entry 5 (" + dir + "/e.c): skipped: the build compiles it as c++, not C\n"})
    EXPECT_NE(r.err.find("Warning: compile_commands.json, " + skipped), std::string::npos)
        << skipped << r.err;
  EXPECT_NE(r.out.find("int a"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("int d"), std::string::npos) << r.out;
  // A skipped file must be absent from the converted program too, not just mentioned in a warning.
  EXPECT_EQ(r.out.find("int c"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("int e"), std::string::npos) << r.out;
  EXPECT_EQ(checkFactFile(box.path("f.pl")), "");
}

// A database may hold several programs; two definitions of one function or
// variable cannot be one, whatever their types, nor a definition and a
// declaration of another type; the error says which files and what to do.
TEST(CompilationDatabase, TwoDefinitionsOfOneNameAreAnError) {
  const std::pair<const char *, const char *> cases[] = {
      {"int h(int x) { return x + 1; }\nint main(void) { return h(1); }\n",
       "the function h is defined in DIR/a.c (DIR/a.c:2) and again in DIR/b.c"},
      {"int shared = 1;\n", "the variable shared is defined in DIR/a.c (DIR/a.c:1) and again in "
                            "DIR/b.c"},
      // of another type: another program's, not an incompatible declaration
      {"long h(long);\nlong h(long x) { return x; }\n",
       "the function h is defined in DIR/a.c (DIR/a.c:2) and again in DIR/b.c"},
      {"double shared = 1;\n", "the variable shared is defined in DIR/a.c (DIR/a.c:1) and again "
                               "in DIR/b.c"},
      {"double shared;\n", "the variable shared is defined in DIR/a.c (DIR/a.c:1) and again in "
                           "DIR/b.c"},
      // declared only, with another type than the definition
      {"double shared(void);\nint use(void) { return (int)shared(); }\n",
       "the variable shared is defined in DIR/a.c (DIR/a.c:1) and declared with another type in "
       "DIR/b.c (DIR/b.c:1)"},
  };
  for (const auto &[second, message] : cases) {
    Sandbox box;
    const std::string dir = box.dir().string();
    box.write("a.c",
              "int shared = 2;\nint h(int x) { return x + 2; }\nint main(void) { return 0; }\n");
    box.write("b.c", second);
    box.write("compile_commands.json", "[{\"directory\": \"" + dir +
                                           "\", \"file\": \"a.c\", \"command\": \"cc -c a.c\"},\n"
                                           " {\"directory\": \"" +
                                           dir +
                                           "\", \"file\": \"b.c\", \"command\": \"cc -c b.c\"}]\n");
    RunResult r = box.run({"--compdb", "compile_commands.json", "--out", "f.pl"});
    EXPECT_EQ(r.status, 2) << r.err;
    // A copy, since the placeholder is replaced in the text itself.
    std::string expected = message;
    for (std::size_t at; (at = expected.find("DIR")) != std::string::npos;)
      expected.replace(at, 3, dir);
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
    // The advice is the same for all rows, whether the clash is between two definitions or between
    // a definition and a declaration.
    EXPECT_NE(r.err.find("these files may belong to different programs. Name the files or "
                         "objects of one program after --compdb."),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(box.path("f.pl")));
    // One program of the two: its files named after the database.
    r = box.run({"--compdb", "compile_commands.json", "--out", "f.pl", "a.c"});
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

TEST(Version, NamesTheProgramAndClang) {
  Sandbox box;
  // Reading stops at `--version`: the unknown option after it would otherwise end the run with
  // status 2 and the usage listing.
  RunResult r = box.run({"--version", "--bogus"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("varnel ")) << r.out;
  // The version is matched only up to the dot after the major number, so point releases of Clang
  // 19 pass as well.
  EXPECT_NE(r.out.find("clang version 19."), std::string::npos) << r.out;
}

} // namespace
} // namespace driver_test
