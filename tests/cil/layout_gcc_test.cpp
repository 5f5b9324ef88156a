// Sizes, alignments and field offsets of the model against what gcc
// computes for the same C declarations, on each machine. The test writes a C
// probe holding every declaration of the table below, compiles it with `gcc
// -m32` and runs it under qemu-i386 (i386), or with `gcc -m64` natively
// (x86_64); the probe prints sizeof, _Alignof and, for every named field,
// its start and width in bits (bit-fields found by setting them to all ones
// in a zeroed object).

#include "decl_builder.h"

#include "cil/cil.h"
#include "cil/machine.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using testing_decl::DeclBuilder;
using testing_decl::FieldShape;

// The text has no closing semicolon, because the probe writer adds it. The tag must be unique in
// the whole set, since rows are looked up again by tag.
struct Row {
  std::string text; // a struct/union definition with a tag
  int pack = 0;     // #pragma pack(n) in force, 0 for none
};

// Typedefs available to the rows (name, C text, model type built in setUp).
const char *kTypedefs = "typedef long long ll8 __attribute__((aligned(8)));\n"
                        "typedef int i2 __attribute__((aligned(2)));\n"
                        "typedef double d2 __attribute__((aligned(2)));\n"
                        "typedef char c4 __attribute__((aligned(4)));\n"
                        "typedef int i16 __attribute__((aligned(16)));\n";

// A row may use the tags of rows above it. Using a tag defined further down works only if SetUp
// moves that definition to the front, as it does for s10 and s21.
const std::vector<Row> kRows = {
    // the basic cases: padding, bit-fields, zero-length and flexible arrays,
    // packed, empty
    {"struct s01 { char c; double d; }"},
    {"struct s02 { char c; long long x; }"},
    {"struct s03 { char c; long double d; }"},
    {"struct s04 { short s; char c; }"},
    {"struct s05 { char a; int b:4; }"},
    {"struct s06 { char a; int b:30; }"},
    {"struct s07 { int a:3; int b:30; }"},
    {"struct s08 { char a; int :0; char b; }"},
    {"struct s09 { char c; char z[0]; }"},
    {"struct s10 { int n; char data[]; }"},
    {"struct __attribute__((packed)) s11 { char c; int i; }"},
    {"union u12 { char c; int i; short s:3; }"},
    {"struct s13 { }"},
    // nesting
    {"struct s14 { char c; struct { char d; double e; } in; char f; }"},
    {"struct s34 { char a; union { char b; double c; } u; int d:5; }"},
    {"struct s35 { int a[3]; char b; struct s04 c[2]; }"},
    {"union u32 { struct s01 a; struct s05 b; char c[13]; }"},
    {"union u33 { struct s11 a; short b; struct s04 c; }"},
    {"struct s50 { char a; struct s21 b; }"},
    {"struct s51 { char a; struct s11 b; char c; }"},
    // bit-fields
    {"struct s15 { char a; long long b:40; char c; }"},
    {"struct s16 { unsigned a:1; unsigned b:31; unsigned c:1; }"},
    {"struct s17 { char a; short b:9; short c:9; }"},
    {"struct s18 { char a; long long :0; char b; }"},
    {"struct s19 { char a; char :0; char b; }"},
    {"struct s37 { _Bool a:1; _Bool b; int c:2; }"},
    {"struct s38 { char a; int b:8; int c:16; int d:8; }"},
    {"struct s39 { char c; int :5; char d; }"},
    {"struct s44 { char a; long long b:33; }"},
    {"struct s45 { unsigned short a:4; unsigned char b:5; unsigned long long c:60; }"},
    {"struct s56 { char a; short :0; int b:3; long long c:31; char d; }"},
    {"struct s57 { int a:31; long long b:2; }"},
    {"union u58 { int :0; char a; long long b:33; }"},
    {"union u59 { int a:3; char b:1; }"},
    // aligned and packed
    {"struct s20 { char a; int b __attribute__((aligned(8))); }"},
    {"struct s21 { char a; int b; } __attribute__((aligned(16)))"},
    {"struct s22 { char a; int b; } __attribute__((packed, aligned(2)))"},
    {"struct s23 { char a; int b:12; int c:12; int d:12; } __attribute__((packed))"},
    {"struct s24 { char a; int b __attribute__((packed)); short c; }"},
    {"struct s29 { char a; ll8 b; }"},
    {"struct s30 { char a; i2 b; char c; }"},
    {"struct s31 { char a; d2 b; }"},
    {"struct s40 { char a; i16 b; }"},
    {"struct s48 { char c; c4 d; char e; }"},
    {"struct s52 { int x:5; } __attribute__((aligned(8)))"},
    {"struct s53 { char a; double b __attribute__((aligned(2))); }"},
    {"struct s54 { char a; long long b __attribute__((aligned(16))); }"},
    {"struct s55 { char a; double b __attribute__((aligned(8))); }"},
    {"struct s60 { char a; int b:5 __attribute__((aligned(4))); char c; }"},
    {"struct s61 { char a; struct s21 b; } __attribute__((packed))"},
    {"struct s62 { char a; int b __attribute__((aligned(8))); } __attribute__((packed))"},
    {"struct s63 { char c; } __attribute__((aligned))"},
    {"union u64 { char a[5]; int b; } __attribute__((packed))"},
    {"union u65 { char a; int b __attribute__((aligned(8))); }"},
    // #pragma pack
    {"struct s25 { char a; int b; short c; }", 1},
    {"struct s26 { char a; int b; double c; }", 2},
    {"struct s27 { char a; int b:30; char c; }", 2},
    {"struct s28 { char a; long long b; int c:3; }", 4},
    {"struct s41 { char a; int :0; char b; }", 1},
    {"struct s42 { char a; int b __attribute__((aligned(8))); }", 2},
    {"struct s43 { char a; int b; } __attribute__((aligned(8)))", 1},
    {"struct s66 { char a; short b:3; int c:20; }", 1},
    {"struct s67 { char a; struct s21 b; }", 4},
    {"union u68 { char a; int b; double c; }", 2},
    // flexible array members and the rest
    {"struct s36 { char a; double d[]; }"},
    {"struct s69 { short a; char b; int c[]; } __attribute__((packed))"},
    {"struct s70 { char a; struct s10 b; }"},
    {"struct s46 { float f; char c; long double ld; char e; }"},
    {"struct s47 { char *p; short s; }"},
    {"struct s71 { char a; char b[3][5]; short c[2][3]; long double d[2]; }"},
};

