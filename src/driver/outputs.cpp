#include "driver/outputs.h"

#include "cil/errormsg.h"
#include "driver/options.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace Main {

SysError::SysError(const std::string &text) : description("Sys_error(\"" + text + "\")") {}

OutputSlot defaultOutput("default");
OutputSlot cilOutput("cil");
OutputSlot mergerOutput("merger");
OutputSlot globinitOutput("globinit");
OutputSlot varnelOutput("varnel");
OutputSlot detailOutput("detail");

std::vector<std::string> inputFiles;

namespace {
std::string logFileName; // of the log stream, when it is not standard error
} // namespace

void resetOutputs() {
  for (OutputSlot *slot :
       {&defaultOutput, &cilOutput, &mergerOutput, &globinitOutput, &varnelOutput, &detailOutput}) {
    slot->stream = nullptr;
    slot->fileName.clear();
  }
  inputFiles.clear();
  logFileName.clear();
  Errormsg::logChannel = stderr;
}

namespace {

bool namesStandardOutput(const std::string &fileName) {
  return fileName == "-" || fileName == "stdout";
}

// "<name>: <reason>", as the system describes a failed open or write.
std::string systemMessage(const std::string &name, int error) {
  return name + ": " + std::strerror(error);
}

} // namespace

void outChannel(OutputSlot &slot, const std::string &fileName) {
  if (namesStandardOutput(fileName)) {
    slot.stream = stdout;
    slot.fileName = fileName;
    if (Errormsg::verboseFlag) std::printf("Writing %s output to stdout\n", slot.name);
    return;
  }
  std::FILE *stream = std::fopen(fileName.c_str(), "w");
  if (!stream) throw OptionRejected(std::string("Cannot open ") + slot.name + " file " + fileName);
  slot.stream = stream;
  slot.fileName = fileName;
  if (Errormsg::verboseFlag) std::printf("Writing %s output to %s\n", slot.name, fileName.c_str());
}

void openLog(const std::string &fileName) {
  std::FILE *stream = std::fopen(fileName.c_str(), "w");
  if (!stream) throw SysError(systemMessage(fileName, errno));
  Errormsg::logChannel = stream;
  logFileName = fileName;
}

void recordFile(const std::string &name) {
  inputFiles.push_back(name);
}

void scan(std::string_view line) {
  auto isSeparator = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSeparator(line[i]))
      ++i;
    std::size_t start = i;
    while (i < line.size() && !isSeparator(line[i]))
      ++i;
    if (i > start) recordFile(std::string(line.substr(start, i - start)));
  }
}

void parseExtraFile(const std::string &listFileName) {
  auto cannotFind = [&] { Errormsg::error("Cannot find extra file: " + listFileName + "\n"); };
  std::FILE *list = std::fopen(listFileName.c_str(), "r");
  if (!list) cannotFind();
  char *buffer = nullptr;
  std::size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&buffer, &capacity, list)) != -1)
    scan(std::string_view(buffer, static_cast<std::size_t>(length)));
  bool failed = std::ferror(list) != 0;
  std::free(buffer);
  std::fclose(list);
  if (failed) cannotFind();
}

void checkWritten(OutputSlot &slot) {
  if (!slot.stream || (std::fflush(slot.stream) == 0 && !std::ferror(slot.stream))) return;
  SysError failure(systemMessage(slot.fileName, errno));
  // The failure is reported once: the stream is given up, and the end of the
  // run does not try to write it out again.
  if (slot.stream == stdout) {
    __fpurge(stdout);
    std::clearerr(stdout);
  } else {
    std::fclose(slot.stream);
  }
  slot.stream = nullptr;
  throw failure;
}

void closeOutputs() {
  std::optional<SysError> firstFailure;
  // Data that could not be written, earlier or now, is a failure.
  auto close = [&](std::FILE *stream, const std::string &fileName) {
    bool ok = !std::ferror(stream);
    ok &= (stream == stdout ? std::fflush(stream) : std::fclose(stream)) == 0;
    if (!ok && !firstFailure) firstFailure.emplace(systemMessage(fileName, errno));
  };
  if (Errormsg::logChannel != stderr) {
    close(Errormsg::logChannel, logFileName);
    Errormsg::logChannel = stderr;
  }
  for (OutputSlot *slot :
       {&cilOutput, &mergerOutput, &globinitOutput, &varnelOutput, &detailOutput}) {
    if (slot->stream) {
      close(slot->stream, slot->fileName);
      slot->stream = nullptr;
    }
  }
  if (firstFailure) throw *firstFailure;
}

} // namespace Main
