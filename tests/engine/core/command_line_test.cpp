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

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << '"' << qzWideToUtf8(c.line) << '"'; }

class CommandLineTable : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, AppliesEachOptionInOrder) {
  const CommandLineCase& c = GetParam();
  qzTestMode = false;
  const qzStartSwitches s = ParseCommandLine(c.line);
  EXPECT_EQ(s.fullScreen, c.fullScreen);
  EXPECT_EQ(s.playMovies, c.playMovies);
  EXPECT_EQ(s.logLevel, c.logLevel);
  EXPECT_EQ(s.runEditor, c.runEditor);
  EXPECT_EQ(s.testStart, c.testStart);
  EXPECT_EQ(qzTestMode, c.testMode);
  qzTestMode = false;
}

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

}  // namespace