// A deterministic generated set on top of the table: random members of
// random types, bit-fields (zero-width and unnamed ones too), arrays, nested
// earlier structs, `packed` and `aligned` on fields and structs, #pragma
// pack, flexible array members.
std::vector<Row> generatedRows(int count) {
  // VARNEL_LAYOUT_SEED picks another generated set (for exploring by hand).
  unsigned long long state = 0x9e3779b97f4a7c15ULL;
  // Base 0 accepts decimal, octal and 0x notation. A seed of 0, or text that is not a number,
  // multiplies to 0 and leaves the default sequence in place.
  if (const char *seed = std::getenv("VARNEL_LAYOUT_SEED"))
    state ^= std::strtoull(seed, nullptr, 0) * 0xbf58476d1ce4e5b9ULL;
  // A xorshift generator reduced to the range 0 to n-1, so n must be positive. Each call advances
  // the shared state, so adding, removing or reordering a call changes every row generated after
  // it. Without a seed the rows are the same on each run and on both machines.
  auto rnd = [&](int n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<int>(state % static_cast<unsigned long long>(n));
  };
  struct IntType {
    const char *name;
    int bits;
  };
  // The second member is the largest bit-field width to generate. "long" stays at 32 because the
  // same rows are compiled for i386, where a wider bit-field in a long would be rejected. _Bool
  // comes last so that plain fields can leave it out by drawing from the first nine.
  const IntType ints[] = {{"char", 8},
                          {"unsigned char", 8},
                          {"short", 16},
                          {"unsigned short", 16},
                          {"int", 32},
                          {"unsigned", 32},
                          {"long", 32},
                          {"long long", 64},
                          {"unsigned long long", 64},
                          {"_Bool", 1}};
  const char *others[] = {"float", "double", "long double", "char*", "ll8", "i2", "d2", "c4"};
  std::vector<Row> rows;
  std::vector<std::string> nestable; // tags without a flexible array member
  for (int k = 0; k < count; ++k) {
    const bool isStruct = rnd(4) != 0;
    // The letters g and h keep generated tags apart from the s and u tags of the table.
    std::string tag = std::string(isStruct ? "g" : "h") + std::to_string(k);
    std::string text = std::string(isStruct ? "struct " : "union ") + tag + " { ";
    const int nfields = 1 + rnd(6);
    bool flexible = false;
    bool named = false; // a flexible array member needs a named member before it
    for (int i = 0; i < nfields; ++i) {
      std::string name = "f" + std::to_string(i);
      int pick = rnd(10);
      if (pick < 5) { // a bit-field
        const IntType &it = ints[rnd(10)];
        // Widths run from 0 to the full size of the type, both included.
        int width = rnd(it.bits + 1);
        // C allows width zero only without a name, so those are always unnamed; about one in eight
        // of the others is left unnamed too.
        if (width == 0 || rnd(8) == 0)
          text += std::string(it.name) + " : " + std::to_string(width) + "; ";
        else {
          text += std::string(it.name) + " " + name + " : " + std::to_string(width) + "; ";
          named = true;
        }
        continue;
      }
      std::string type;
      // Of the ten values of pick, 5 and 6 give an integer type, 7 and 8 one of the other types,
      // and 9 an earlier struct or union. While there is nothing to nest yet, 9 falls back to the
      // other types.
      if (pick < 7)
        type = ints[rnd(9)].name;
      else if (pick < 9 || nestable.empty())
        type = others[rnd(8)];
      else
        type = nestable[rnd(static_cast<int>(nestable.size()))];
      text += type + " " + name;
      const bool arrayOk = type != "c4"; // gcc: element alignment above its size
      // At this point named covers only the fields before this one, because it is set for the
      // current field at the end of the loop body. C accepts a flexible array only as the last
      // member of a struct that already has a named member.
      if (isStruct && named && arrayOk && i == nfields - 1 && rnd(6) == 0) {
        text += "[]";
        flexible = true;
      } else if (arrayOk && rnd(5) == 0) {
        text += "[" + std::to_string(1 + rnd(3)) + "]";
      }
      // 1 << rnd(5) gives an alignment of 1, 2, 4, 8 or 16, always a power of two as gcc requires.
      if (rnd(8) == 0)
        text += " __attribute__((aligned(" + std::to_string(1 << rnd(5)) + ")))";
      else if (rnd(10) == 0)
        text += " __attribute__((packed))";
      text += "; ";
      named = true;
    }
    text += "}";
    int attr = rnd(10);
    if (attr == 0)
      text += " __attribute__((packed))";
    else if (attr == 1)
      text += " __attribute__((aligned(" + std::to_string(1 << rnd(5)) + ")))";
    int pack = rnd(6) == 0 ? (1 << rnd(4)) : 0;
    rows.push_back({text, pack});
    // Recorded only once the row is complete, so nested uses always refer to earlier rows. Types
    // with a flexible array are left out because later rows may put a nestable type in an array or
    // in the middle of a struct.
    if (!flexible) nestable.push_back(std::string(isStruct ? "struct " : "union ") + tag);
  }
  return rows;
}

