#include "driver/outputs.h"

#include "cil/errormsg.h"
#include "driver/options.h"
#include "driver/output_files.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace Main {

SysError::SysError(const std::string &text) : description("Sys_error(\"" + text + "\")") {}

namespace {
std::vector<OutputSlot *> &allSlots() {
  static std::vector<OutputSlot *> slots;
  return slots;
}
} // namespace

OutputSlot::OutputSlot(const char *outputName) : name(outputName) {
  allSlots().push_back(this);
}

OutputSlot defaultOutput("default");
OutputSlot cilOutput("cil");
OutputSlot mergerOutput("merger");
OutputSlot globinitOutput("globinit");
OutputSlot varnelOutput("varnel");
OutputSlot detailOutput("detail");

std::vector<std::string> inputFiles;

namespace {

std::string logFileName; // of the log stream, when it is not standard error
int logFileId = -1;
int logFd = -1; // the log file until it starts
// What is logged before the command line is accepted.
std::FILE *logBuffer = nullptr;
char *logBufferText = nullptr;
std::size_t logBufferSize = 0;

void closeLogBuffer() {
  if (logBuffer) std::fclose(logBuffer);
  std::free(logBufferText);
  logBuffer = nullptr;
  logBufferText = nullptr;
  logBufferSize = 0;
}

// Gives up a log file that has not started; what it held goes to `keep`.
void abandonLog(std::FILE *keep) {
  if (logBuffer && keep) {
    std::fflush(logBuffer);
    std::fwrite(logBufferText, 1, logBufferSize, keep);
    std::fflush(keep);
  }
  if (Errormsg::logChannel == logBuffer) Errormsg::logChannel = stderr;
  closeLogBuffer();
  if (logFd >= 0) close(logFd);
  logFd = -1;
  OutputFiles::drop(logFileId);
  logFileId = -1;
}

} // namespace

void resetOutputs() {
  for (OutputSlot *slot : allSlots()) {
    slot->stream = nullptr;
    slot->fileName.clear();
    slot->fileId = -1;
  }
  inputFiles.clear();
  logFileName.clear();
  logFileId = logFd = -1;
  closeLogBuffer();
  OutputFiles::dropAll();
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

namespace {

// The slot's earlier file, if any, is given up.
void releaseSlot(OutputSlot &slot) {
  if (slot.stream && slot.stream != stdout) std::fclose(slot.stream);
  OutputFiles::drop(slot.fileId);
  slot.stream = nullptr;
  slot.fileId = -1;
}

} // namespace

void outChannel(OutputSlot &slot, const std::string &fileName) {
  releaseSlot(slot);
  if (namesStandardOutput(fileName)) {
    slot.stream = stdout;
    slot.fileName = fileName;
    if (Errormsg::verboseFlag) std::printf("Writing %s output to stdout\n", slot.name);
    return;
  }
  auto cannotOpen = [&] {
    return OptionRejected(std::string("Cannot open ") + slot.name + " file " + fileName);
  };
  OutputFiles::Prepared file =
      OutputFiles::prepare(fileName, std::string(slot.name) + " file", OutputFiles::Mode::Replace);
  if (file.id < 0) throw cannotOpen();
  std::FILE *stream = fdopen(file.fd, "w");
  if (!stream) {
    close(file.fd);
    OutputFiles::drop(file.id);
    throw cannotOpen();
  }
  slot.stream = stream;
  slot.fileName = fileName;
  slot.fileId = file.id;
  if (Errormsg::verboseFlag) std::printf("Writing %s output to %s\n", slot.name, fileName.c_str());
}

void openLog(const std::string &fileName) {
  // A log named again gives up the earlier file; what was logged carries over.
  if (logFd >= 0) close(logFd);
  OutputFiles::drop(logFileId);
  logFd = logFileId = -1;
  OutputFiles::Prepared file =
      OutputFiles::prepare(fileName, "log file", OutputFiles::Mode::Append);
  if (file.id < 0) throw SysError(systemMessage(fileName, errno));
  logFd = file.fd;
  logFileId = file.id;
  logFileName = fileName;
  if (!logBuffer) logBuffer = open_memstream(&logBufferText, &logBufferSize);
  Errormsg::logChannel = logBuffer ? logBuffer : stderr;
}

void acceptOutputs() {
  std::string conflict = OutputFiles::findConflict(inputFiles);
  if (!conflict.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "Error: %s\n", conflict.c_str());
    std::fflush(stderr);
    throw CommandLineExit{2};
  }
  if (logFd < 0) return;
  // Only now is the log file emptied and written.
  struct stat info;
  if (fstat(logFd, &info) == 0 && S_ISREG(info.st_mode) && ftruncate(logFd, 0) != 0) {
    int error = errno;
    abandonLog(stderr);
    throw SysError(systemMessage(logFileName, error));
  }
  std::FILE *stream = fdopen(logFd, "w");
  if (!stream) {
    int error = errno;
    abandonLog(stderr);
    throw SysError(systemMessage(logFileName, error));
  }
  logFd = -1;
  OutputFiles::start(logFileId);
  if (logBuffer) {
    std::fflush(logBuffer);
    std::fwrite(logBufferText, 1, logBufferSize, stream);
  }
  closeLogBuffer();
  Errormsg::logChannel = stream;
}

void abandonOutputs() {
  abandonLog(stderr);
  for (OutputSlot *slot : allSlots())
    if (slot->stream && slot->stream != stdout) {
      std::fclose(slot->stream);
      slot->stream = nullptr;
    }
  OutputFiles::dropAll();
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
  // A log that never started gives what it holds to standard error.
  if (logBuffer) abandonLog(stderr);
  if (Errormsg::logChannel != stderr) {
    close(Errormsg::logChannel, logFileName);
    Errormsg::logChannel = stderr;
  }
  for (OutputSlot *slot : allSlots()) {
    if (slot->stream) {
      close(slot->stream, slot->fileName);
      slot->stream = nullptr;
    }
  }
  if (firstFailure) throw *firstFailure;
}

void commitOutputs() {
  OutputFiles::commitAll();
}

} // namespace Main
