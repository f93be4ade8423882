/*
 * Feeds small effect descriptions to the text parser and compares the effects or the error that
 * come back. One well-formed text checks where each key's value lands and which defaults fill the
 * gaps. A table of faulty texts checks that a refusal leaves the caller's list alone and names the
 * offending line. The last two tests cover too many effects and a file that cannot be opened.
 */
#include "sys/force_feedback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ForceEffectFile, ReadsEveryKindWithItsKeys) {
  const std::string text =
      "# two motors, then the rest\n"
      "leftright large=10000 small=2500 duration=200\n"
      "constant level=-5000\n"
      "sine magnitude=8000 period=50 offset=-100 delay=20 duration=inf   # trailing comment\n"
      "\n"
      "ramp start=-3000 end=3000 duration=500\n";
  std::vector<sysForceEffect> effects;
  std::string error;
  ASSERT_TRUE(sysParseForceEffects(text, effects, error)) << error;
  // The text has six lines, but the comment line and the blank one yield no effect.
  ASSERT_EQ(effects.size(), 4u);
  EXPECT_EQ(effects[0].kind, sysForceKind::LeftRight);
  EXPECT_EQ(effects[0].magnitude, 10000);
  EXPECT_EQ(effects[0].second, 2500);
  EXPECT_EQ(effects[0].durationMs, 200u);
  EXPECT_EQ(effects[1].kind, sysForceKind::Constant);
  EXPECT_EQ(effects[1].magnitude, -5000);
  // No duration was given, so the effect plays until stopped.
  EXPECT_EQ(effects[1].durationMs, kForceInfinite);
  EXPECT_EQ(effects[2].kind, sysForceKind::Sine);
  EXPECT_EQ(effects[2].magnitude, 8000);
  EXPECT_EQ(effects[2].second, -100);
  EXPECT_EQ(effects[2].periodMs, 50u);
  EXPECT_EQ(effects[2].delayMs, 20u);
  EXPECT_EQ(effects[3].kind, sysForceKind::Ramp);
  EXPECT_EQ(effects[3].second, 3000);
  EXPECT_EQ(effects[3].gain, 10000);
}

struct BadFile {
  const char* text;
  const char* error;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ForceEffectFileRefuses : public testing::TestWithParam<BadFile> {};

TEST_P(ForceEffectFileRefuses, KeepsNothingAndNamesTheLine) {
  // Starts with one effect, so that an output left alone can be told from one that was cleared.
  std::vector<sysForceEffect> effects(1);
  std::string error;
  EXPECT_FALSE(sysParseForceEffects(GetParam().text, effects, error));
  EXPECT_EQ(effects.size(), 1u) << "the output is left as it was";
  // rfind from position 0 matches only at the very start, so the message may go on after the
  // expected text.
  EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
}

// Several rows sit just past a limit: 10001 is refused where the test above accepts 10000, and inf
// is refused as a delay though it is a valid duration.
INSTANTIATE_TEST_SUITE_P(
    Faults, ForceEffectFileRefuses,
    testing::Values(BadFile{"spring coefficient=3", "line 1: unknown effect kind"},
                    BadFile{"constant level=5000\nconstant magnitude=1", "line 2: bad value"},  // key of another kind
                    BadFile{"constant level=10001", "line 1: bad value"},
                    BadFile{"leftright large=-1", "line 1: bad value"}, BadFile{"sine period=0", "line 1: bad value"},
                    BadFile{"constant level=5x", "line 1: bad value"}, BadFile{"constant level", "line 1: bad value"},
                    BadFile{"constant delay=inf", "line 1: bad value"},
                    BadFile{"constant level=99999999999999999999", "line 1: bad value"},
                    BadFile{"constant duration=-1", "line 1: bad value"}));

TEST(ForceEffectFile, RefusesMoreEffectsThanTheBound) {
  std::string text;
  for (size_t i = 0; i <= kMaxForceEffects; ++i) text += "constant level=1\n";
  std::vector<sysForceEffect> effects;
  std::string error;
  EXPECT_FALSE(sysParseForceEffects(text, effects, error));
  EXPECT_EQ(error, "line 33: too many effects");
}

TEST(ForceEffectFile, MissingFileIsAnError) {
  std::vector<sysForceEffect> effects;
  std::string error;
  EXPECT_FALSE(sysLoadForceEffects("/nonexistent/Effects/Crash.FFE", effects, error));
  EXPECT_EQ(error, "cannot open the file");
}

}  // namespace
