#pragma once

// Process-wide settings that several stages read: those below and the
// reporters' flags (Errormsg::verboseFlag, warnFlag, debugFlag, flushOutput).
// The command line sets them; the driver then fixes them (fixSettings) before
// the first stage, and afterwards they are only read: debug builds assert at
// every stage that none has changed since.

#include <string>

namespace cil {

// The program's entry-point function (--entryPoint). The init function of the
// initialiser extraction is called from it, and the translator takes its body
// as the program's entry.
extern std::string entryPointName;

// Consistency checking of the program model (--check / --nocheck).
extern bool doCheck;

// Notes the settings as they are now; until releaseSettings, a change is a
// fault that checkSettingsFixed finds (in debug builds).
void fixSettings();
// Asserts, in debug builds, that the settings are as fixed (nothing when none
// are fixed).
void checkSettingsFixed();
// For a new run in the same process: the settings may change again.
void releaseSettings();

} // namespace cil
