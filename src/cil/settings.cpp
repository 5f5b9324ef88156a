/*
 * Copies the process-wide settings at one moment and later compares that copy with their live
 * values.
 */
#include "cil/settings.h"

#include "cil/errormsg.h"

#include <cassert>
#include <optional>

namespace cil {

std::string entryPointName = "main";
bool doCheck = false;

namespace {

struct Snapshot {
  std::string entryPointName;
  bool doCheck, verbose, warn, debug, flush;
  friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

Snapshot now() {
  // Filled by position, so the order must match the members of Snapshot; swapped flags would still
  // compile.
  return {entryPointName,        doCheck,
          Errormsg::verboseFlag, Errormsg::warnFlag,
          Errormsg::debugFlag,   Errormsg::flushOutput};
}

std::optional<Snapshot> &fixed() {
  static std::optional<Snapshot> settings;
  return settings;
}

} // namespace

void fixSettings() {
  fixed() = now();
}

void checkSettingsFixed() {
#ifndef NDEBUG
  // With nothing fixed, the first test ends the check before the empty optional is read.
  assert(!fixed() || *fixed() == now());
#endif
}

void releaseSettings() {
  fixed().reset();
}

} // namespace cil
