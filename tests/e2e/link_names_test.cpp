// Files of one program compiled with different feature macros see glibc's
// functions under different link names (`__asm__("__xpg_strerror_r")`,
// `open64`, `__isoc99_sscanf`, `__gmtime64`, the fortified wrappers); C99
// inline functions have their one external definition in one file; a struct
// tag completed differently in two files is one function's parameter type.
// Merged from a build's database, the printed program must link and behave
// as the files built separately with their own flags and linked.

#include "driver/varnel_run.h"
#include "run_program.h"

namespace driver_test {
namespace {

struct Pair {
  const char *name;
  const char *flagsA, *sourceA;
  const char *flagsB, *sourceB;
};

const Pair kPairs[] = {
    {"strerror_r_gnu_and_xsi", "-D_GNU_SOURCE", R"c(
#include <errno.h>
#include <string.h>
const char *gnu(int e) { static char buf[64]; return strerror_r(e, buf, sizeof buf); }
)c",
     "", R"c(
#include <errno.h>
#include <stdio.h>
#include <string.h>
const char *gnu(int e);
int main(void) {
  char buf[64];
  int r = strerror_r(EDOM, buf, sizeof buf);
  printf("%d [%s] [%s]\n", r, buf, gnu(EDOM));
  return 0;
}
)c"},
    {"sscanf_old_and_c99", "-std=gnu89 -D_GNU_SOURCE", R"c(
#include <stdio.h>
int old(const char *s) { int x = 0; sscanf(s, "%d", &x); return x; }
)c",
     "", R"c(
#include <stdio.h>
int old(const char *s);
int main(void) {
  int y = 0;
  sscanf("41", "%d", &y);
  printf("%d %d\n", y, old("17"));
  return 0;
}
)c"},
    {"file_offset_bits", "-D_FILE_OFFSET_BITS=64", R"c(
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
long long big(const char *path) {
  struct stat st;
  int fd = open(path, O_RDONLY);
  if (fd < 0 || fstat(fd, &st) != 0) return -1;
  close(fd);
  return (long long)st.st_size * 1000 + (int)sizeof st.st_size;
}
)c",
     "", R"c(
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
long long big(const char *path);
int main(int argc, char **argv) {
  struct stat st;
  int fd = open(argv[0], O_RDONLY);
  if (fd < 0 || fstat(fd, &st) != 0) return 1;
  close(fd);
  printf("%d %d\n", big(argv[0]) / 1000 == st.st_size, (int)(big(argv[0]) % 1000));
  return argc - 1;
}
)c"},
    {"time_bits", "-D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64", R"c(
#include <time.h>
int year64(long long when) {
  time_t t = (time_t)when;
  struct tm *tm = gmtime(&t);
  return tm ? tm->tm_year + 1900 : -1;
}
int width64(void) { return (int)sizeof(time_t); }
)c",
     "", R"c(
#include <stdio.h>
#include <time.h>
int year64(long long when);
int width64(void);
int main(void) {
  time_t t = 86400 * 365;
  struct tm *tm = gmtime(&t);
  printf("%d %d %d %d\n", tm->tm_year + 1900, (int)sizeof(time_t), year64(4102444800LL),
         width64());
  return 0;
}
)c"},
    {"fortify_source", "-O2 -D_FORTIFY_SOURCE=2", R"c(
#include <stdio.h>
#include <string.h>
int fortified(char *out, int n) {
  char buf[16];
  strcpy(buf, "abc");
  memcpy(buf + 3, "defg", 5);
  return snprintf(out, n, "%s-%zu", buf, strlen(buf));
}
)c",
     "", R"c(
#include <stdio.h>
#include <string.h>
int fortified(char *out, int n);
int main(void) {
  char out[32], plain[16];
  int r = fortified(out, sizeof out);
  strcpy(plain, "xyz");
  printf("%d %s %s\n", r, out, plain);
  return 0;
}
)c"},
    // C99 inline: an inline definition in one file, the definition the
    // linker sees in the other; the merged program must keep one gcc emits.
    {"c99_inline_and_external_definition", "", R"c(
inline int sq(int x) { return x * x; }
int a(void) { return sq(2); }
)c",
     "", R"c(
#include <stdio.h>
inline int sq(int x) { return x * x; }
extern int sq(int);
int a(void);
int main(void) {
  printf("%d %d\n", sq(3), a());
  return 0;
}
)c"},
    // One struct tag completed differently in two files (gnulib's list
    // implementations): one function, declared through pointers to each.
    {"struct_completed_apart", "", R"c(
#include <stdlib.h>
struct impl { int kind; int n; };
typedef struct impl *list_t;
int size(list_t l) { return l->kind == 1 ? l->n : -1; }
list_t make_a(void) {
  list_t l = malloc(sizeof *l);
  l->kind = 1;
  l->n = 7;
  return l;
}
)c",
     "", R"c(
#include <stdio.h>
#include <stdlib.h>
struct impl { int kind; double d; char c; };
typedef struct impl *list_t;
int size(list_t);
list_t make_a(void);
int main(void) {
  list_t b = malloc(sizeof *b);
  b->kind = 2;
  printf("%d %d\n", size(make_a()), size(b));
  return 0;
}
)c"},
};

std::string entry(const std::string &dir, const std::string &file, const std::string &flags) {
  return "{\"directory\": \"" + dir + "\", \"file\": \"" + file + "\", \"command\": \"gcc -m32 " +
         flags + " -c " + file + "\"}";
}

// Each file built with its own flags, then linked, as the build does.
std::string buildSeparately(const Sandbox &box, const Pair &p) {
  const std::string dir = box.dir().string();
  std::string build = "cd '" + dir + "' && gcc -m32 -w " + p.flagsA +
                      " -c a.c -o a.o && gcc -m32 -w " + p.flagsB +
                      " -c b.c -o b.o && gcc -m32 -o original a.o b.o >build.out 2>&1";
  if (std::system(build.c_str()) != 0) return "build failed:\n" + box.read("build.out");
  int status = std::system(("cd '" + dir + "' && qemu-i386 ./original >run.out 2>&1").c_str());
  return box.read("run.out") + "exit " + std::to_string(WEXITSTATUS(status)) + "\n";
}

class LinkNames : public testing::TestWithParam<Pair> {};

TEST_P(LinkNames, MergedProgramLinksAndBehavesAsTheFilesBuiltApart) {
  const Pair &p = GetParam();
  Sandbox box;
  box.write("a.c", p.sourceA);
  box.write("b.c", p.sourceB);
  const std::string dir = box.dir().string();
  box.write("compile_commands.json",
            "[" + entry(dir, "a.c", p.flagsA) + ",\n" + entry(dir, "b.c", p.flagsB) + "]\n");
  RunResult r = box.run({"--compdb", "compile_commands.json", "--mergedout", "merged.c",
                         "--varnelout", "last.c", "--out", "f.pl", "--detailout", "d.pl"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected = buildSeparately(box, p);
  ASSERT_FALSE(expected.starts_with("build failed")) << expected;
  // The printed program runs as `original` did: argv[0] names an executable.
  for (std::string printed : {"merged.c", "last.c"}) {
    std::string exe = box.path(printed + ".exe").string();
    EXPECT_EQ(varnel_test::buildAndRun(exe, {box.path(printed).string()}), expected)
        << box.read(printed);
  }
  EXPECT_EQ(checkFactFile(box.path("f.pl")), "");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, LinkNames, testing::ValuesIn(kPairs),
                         [](const testing::TestParamInfo<Pair> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace driver_test