std::vector<Row> allRows() {
  std::vector<Row> rows = kRows;
  for (Row &r : generatedRows(300))
    rows.push_back(std::move(r));
  return rows;
}

// Basic types: sizeof and _Alignof of each, as the machine table says.
const std::vector<const char *> kBasic = {"char",
                                          "signed char",
                                          "unsigned char",
                                          "_Bool",
                                          "short",
                                          "unsigned short",
                                          "int",
                                          "unsigned int",
                                          "long",
                                          "unsigned long",
                                          "long long",
                                          "unsigned long long",
                                          "float",
                                          "double",
                                          "long double",
                                          "int*",
                                          "void*",
                                          "ll8",
                                          "i2",
                                          "d2",
                                          "c4",
                                          "i16"};

struct Probe {
  std::string output;
  std::string error;
};

// Returns what the command writes to standard output; callers add 2>&1 when they want the errors
// too. status is the raw value from pclose, so 0 means a normal exit with code 0, and it is -1 if
// the pipe could not be opened.
std::string runCommand(const std::string &cmd, int &status) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  // Reads until the command closes its output. Stopping earlier could make the command fail on a
  // broken pipe and change the status.
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  status = pclose(p);
  return out;
}

// Runs once for each machine. SetUp builds model types from the rows, runProbe has gcc compile the
// same rows and returns its numbers, and the test compares the two. Both sides start from the same
// text, so a row needs no expected values.
class LayoutAgainstGcc : public testing::TestWithParam<cil::MachineKind> {
protected:
  cil::Arena arena;
  // Declared after the arena it refers to, so that it is constructed later and destroyed earlier.
  DeclBuilder builder{arena};
  // One row after it has been built: its tag, its model type and the shape of its fields. The C
  // text and the pack value stay in rows and are found again by tag.
  struct Built {
    std::string cname;
    const cil::Type *type;
    std::vector<FieldShape> fields;
  };
  std::vector<Built> built;
  std::vector<Row> rows;

