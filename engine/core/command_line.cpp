#include "engine/core/command_line.h"

bool qzTestMode = false;

namespace {

void ApplyToken(qzWideString token, qzStartSwitches& switches) {
  qzWideUpper(token);
  if (token == u"-F") switches.fullScreen = !switches.fullScreen;
  else if (token == u"-M") switches.playMovies = !switches.playMovies;
  else if (token == u"-W0") switches.logLevel = 0;
  else if (token == u"-W1") switches.logLevel = 1;
  else if (token == u"-W2") switches.logLevel = 2;
  else if (token == u"-W3") switches.logLevel = 3;
  else if (token == u"-ME") switches.runEditor = !switches.runEditor;
  else if (token == u"-TEST") {
    switches.testStart = !switches.testStart;
    qzTestMode = true;
  }
}

}  // namespace

qzStartSwitches ParseCommandLine(const qzWideString& commandLine) {
  qzStartSwitches switches;
  size_t start = 0;
  for (;;) {
    const size_t blank = commandLine.find(u' ', start);
    ApplyToken(commandLine.substr(start, blank == qzWideString::npos ? qzWideString::npos : blank - start), switches);
    if (blank == qzWideString::npos) break;
    start = blank + 1;
  }
  return switches;
}

qzWideString JoinArguments(int argc, char** argv) {
  qzWideString line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += u' ';
    line += qzWideFromUtf8(argv[i]);
  }
  return line;
}
