#pragma once

// The driver's files: the output slots, the log stream, the input list
// and the --extrafiles lists that add to it.

#include "driver/output_files.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace Main {

// A failure of the file system, described as "Sys_error(\"<text>\")".
struct SysError : std::exception {
  std::string description;
  explicit SysError(const std::string &text);
  const char *what() const noexcept override { return description.c_str(); }
};

// One optional output stream with its fixed name, used in messages. Every
// slot made joins the list that the end of the run closes and commits, so an
// output is added by defining its slot and an option `toSlot` of it.
struct OutputSlot {
  explicit OutputSlot(const char *outputName);
  const char *name;
  std::FILE *stream = nullptr;
  std::string fileName; // as the option gave it
  int fileId = -1;      // its entry in OutputFiles, or -1
};

extern OutputSlot defaultOutput;  // --out, the fact file
extern OutputSlot cilOutput;      // --cilout
extern OutputSlot mergerOutput;   // --mergedout
extern OutputSlot globinitOutput; // --globinitout
extern OutputSlot varnelOutput;   // --varnelout
extern OutputSlot detailOutput;   // --detailout, the detail facts

// Source file names in the order the command line and the lists give them.
extern std::vector<std::string> inputFiles;

// Empties the slots (without closing anything) and the input list, and
// makes standard error the log stream again.
void resetOutputs();

// The action of the output options: "-" and "stdout" name standard output,
// anything else a file that the run replaces when it succeeds (see
// OutputFiles). Under --verbose, says where the output goes. A file that
// cannot be prepared throws OptionRejected. A slot named again gives up its
// earlier file.
void outChannel(OutputSlot &slot, const std::string &fileName);

// The action of --log: the file (whatever its name) becomes the log stream.
// Throws SysError when it cannot be opened. Until the command line is
// accepted, the log is kept in memory and the file is not truncated.
void openLog(const std::string &fileName);

// The command line is read: refuses an output that is a file the run reads
// (an input, the compilation database, a list of inputs, a forced include)
// or the same file as another output (message on standard error,
// CommandLineExit 2), then starts the log file with what was logged so far.
void acceptOutputs();

// The files Clang read so far, for the check below.
std::vector<OutputFiles::ReadFile> headersRead();

// After the parse: says so and returns true when an output is a header
// Clang read. Nothing may be renamed into place then.
bool refuseOutputsOverFilesRead();

// The run failed: the log file ends with what standard error was told and
// the failure's description.
void noteFailureInLog(const std::string &description);

// The run ended (well or not) before its end-of-run work: gives up every
// file not yet renamed over its target, and a log that never started (what
// it holds goes to standard error).
void abandonOutputs();

void recordFile(const std::string &name);

// Notes a file the options make the run read (a response file), so that no
// output replaces it; `kind` names it in the message.
void recordFileRead(const std::string &name, const std::string &kind);

// Records every name of the list file; one that cannot be opened or read is
// reported as "Cannot find extra file: <name>\n" through Errormsg::error.
void parseExtraFile(const std::string &listFileName);

// Records every name of one line: runs of characters other than space, tab,
// line feed and carriage return.
void scan(std::string_view line);

// Flushes the slot's stream; when writing to it has failed, gives the
// stream up (the slot is emptied) and throws SysError.
void checkWritten(OutputSlot &slot);

// End of the run: closes the log when it is not standard error, then every
// output that is present. A slot that holds standard output is flushed, not
// closed. Throws SysError when data cannot be written out.
void closeOutputs();

// After a successful run and closeOutputs: renames every output into place.
// Throws SysError when one cannot be.
void commitOutputs();
// After a failed run and closeOutputs: renames the log into place, the
// record of the run; the other outputs keep what they held.
void commitLog();

} // namespace Main
