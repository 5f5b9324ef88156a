#pragma once

// Random global declarations (structs, unions, nested arrays, bit-fields,
// packed and aligned types, strings, designated initialisers, pointers into
// other globals) and a main that prints their sizes and initial bytes.
// Pointers are printed as offsets from the object they point into, since
// addresses differ between builds.

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace varnel_test {

class Generator {
public:
  explicit Generator(unsigned seed) : random_(seed) {}

  std::string program() {
    std::ostringstream decls, dump;
    dump << "static void bytes(const char *name, const void *p, unsigned n) {\n"
            "  const unsigned char *b = p;\n"
            "  printf(\"%s %u:\", name, n);\n"
            "  for (unsigned i = 0; i < n; i++) printf(\" %02x\", b[i]);\n"
            "  printf(\"\\n\");\n"
            "}\n"
            "int main(void) {\n";
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
      std::string name = "g" + std::to_string(i);
      declareGlobal(decls, name, "t" + std::to_string(i));
      dump << "  bytes(\"" << name << "\", &" << name << ", sizeof " << name << ");\n";
      names.push_back(name);
    }
    // Strings as arrays and as pointers.
    decls << "char s0[] = \"abc\\0de\";\nchar s1[10] = \"xyz\";\nconst char *s2 = \"hello\";\n";
    dump << "  bytes(\"s0\", s0, sizeof s0);\n  bytes(\"s1\", s1, sizeof s1);\n"
            "  printf(\"s2 %s\\n\", s2);\n";
    // Pointers into the other globals, reported as offsets.
    for (int i = 0; i < 6; ++i) {
      const std::string &target = names[pick(names.size())];
      decls << "char *p" << i << " = (char *)&" << target << " + " << pick(4) << ";\n";
      dump << "  printf(\"p" << i << " %d\\n\", (int)(p" << i << " - (char *)&" << target
           << "));\n";
    }
    decls << "char *pp[3] = {(char *)&g0, 0, (char *)&g1 + 1};\n";
    dump << "  printf(\"pp %d %d %d\\n\", (int)(pp[0] - (char *)&g0), pp[1] == 0,"
            " (int)(pp[2] - (char *)&g1));\n";
    dump << "  return 0;\n}\n";
    return "#include <stdio.h>\n" + decls.str() + dump.str();
  }

private:
  std::mt19937 random_;

  unsigned pick(std::size_t n) { return static_cast<unsigned>(random_() % n); }

  std::string scalarType() {
    static const char *types[] = {"char",  "unsigned char", "short", "int",
                                  "long",  "long long",     "float", "double",
                                  "_Bool", "unsigned short"};
    return types[pick(std::size(types))];
  }

  std::string scalarValue(const std::string &type) {
    if (type == "float" || type == "double") return std::to_string(pick(1000)) + ".25";
    if (type == "_Bool") return pick(2) ? "1" : "0";
    return std::to_string(static_cast<int>(pick(200)) - 100);
  }

  // A struct type (maybe packed, with bit-fields and over-aligned members);
  // returns a designated initialiser for it that leaves some members out.
  std::string structType(std::ostringstream &decls, const std::string &tag) {
    const char *packed = pick(3) == 0 ? " __attribute__((packed))" : "";
    decls << "struct" << packed << " " << tag << " {";
    std::string init = "{";
    unsigned n = 1 + pick(5);
    for (unsigned f = 0; f < n; ++f) {
      bool bitfield = pick(4) == 0;
      std::string member = (bitfield ? "b" : "f") + std::to_string(f);
      std::string type = bitfield ? "unsigned int" : scalarType();
      decls << " " << type << " " << member;
      if (bitfield) decls << " : " << 1 + pick(12);
      if (!bitfield && pick(6) == 0) decls << " __attribute__((aligned(8)))";
      decls << ";";
      if (pick(3) != 0)
        init +=
            "." + member + " = " + (bitfield ? std::to_string(pick(2)) : scalarValue(type)) + ", ";
    }
    decls << " };\n";
    return init + "}";
  }

  void declareGlobal(std::ostringstream &decls, const std::string &name, const std::string &tag) {
    switch (pick(4)) {
    case 0: {
      std::string init = structType(decls, tag);
      decls << "struct " << tag << " " << name << " = " << init << ";\n";
      break;
    }
    case 1: {
      std::string init = structType(decls, tag);
      decls << "struct " << tag << " " << name << "[5] = {[1] = " << init << ", [3] = " << init
            << "};\n";
      break;
    }
    case 2:
      decls << "union " << tag << " { int i; char c[6]; double d; } " << name << " = "
            << (pick(2) ? "{.c = {1, 2, 3}}" : "{.d = 2.5}") << ";\n";
      break;
    default:
      decls << "short " << name << "[3][4] = {{1, 2}, {[2] = 3}, {4}};\n";
      break;
    }
  }
};

} // namespace varnel_test
