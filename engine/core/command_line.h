// The start-up switches read from the program's command line.
#pragma once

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
// blanks, the form the command line arrives in.
qzWideString JoinArguments(int argc, char** argv);

// Developer behaviour is on: set by "-TEST".
extern bool qzTestMode;
