/*
 * Turns command line text into start switches, and converts between an argument array and one
 * quoted line. ParseCommandLine cuts at blanks and knows nothing of quotes, while JoinArguments
 * and SplitArguments share one quoting scheme and must change together.
 */
#include "engine/core/command_line.h"

bool qzTestMode = false;

namespace {

void ApplyToken(qzWideString token, qzStartSwitches& switches) {
  qzWideUpper(token);
  // Most options flip their default, so giving one twice cancels it. After two "-TEST" tokens
  // testStart is false again, but qzTestMode stays true.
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
    // Two blanks in a row, or an empty line, give an empty token, which matches no option.
    ApplyToken(commandLine.substr(start, blank == qzWideString::npos ? qzWideString::npos : blank - start), switches);
    if (blank == qzWideString::npos) break;
    start = blank + 1;
  }
  return switches;
}

namespace {

void AppendQuoted(qzWideString& line, const qzWideString& argument) {
  const bool plain = !argument.empty() && argument.find_first_of(u" \t\"") == qzWideString::npos;
  if (plain) {
    line += argument;
    return;
  }
  line += u'"';
  size_t backslashes = 0;
  // Backslashes are copied as they come and counted until another character ends the run. One
  // backslash before a quote becomes three and the quote, while those inside a path stay single.
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      line += c;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    if (c == u'"') line.append(backslashes + 1, u'\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote must not be escaped by a trailing run.
  line.append(backslashes, u'\\');
  line += u'"';
}

}  // namespace

qzWideString JoinArguments(int argc, char** argv) {
  qzWideString line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += u' ';
    AppendQuoted(line, qzWideFromUtf8(argv[i]));
  }
  return line;
}

std::vector<qzWideString> SplitArguments(const qzWideString& commandLine) {
  std::vector<qzWideString> arguments;
  const size_t n = commandLine.size();
  size_t i = 0;
  for (;;) {
    while (i < n && (commandLine[i] == u' ' || commandLine[i] == u'\t')) ++i;
    if (i >= n) break;
    qzWideString argument;
    bool quoted = false;
    for (; i < n; ++i) {
      const char16_t c = commandLine[i];
      if (!quoted && (c == u' ' || c == u'\t')) break;
      if (c == u'\\') {
        size_t run = 0;
        while (i + run < n && commandLine[i + run] == u'\\') ++run;
        if (i + run < n && commandLine[i + run] == u'"') {
          // Two backslashes and a quote give one backslash and switch quoting; three give one
          // backslash and a literal quote.
          argument.append(run / 2, u'\\');
          if (run % 2 == 1) argument += u'"';
          else quoted = !quoted;
          // Lands on the quote, which the loop's own increment then steps over. The other branch
          // stops on the last backslash for the same reason.
          i += run;
        } else {
          argument.append(run, u'\\');
          i += run - 1;
        }
        continue;
      }
      if (c == u'"') quoted = !quoted;
      else argument += c;
    }
    // Pushed even when empty, so a bare pair of quotes yields an empty argument. An unclosed quote
    // runs to the end of the line.
    arguments.push_back(argument);
  }
  return arguments;
}