  void SetUp() override {
    // The machine is a process-wide setting, so it is chosen before any type is built, and
    // TearDown returns it to I386 for the tests that follow.
    cil::setMachine(GetParam());
    using cil::mkAttr;
    auto aligned = [&](const cil::Type *t, int n) {
      return cil::typeWithAttrs(arena, t, {mkAttr("aligned", {cil::mkAInt(arena, n)})});
    };
    // These must match kTypedefs name by name and number by number. A difference would make the
    // model and gcc lay out different types, and it would look like a layout error.
    builder.addTypedef("ll8", aligned(cil::intTypeOfKind(cil::IKind::ILongLong), 8));
    builder.addTypedef("i2", aligned(cil::intType(), 2));
    builder.addTypedef("d2", aligned(cil::doubleType(), 2));
    builder.addTypedef("c4", aligned(cil::charType(), 4));
    builder.addTypedef("i16", aligned(cil::intType(), 16));
    // Rows may use tags of later rows (s21 in s50): build the tags in an
    // order where each use follows its definition.
    rows = allRows();
    std::vector<const Row *> order;
    // Matching at position 0, with the space after the tag, finds the definition of s21 or s10 and
    // not a row that merely uses it.
    for (const Row &r : rows)
      if (std::string(r.text).find("struct s21 ") == 0 ||
          std::string(r.text).find("struct s10 ") == 0)
        order.push_back(&r);
    // The remaining rows follow in their own order. The list holds pointers into rows, so rows
    // must not be resized from here on.
    for (const Row &r : rows)
      if (std::find(order.begin(), order.end(), &r) == order.end()) order.push_back(&r);
    for (const Row *r : order) {
      Built b;
      // Builds the model type under the row's pack value and fills in the field shapes that the
      // probe and the comparison both walk.
      b.type = builder.comp(r->text, r->pack, &b.fields);
      b.cname = b.type->compinfo->cname;
      built.push_back(std::move(b));
    }
  }

  void TearDown() override { cil::setMachine(cil::MachineKind::I386); }

