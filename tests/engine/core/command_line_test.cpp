/*
 * Checks how the program's start line is read and how it is put together from argv. A table of
 * lines goes through ParseCommandLine, and each row compares the returned switches and the global
 * qzTestMode, which the parser changes on the side. The later tests pass argument lists through
 * JoinArguments and take the result apart again with SplitArguments, so that the two must agree on
 * quoting.
 */
#include "engine/core/command_line.h"

#include <gtest/gtest.h>

namespace {

struct CommandLineCase {
  const char16_t* line;
  bool fullScreen;
  bool playMovies;
  int logLevel;
  bool runEditor;
  bool testStart;
  bool testMode;
};

// GoogleTest finds this by argument-dependent lookup and names a failing row by its line; without
// it the struct would be printed as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << '"' << qzWideToUtf8(c.line) << '"'; }

class CommandLineTable : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, AppliesEachOptionInOrder) {
  const CommandLineCase& c = GetParam();
  // The mode is a global and not part of the returned switches, so a value left over from
  // elsewhere would fail the rows that expect false.
  qzTestMode = false;
  const qzStartSwitches s = ParseCommandLine(c.line);
  EXPECT_EQ(s.fullScreen, c.fullScreen);
  EXPECT_EQ(s.playMovies, c.playMovies);
  EXPECT_EQ(s.logLevel, c.logLevel);
  EXPECT_EQ(s.runEditor, c.runEditor);
  EXPECT_EQ(s.testStart, c.testStart);
  EXPECT_EQ(qzTestMode, c.testMode);
  // The "-TEST" rows leave the mode on; later tests in the same program must not inherit it.
  qzTestMode = false;
}

// Full screen and movies start true, so one -F or -M turns them off, while -W sets a level. In
// "-TEST -test" the start switch goes false, true, false, but the mode is set and not toggled.
INSTANTIATE_TEST_SUITE_P(Switches, CommandLineTable,
                         testing::Values(
                             //              line                 full   movies level editor test  mode
                             CommandLineCase{u"", true, true, 0, false, false, false},
                             CommandLineCase{u"-F -M -W3", false, false, 3, false, false, false},
                             CommandLineCase{u"-f -m", false, false, 0, false, false, false},  // upper-cased
                             CommandLineCase{u"-F -F", true, true, 0, false, false, false},    // toggles back
                             CommandLineCase{u"-W2 -W1", true, true, 1, false, false, false},  // last wins
                             CommandLineCase{u"-TEST", true, true, 0, false, true, true},
                             CommandLineCase{u"-TEST -test", true, true, 0, false, false, true},  // mode stays on
                             CommandLineCase{u"-ME", true, true, 0, true, false, false},
                             CommandLineCase{u"-F  -M", false, false, 0, false, false, false},  // empty token ignored
                             CommandLineCase{u"-FX -W4 -W -MEE x", true, true, 0, false, false,
                                             false},  // whole tokens only
                             CommandLineCase{u" -F ", false, true, 0, false, false, false}));

TEST(JoinArguments, JoinsWithSingleBlanksAfterTheProgramName) {
  char program[] = "corvantis", a[] = "-F", b[] = "-W3";
  char* argv[] = {program, a, b};
  EXPECT_EQ(JoinArguments(3, argv), u"-F -W3");
  EXPECT_EQ(JoinArguments(1, argv), u"");
}

// The program's argv joined into one line lost the bounds of an argument
// with a blank: "-ME" with "My Missions/a b.qzScript" opened "My". Each
// argument comes back whole, whatever blanks, quotes and backslashes it
// holds, while the options still split at blanks.
TEST(JoinArguments, KeepsEachArgumentOfARealArgvWhole) {
  const std::vector<std::string> given = {"-ME",
                                          "My Missions/a b.qzScript",
                                          "Scripts\\Mine.qzScript",
                                          "",
                                          "say \"hi\"",
                                          "ends in \\",
                                          "tab\there",
                                          "\\\"quoted\\\"",
                                          "-W3"};
  // The strings are copied because argv needs writable characters. The pointers are taken after
  // the insert, which may move the strings and leave earlier pointers dangling.
  std::vector<std::string> storage = given;
  storage.insert(storage.begin(), "corvantis");
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  // A real argv ends with a null pointer that argc does not count, hence the size of storage and
  // not of argv below.
  argv.push_back(nullptr);
  const qzWideString line = JoinArguments(static_cast<int>(storage.size()), argv.data());
  std::vector<std::string> back;
  for (const qzWideString& a : SplitArguments(line)) back.push_back(qzWideToUtf8(a));
  EXPECT_EQ(back, given) << qzWideToUtf8(line);
  const qzStartSwitches switches = ParseCommandLine(line);
  EXPECT_TRUE(switches.runEditor);
  EXPECT_EQ(switches.logLevel, 3);
  // A closing quote does not end an argument: "b c" and the d after it make one, b cd. An empty
  // pair of quotes is an empty argument, but the trailing blank adds none.
  EXPECT_EQ(SplitArguments(u" a\t\"b c\"d  \"\" "), (std::vector<qzWideString>{u"a", u"b cd", u""}));
}

}  // namespace
