// The start-up switches read from the program's command line.
#pragma once

#include <vector>

#include "engine/core/wide_string.h"

struct qzStartSwitches {
  bool fullScreen = true;
  bool playMovies = true;
  int logLevel = 0;
  bool runEditor = false;
  bool testStart = false;
};

// Splits the text at every blank, upper-cases each token and applies the
// options it names; unknown and empty tokens are ignored. Every "-TEST" also
// sets qzTestMode.
qzStartSwitches ParseCommandLine(const qzWideString& commandLine);

// Joins the program's arguments (without the program name) with single
// blanks, the form the command line arrives in. An argument that holds a
// blank, a tab or a double quote, or is empty, is quoted as Windows quotes
// one, so that SplitArguments gives it back whole (a path with a space).
qzWideString JoinArguments(int argc, char** argv);

// The arguments of a command line as Windows splits one: blanks and tabs
// between arguments, double quotes around blanks, a backslash run before a
// quote halved (an odd one leaves the quote in the argument).
std::vector<qzWideString> SplitArguments(const qzWideString& commandLine);

// Developer behaviour is on: set by "-TEST".
extern bool qzTestMode;