  // Writes the C program whose output is compared with the model: the typedefs, a helper for
  // bit-fields, each definition, and a main that prints one line for each type and named field. A
  // line is a label and two numbers: size and alignment in bytes for types, start and width in
  // bits for fields.
  std::string probeSource() const {
    std::ostringstream c;
    c << "#include <stdio.h>\n#include <string.h>\n#include <stddef.h>\n" << kTypedefs;
    // The helper scans the object bit by bit, lowest bit of each byte first, and prints the first
    // set bit and the number of set bits. For s05, a char followed by int b:4, the bits 8 to 11
    // are set and it prints "8 4".
    c << "static void bits(const char *name, const unsigned char *b, unsigned n) {\n"
         "  int first = -1, count = 0;\n"
         "  for (unsigned i = 0; i < n * 8; i++)\n"
         "    if ((b[i / 8] >> (i % 8)) & 1) { if (first < 0) first = i; count++; }\n"
         "  printf(\"%s %d %d\\n\", name, first, count);\n}\n";
    // Definitions in dependency order (the order of `built`).
    for (const Built &b : built) {
      const Row *row = nullptr;
      // There is no fallback if no row matches, so builderTag must extract the same tag that the
      // builder stored as cname.
      for (const Row &r : rows)
        if (builderTag(r.text) == b.cname) row = &r;
      // Push and pop confine the pack value to this one definition.
      if (row->pack) c << "#pragma pack(push, " << row->pack << ")\n";
      c << row->text << ";\n";
      if (row->pack) c << "#pragma pack(pop)\n";
    }
    c << "int main(void) {\n";
    for (const char *t : kBasic)
      c << "  printf(\"" << t << " %u %u\\n\", (unsigned)sizeof(" << t << "), (unsigned)_Alignof("
        << t << "));\n";
    for (const Built &b : built) {
      std::string ty = std::string(b.type->compinfo->cstruct ? "struct " : "union ") + b.cname;
      c << "  printf(\"" << b.cname << " %u %u\\n\", (unsigned)sizeof(" << ty
        << "), (unsigned)_Alignof(" << ty << "));\n";
      for (const FieldShape &f : b.fields) {
        // An unnamed bit-field cannot be named in an expression, so the probe has no way to
        // measure it; the test skips the same fields.
        if (f.name.empty()) continue;
        std::string label = b.cname + "." + f.name;
        // offsetof and sizeof do not apply to bit-fields. The probe clears the whole object,
        // padding included, stores -1 in the field so that its bits become ones, and looks for
        // them through the byte array of the union. A _Bool gets 1, which fills its single bit.
        if (f.bitfield) {
          c << "  { union { " << ty << " s; unsigned char b[sizeof(" << ty
            << ")]; } u; memset(&u, 0, sizeof u); u.s." << f.name << " = "
            << (f.isBool ? "1" : "-1") << "; bits(\"" << label << "\", u.b, sizeof u.b); }\n";
        } else {
          c << "  printf(\"" << label << " %u %u\\n\", (unsigned)(offsetof(" << ty << ", " << f.name
            << ") * 8), ";
          // sizeof is not allowed on a flexible array, so its width is given as 0.
          if (f.flexible)
            c << "0u";
          else
            c << "(unsigned)(sizeof(((" << ty << " *)0)->" << f.name << ") * 8)";
          c << ");\n";
        }
      }
    }
    c << "  return 0;\n}\n";
    return c.str();
  }

  static std::string builderTag(const std::string &text) {
    std::istringstream in(text);
    std::string w;
    // Returns the first word that is neither a keyword nor an attribute: "struct
    // __attribute__((packed)) s11 { ... }" gives "s11". An attribute written before the tag must
    // contain no spaces, or a piece of it would be taken for the tag; attributes after the body do
    // not matter.
    while (in >> w)
      if (w != "struct" && w != "union" && w.find("__attribute__") != 0 &&
          w.find("((") == std::string::npos)
        return w;
    return "";
  }

