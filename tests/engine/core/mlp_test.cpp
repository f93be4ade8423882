/*
 * Checks an MLP's console commands, its starting state and the reading of on/off arguments. In the
 * command tests RecordingCommand writes its tag and arguments to a log owned by the test, so the
 * log tells which command TryCommand ran, if one ran. The switch rule is tested by a table of
 * arguments, each with the state before and after.
 */
#include "engine/core/mlp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds the log by reference, so each test declares the log before its commands.
class RecordingCommand : public qzConsoleCommand {
 public:
  RecordingCommand(const qzWideString& name, std::vector<std::string>& log, std::string tag)
      : qzConsoleCommand(name), log_(log), tag_(std::move(tag)) {}
  void Execute(const qzWideString& arguments) override { log_.push_back(tag_ + ":" + qzWideToUtf8(arguments)); }

 private:
  std::vector<std::string>& log_;
  std::string tag_;
};

TEST(MLPCommands, FirstCommandOfANameStaysAndBothGetTheOwner) {
  std::vector<std::string> log;
  RecordingCommand first(u"FPS", log, "first"), second(u"FPS", log, "second");
  MLP mlp;
  mlp.AddCommand(&first);
  // A second command of the same name does not replace the first, yet it gets its owner set all
  // the same.
  mlp.AddCommand(&second);
  EXPECT_EQ(first.Owner(), &mlp);
  EXPECT_EQ(second.Owner(), &mlp);
  EXPECT_TRUE(mlp.TryCommand(u"FPS", u"1"));
  EXPECT_EQ(log, std::vector<std::string>{"first:1"});

  // Removing the one that never made it into the map leaves the first.
  mlp.RemoveCommand(&second);
  // The owner is cleared although the command was not in the map. The lookup that follows shows
  // that removal goes by the object and not by its name, or the first would be gone too.
  EXPECT_EQ(second.Owner(), nullptr);
  EXPECT_TRUE(mlp.TryCommand(u"FPS", u""));
  mlp.RemoveCommand(&first);
  EXPECT_FALSE(mlp.TryCommand(u"FPS", u""));
  // Two runs, "1" and the empty argument; the failed lookup logged nothing.
  EXPECT_EQ(log.size(), 2u);
}

TEST(MLPCommands, LookupIsExactAndCaseSensitive) {
  std::vector<std::string> log;
  RecordingCommand exit(u"EXIT", log, "exit");
  MLP mlp;
  mlp.AddCommand(&exit);
  EXPECT_FALSE(mlp.TryCommand(u"exit", u""));
  EXPECT_FALSE(mlp.TryCommand(u"EXI", u""));
  // The name is not trimmed, so a trailing blank makes it a different one.
  EXPECT_FALSE(mlp.TryCommand(u"EXIT ", u""));
  EXPECT_TRUE(mlp.TryCommand(u"EXIT", u"NOW"));
  EXPECT_EQ(log, std::vector<std::string>{"exit:NOW"});
}

TEST(MLPCommands, MapIsOrderedByUnsignedUnits) {
  std::vector<std::string> log;
  // Added out of order on purpose of the check: by unit value A is 65, Z is 90 and the accented
  // letter 196, so it comes last, where a sort by language rules would put it near A.
  RecordingCommand a(u"\u00C4X", log, ""), b(u"ZZ", log, ""), c(u"AB", log, "");
  MLP mlp;
  for (qzConsoleCommand* command :
       {static_cast<qzConsoleCommand*>(&a), static_cast<qzConsoleCommand*>(&b), static_cast<qzConsoleCommand*>(&c)})
    mlp.AddCommand(command);
  std::vector<qzWideString> names;
  for (const auto& entry : mlp.Commands()) names.push_back(entry.first);
  EXPECT_EQ(names, (std::vector<qzWideString>{u"AB", u"ZZ", u"\u00C4X"}));
}

TEST(MLPState, StartsUnknownTransparentWithNoFlags) {
  MLP mlp;
  EXPECT_EQ(mlp.Name(), u"Unknown MLP");
  EXPECT_EQ(mlp.opacity, 0.0f);
  EXPECT_EQ(mlp.flags, 0u);
  EXPECT_EQ(mlp.timeInState, 0.0f);
}

struct SwitchCase {
  const char16_t* argument;
  bool before;
  bool after;
};

// Names a failing row by its argument and starting state in GoogleTest's output.
void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << '"' << qzWideToUtf8(c.argument) << "\" from " << c.before;
}

class SwitchArgument : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchArgument, FollowsTheOnOffToggleRule) {
  EXPECT_EQ(ParseSwitchArgument(GetParam().argument, GetParam().before), GetParam().after);
}

// The rows "1" from true and "0" from false tell setting from toggling, since a toggle would flip
// them. An empty or blank argument and an unknown word such as X flip the state.
INSTANTIATE_TEST_SUITE_P(Arguments, SwitchArgument,
                         testing::Values(SwitchCase{u"", false, true}, SwitchCase{u"", true, false},
                                         SwitchCase{u"1", true, true}, SwitchCase{u"1", false, true},
                                         SwitchCase{u"  0", true, false}, SwitchCase{u"0", false, false},
                                         SwitchCase{u"X", false, true}, SwitchCase{u"   ", true, false},
                                         SwitchCase{u"10", false, true}, SwitchCase{u"\t1", false, true}));

}  // namespace
