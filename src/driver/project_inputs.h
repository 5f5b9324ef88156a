#pragma once

// Inputs from a project's compilation database (--compdb), or checked to be
// C when named on the command line.

namespace Main {

// With --compdb: replaces the input list by the database's files (only those
// named, when source files are named), each with its own flags and working
// directory. A bad database fails the run through Errormsg::error.
// Without it: a file whose extension names another language (a.cpp, b.S)
// fails the run unless -x c comes before it.
void takeInputsFromDatabase();

} // namespace Main
