#pragma once

// Helpers for front-end tests: write C text to a temporary file, parse and
// convert it, print the model as C.

#include "cil/builtins.h"
#include "cil/errormsg.h"
#include "frontc/frontc.h"
#include "printer/printer.h"
#include "test_temp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace frontc_test {

inline std::string writeTemp(const std::string &name, const std::string &text) {
  std::string path = varnel_test::scratchDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Parses and converts; nullptr when Errormsg::Error was raised.
inline std::unique_ptr<cil::File> convert(const std::string &path) {
  cil::initCIL();
  try {
    return Frontc::parse(path)();
  } catch (const Errormsg::Error &) {
    return nullptr;
  }
}

// The file as the printer writes it with the settings in force.
inline std::string printed(cil::File &file) {
  std::FILE *out = std::tmpfile();
  cil::dumpFile(out, file);
  std::fflush(out);
  std::rewind(out);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0)
    text.append(buffer, n);
  std::fclose(out);
  return text;
}

// The printed file without its two header lines.
inline std::string print(cil::File &file, cil::LineDirectiveStyle lines) {
  cil::printerSettings.lineDirectives = lines;
  cil::printerSettings.printForCilInput = true;
  std::string text = printed(file);
  cil::printerSettings = cil::PrinterSettings{};
  for (int i = 0; i < 2; ++i) {
    size_t nl = text.find('\n');
    text = nl == std::string::npos ? std::string() : text.substr(nl + 1);
  }
  return text;
}

// Converts C text and prints it without line directives.
inline std::string convertAndPrint(const std::string &source) {
  std::string path = writeTemp("frontc_case.c", source);
  auto file = convert(path);
  if (!file) return "<raised Errormsg.Error>";
  std::string text = print(*file, cil::LineDirectiveStyle::None);
  size_t start = text.find_first_not_of('\n');
  return start == std::string::npos ? std::string() : text.substr(start);
}

} // namespace frontc_test