  // Runs the probe; returns "label" -> (a, b).
  std::map<std::string, std::pair<long, long>> runProbe() {
    // mkdtemp replaces the six X's in place, so this has to be a writable array and not a pointer
    // to a literal.
    char dir[] = "/tmp/varnel-layout-XXXXXX";
    if (!mkdtemp(dir)) ADD_FAILURE() << "mkdtemp";
    std::string d = dir;
    {
      // The inner block closes the stream, which flushes the source to disk before gcc reads it.
      std::ofstream src(d + "/probe.c");
      src << probeSource();
    }
    int status = 0;
    const bool i386 = GetParam() == cil::MachineKind::I386;
    const std::string gcc = i386 ? "gcc -m32" : "gcc -m64";
    // -w silences warnings about odd declarations in the rows, while 2>&1 puts compile errors into
    // the failure message.
    std::string out = runCommand(gcc + " -w -o " + d + "/probe " + d + "/probe.c 2>&1", status);
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions can be used only in functions
    // that return void.
    EXPECT_EQ(status, 0) << gcc << " failed:\n" << out;
    out = runCommand((i386 ? "qemu-i386 " : "") + d + "/probe 2>&1", status);
    EXPECT_EQ(status, 0) << "probe failed:\n" << out;
    std::map<std::string, std::pair<long, long>> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      // The label may contain spaces (basic types): the two numbers are last.
      std::size_t b2 = line.rfind(' ');
      // For "unsigned int 4 4" the last two blanks enclose the alignment and the size, and
      // everything before them, "unsigned int", is the label.
      std::size_t b1 = line.rfind(' ', b2 - 1);
      result[line.substr(0, b1)] = {std::stol(line.substr(b1 + 1, b2 - b1 - 1)),
                                    std::stol(line.substr(b2 + 1))};
    }
    runCommand("rm -rf " + d, status);
    return result;
  }
};

TEST_P(LayoutAgainstGcc, SizesAlignmentsAndOffsetsEqualGcc) {
  auto gcc = runProbe();
  ASSERT_FALSE(gcc.empty());
  int checked = 0;
  for (const char *t : kBasic) {
    SCOPED_TRACE(t);
    const cil::Type *type = builder.type(t);
    // Checked before the lookups below, because operator[] on a map would insert a missing label
    // as a pair of zeros and hide that the probe never printed it.
    ASSERT_TRUE(gcc.count(t));
    EXPECT_EQ(cil::bitsSizeOf(type) / 8, gcc[t].first) << "sizeof " << t;
    EXPECT_EQ(cil::alignOf_int(type), gcc[t].second) << "_Alignof " << t;
    ++checked;
  }
  for (const Built &b : built) {
    SCOPED_TRACE(b.cname);
    ASSERT_TRUE(gcc.count(b.cname)) << b.cname;
    // The model counts sizes in bits and the probe in bytes, hence the factor 8. Alignments are
    // bytes on both sides.
    EXPECT_EQ(cil::bitsSizeOf(b.type), gcc[b.cname].first * 8) << "size of " << b.cname;
    EXPECT_EQ(cil::alignOf_int(b.type), gcc[b.cname].second) << "alignment of " << b.cname;
    for (const FieldShape &f : b.fields) {
      if (f.name.empty()) continue;
      std::string label = b.cname + "." + f.name;
      ASSERT_TRUE(gcc.count(label)) << label;
      // The offset holds a single field, so start is counted from the beginning of the struct or
      // union, as in the probe.
      auto [start, width] = cil::bitsOffset(b.type, cil::mkField(arena, f.field));
      EXPECT_EQ(start, gcc[label].first) << "start of " << label;
      if (b.type->compinfo->cstruct || !f.bitfield) { // union bit-fields: CIL's full width
        EXPECT_EQ(width, gcc[label].second) << "width of " << label;
      }
      ++checked;
    }
  }
  // Guards against a run that compares almost nothing, for example after the row set has shrunk by
  // mistake. Only basic types and named fields are counted.
  EXPECT_GT(checked, 1000);
}

INSTANTIATE_TEST_SUITE_P(Machines, LayoutAgainstGcc,
                         testing::Values(cil::MachineKind::I386, cil::MachineKind::X86_64),
                         [](const testing::TestParamInfo<cil::MachineKind> &info) {
                           // The text becomes part of the test name, where GoogleTest accepts only
                           // letters, digits and underscores.
                           return std::string(info.param == cil::MachineKind::I386 ? "i386"
                                                                                   : "x86_64");
                         });

} // namespace
