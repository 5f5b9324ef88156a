// Every pair of the CIL reference folder: the front end's model, printed as
// CIL prints it by default, equals what CIL 1.2.1 printed (header aside).

#include <gtest/gtest.h>

#include "bodies_support.h"

#include <filesystem>
#include <map>
#include <unistd.h>

namespace bodies_test {
namespace {

// Each test changes into this folder, so the path must stay valid from whatever directory the
// process is in by then.
const char *const kReferenceDir = VARNEL_SOURCE_DIR "/tests/cil-reference";

// Pairs whose print differs from CIL's on purpose, and why.
const std::map<std::string, std::string> &knownDifferences() {
  const std::string tails = "static-storage arrays list elements up to the last initialised "
                            "one only, as the initialiser-extraction stage expects";
  // One static map is returned by reference, which is what lets the test compare a find result
  // with end() taken from a separate call.
  static const std::map<std::string, std::string> known = {
      {"global-init-designated.cil.c", tails},
      {"global-init-funptr-array.cil.c", tails},
      {"global-init-partial-aggregate.cil.c", tails},
      {"global-init-string-array.cil.c", tails},
      {"global-init-string-pointer.cil.c", tails},
      {"global-init-union.cil.c", tails},
      {"local-static.cil.c", tails},
      {"bitfields.cil.c",
       "a bit-field narrower than int is read as an int, as in GCC; CIL's unsigned int "
       "computes another value under division, shifts and comparisons"},
      {"builtin-expect.cil.c",
       "__builtin_expect has GCC's prototype long (long, long), not CIL's int ()"},
  };
  return known;
}

// Declared ahead of the suite so that googletest shows a pair by its file name and not as raw
// bytes.
struct Pair;
void PrintTo(const Pair &pair, std::ostream *os);

struct Pair {
  std::string name;     // NAME of NAME.c
  std::string expected; // NAME.cil.c or NAME.keepunused.cil.c
  bool keepUnused;
};

std::vector<Pair> allPairs() {
  std::vector<Pair> pairs;
  for (const auto &entry : std::filesystem::directory_iterator(kReferenceDir)) {
    std::string file = entry.path().filename().string();
    auto ends = [&](const std::string &suffix) {
      // The size check comes first so that the subtraction cannot wrap round for names shorter
      // than the suffix.
      return file.size() > suffix.size() &&
             file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // The longer suffix is tested first because such names also end in .cil.c. Its 17 characters
    // are cut off, so x.keepunused.cil.c gives the name x.
    if (ends(".keepunused.cil.c"))
      pairs.push_back({file.substr(0, file.size() - 17), file, true});
    else if (ends(".cil.c"))
      pairs.push_back({file.substr(0, file.size() - 6), file, false});
  }
  // Directory order is unspecified; sorting keeps the order of the tests the same from run to run.
  std::sort(pairs.begin(), pairs.end(),
            [](const Pair &a, const Pair &b) { return a.expected < b.expected; });
  return pairs;
}

class ReferencePair : public ::testing::TestWithParam<Pair> {};

TEST_P(ReferencePair, PrintsAsCilDid) {
  const Pair &pair = GetParam();
  // CIL ran inside the folder on the bare name: the line directives say NAME.c.
  ASSERT_EQ(chdir(kReferenceDir), 0);
  std::string expected = readFile(pair.expected);
  // Drops the two header lines: the inner find reaches the first line break, the outer one the
  // second, and the text after it is kept.
  expected = expected.substr(expected.find('\n', expected.find('\n') + 1) + 1);
  std::string actual;
  // The reference outputs say "print_CIL_Input is true".
  cil::printerSettings.printForCilInput = true;
  onBigStack([&] {
    // An exception must not leave the thread that runs this, as that would end the whole process.
    // Turned into text, it appears in the comparison instead.
    try {
      auto file = parseFile(pair.name + ".c");
      actual = printWithoutHeader(*file, pair.keepUnused);
    } catch (const std::exception &e) {
      actual = std::string("exception: ") + e.what();
    }
  });
  // The settings are global, so they are restored before any of the checks can leave the test.
  cil::printerSettings = cil::PrinterSettings{};
  auto known = knownDifferences().find(pair.expected);
  // A pair that is not listed must match exactly. A listed one is skipped with its reason while it
  // differs and fails once it matches, which keeps the list current.
  if (known == knownDifferences().end()) {
    EXPECT_EQ(actual, expected);
    return;
  }
  if (actual == expected)
    FAIL() << pair.expected << " prints as CIL did now: take it off the known differences";
  GTEST_SKIP() << known->second;
}

void PrintTo(const Pair &pair, std::ostream *os) {
  *os << pair.expected;
}

// Test names may not hold dashes or dots. Only .cil.c is cut off, so the keepunused variant of a
// pair keeps a name of its own.
std::string pairName(const ::testing::TestParamInfo<Pair> &info) {
  std::string n = info.param.expected.substr(0, info.param.expected.size() - 6);
  for (char &c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(CilReference, ReferencePair, ::testing::ValuesIn(allPairs()), pairName);

} // namespace
} // namespace bodies_test
