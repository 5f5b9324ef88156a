#include "driver/outputs.h"

#include "cil/errormsg.h"
#include "cil/transcript.h"
#include "driver/options.h"
#include "driver/output_files.h"
#include "frontc/frontc.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

std::string logFileName;          // of the log stream, when it is not standard error
int logFileId = -1;               // the log's temporary, when it is a file
int logFd = -1;                   // the log until it starts
std::FILE *logStandard = nullptr; // the log is standard output or error
// What is logged before the command line is accepted.
std::FILE *logBuffer = nullptr;
char *logBufferText = nullptr;
std::size_t logBufferSize = 0;
// Files the options make the run read besides the inputs (lists of inputs,
// response files), for the check that no output replaces one.
std::vector<OutputFiles::ReadFile> otherFilesRead;

void closeLogBuffer() {
  if (logBuffer) std::fclose(logBuffer);
  std::free(logBufferText);
  logBuffer = nullptr;
  logBufferText = nullptr;
  logBufferSize = 0;
}

bool isStandardStream(std::FILE *stream) {
  return stream == stdout || stream == stderr;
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
  logStandard = nullptr;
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
  otherFilesRead.clear();
  logFileName.clear();
  logFileId = logFd = -1;
  logStandard = nullptr;
  closeLogBuffer();
  Errormsg::keepErrorCopy(false);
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
  if (slot.stream && !isStandardStream(slot.stream)) std::fclose(slot.stream);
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
  auto announce = [&] {
    if (Errormsg::verboseFlag)
      std::printf("Writing %s output to %s\n", slot.name, fileName.c_str());
  };
  if (std::optional<int> fd = OutputFiles::namedDescriptor(fileName)) {
    // Written through the descriptor, in place; standard output and error
    // keep their own streams, so that what else is written there stays in
    // order.
    std::FILE *stream = *fd == 1 ? stdout : *fd == 2 ? stderr : nullptr;
    if (!stream) {
      int copy = fcntl(*fd, F_DUPFD_CLOEXEC, 3);
      if (copy < 0) throw cannotOpen();
      stream = fdopen(copy, "w");
      if (!stream) {
        close(copy);
        throw cannotOpen();
      }
    } else if (fcntl(*fd, F_GETFD) < 0) {
      throw cannotOpen();
    }
    slot.stream = stream;
    slot.fileName = fileName;
    announce();
    return;
  }
  OutputFiles::Prepared file = OutputFiles::prepare(fileName, std::string(slot.name) + " file");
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
  announce();
}

void openLog(const std::string &fileName) {
  // A log named again gives up the earlier file; what was logged carries over.
  if (logFd >= 0) close(logFd);
  OutputFiles::drop(logFileId);
  logFd = logFileId = -1;
  logStandard = nullptr;
  if (std::optional<int> fd = OutputFiles::namedDescriptor(fileName)) {
    if (*fd == 1 || *fd == 2) {
      if (fcntl(*fd, F_GETFD) < 0) throw SysError(systemMessage(fileName, errno));
      logStandard = *fd == 1 ? stdout : stderr;
    } else {
      logFd = fcntl(*fd, F_DUPFD_CLOEXEC, 3);
      if (logFd < 0) throw SysError(systemMessage(fileName, errno));
    }
  } else {
    OutputFiles::Prepared file = OutputFiles::prepare(fileName, "log file");
    if (file.id < 0) throw SysError(systemMessage(fileName, errno));
    logFd = file.fd;
    logFileId = file.id;
  }
  logFileName = fileName;
  if (!logBuffer) logBuffer = open_memstream(&logBufferText, &logBufferSize);
  Errormsg::logChannel = logBuffer ? logBuffer : stderr;
}

namespace {

// Every file the command line makes the run read: the inputs, the
// compilation database, the lists of inputs and the forced includes. (The
// headers are known once parsed.)
std::vector<OutputFiles::ReadFile> filesNamedToRead() {
  std::vector<OutputFiles::ReadFile> reads;
  for (const std::string &input : inputFiles)
    reads.push_back({input, "input file"});
  if (!compilationDatabase.empty()) {
    std::filesystem::path database = compilationDatabase;
    std::error_code ignored;
    if (std::filesystem::is_directory(database, ignored)) database /= "compile_commands.json";
    reads.push_back({database.string(), "compilation database"});
  }
  reads.insert(reads.end(), otherFilesRead.begin(), otherFilesRead.end());
  const std::vector<std::string> &args = frontendOptions.preprocessorArgs;
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "-include") reads.push_back({args[i + 1], "forced include"});
  return reads;
}

void refuse(const std::string &conflict) {
  std::fflush(stdout);
  std::fprintf(stderr, "Error: %s\n", conflict.c_str());
  std::fflush(stderr);
}

} // namespace

void acceptOutputs() {
  std::string conflict = OutputFiles::findConflict(filesNamedToRead());
  if (!conflict.empty()) {
    refuse(conflict);
    throw CommandLineExit{2};
  }
  if (logFd < 0 && !logStandard) return;
  std::FILE *stream = logStandard ? logStandard : fdopen(logFd, "w");
  if (!stream) {
    int error = errno;
    abandonLog(stderr);
    throw SysError(systemMessage(logFileName, error));
  }
  logFd = -1;
  if (logBuffer) {
    std::fflush(logBuffer);
    std::fwrite(logBufferText, 1, logBufferSize, stream);
    std::fflush(stream);
  }
  closeLogBuffer();
  Errormsg::logChannel = stream;
  // A failed run's log ends with why it failed, as standard error said it.
  if (!logStandard) Errormsg::keepErrorCopy(true);
}

std::vector<OutputFiles::ReadFile> headersRead() {
  std::vector<OutputFiles::ReadFile> reads;
  for (const Frontc::FileRead &file : Frontc::filesRead())
    reads.push_back({file.name, "header",
                     std::pair{static_cast<dev_t>(file.device), static_cast<ino_t>(file.inode)}});
  return reads;
}

bool refuseOutputsOverFilesRead() {
  std::string conflict = OutputFiles::findConflict(headersRead());
  if (conflict.empty()) return false;
  refuse(conflict);
  return true;
}

void noteFailureInLog(const std::string &description) {
  if (Errormsg::logChannel == stderr || logStandard || logBuffer) return;
  std::string reports = Errormsg::errorCopy();
  std::fputs(reports.c_str(), Errormsg::logChannel);
  if (!reports.empty() && reports.back() != '\n') std::fputc('\n', Errormsg::logChannel);
  std::fprintf(Errormsg::logChannel, "Uncaught exception: %s\n", description.c_str());
}

void abandonOutputs() {
  abandonLog(stderr);
  for (OutputSlot *slot : allSlots())
    if (slot->stream && !isStandardStream(slot->stream)) {
      std::fclose(slot->stream);
      slot->stream = nullptr;
    }
  OutputFiles::dropAll();
  Errormsg::keepErrorCopy(false);
}

void recordFileRead(const std::string &name, const std::string &kind) {
  otherFilesRead.push_back({name, kind});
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
  recordFileRead(listFileName, "list of input files");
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
  if (isStandardStream(slot.stream)) {
    __fpurge(slot.stream);
    std::clearerr(slot.stream);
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
    ok &= (isStandardStream(stream) ? std::fflush(stream) : std::fclose(stream)) == 0;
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

void commitLog() {
  if (logFileId >= 0) OutputFiles::commitAll({logFileId});
  logFileId = -1;
}

} // namespace Main
