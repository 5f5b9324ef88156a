#pragma once

// Inputs from a project's compilation database (--compdb).

namespace Main {

// With --compdb: replaces the input list by the database's files (only those
// named, when source files are named), each with its own flags and working
// directory. A bad database fails the run through Errormsg::error.
void takeInputsFromDatabase();

} // namespace Main
