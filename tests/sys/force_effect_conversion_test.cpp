// The force effect handed to SDL for each kind: every field lands in its own
// member, scaled by hand-worked integer arithmetic (value x gain / 10000 x
// 32767 / 10000, truncated; the rumble motors x 65535 instead).
#include <gtest/gtest.h>

#include "sys/force_feedback_sdl.h"

namespace {

// One row of the table below: an effect to convert and the values expected from the SDL struct it
// becomes. What first and second stand for depends on type, in the order the comment on them
// gives. A row holds 0 wherever the SDL struct for its type has no such member.
struct Conversion {
  const char* what;
  sysForceEffect effect;
  Uint16 type;
  int32_t first, second;  // level; start, end; magnitude, offset; large, small
  Uint32 length;
  Uint16 delay, period;
};

// Builds an effect from positional numbers, so their order matters: second comes before the three
// times, and the delay comes after the duration. Rows that leave out the gain get 10000, which
// scales nothing.
sysForceEffect Effect(sysForceKind kind, int32_t magnitude, int32_t second, uint32_t period, uint32_t duration,
                      uint32_t delay, int32_t gain = 10000) {
  sysForceEffect e;
  e.kind = kind;
  e.magnitude = magnitude;
  e.second = second;
  e.periodMs = period;
  e.durationMs = duration;
  e.delayMs = delay;
  e.gain = gain;
  return e;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Conversion. Without it a failing row would be shown as raw bytes.
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.what; }

class ForceEffectToSdl : public testing::TestWithParam<Conversion> {};

TEST_P(ForceEffectToSdl, PutsEachFieldInItsMember) {
  const Conversion& c = GetParam();
  const SDL_HapticEffect out = sysToSdlHapticEffect(c.effect);
  // The type decides which member of the SDL_HapticEffect union may be read, so a wrong one ends
  // the test here.
  ASSERT_EQ(out.type, c.type);
  // Whatever the chosen branch does not set stays zero and is still compared, which is why a
  // constant's row must expect 0 for second and period.
  int32_t first = 0, second = 0;
  Uint32 length = 0;
  Uint16 delay = 0, period = 0;
  const SDL_HapticDirection* direction = nullptr;
  switch (out.type) {
    case SDL_HAPTIC_CONSTANT:
      first = out.constant.level;
      length = out.constant.length;
      delay = out.constant.delay;
      direction = &out.constant.direction;
      break;
    case SDL_HAPTIC_RAMP:
      first = out.ramp.start;
      second = out.ramp.end;
      length = out.ramp.length;
      delay = out.ramp.delay;
      direction = &out.ramp.direction;
      break;
    // SDL's rumble struct has no delay and no direction, so direction stays null and its check is
    // skipped.
    case SDL_HAPTIC_LEFTRIGHT:
      first = out.leftright.large_magnitude;
      second = out.leftright.small_magnitude;
      length = out.leftright.length;
      break;
    // Sine, triangle and both sawtooths share SDL's periodic struct.
    default:
      first = out.periodic.magnitude;
      second = out.periodic.offset;
      length = out.periodic.length;
      delay = out.periodic.delay;
      period = out.periodic.period;
      direction = &out.periodic.direction;
      break;
  }
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(second, c.second);
  EXPECT_EQ(length, c.length);
  EXPECT_EQ(delay, c.delay);
  EXPECT_EQ(period, c.period);
  if (direction) {
    EXPECT_EQ(direction->type, SDL_HAPTIC_CARTESIAN);
    EXPECT_EQ(direction->dir[0], 1);
  }
}

constexpr uint32_t kEndless = kForceInfinite;

// Truncation goes towards zero: -5000 x 32767 / 10000 is -16383.5 and gives -16383, and a sawtooth
// of 3 gives 9. For the motors, 2500 x 65535 / 10000 is 16383.75 and gives 16383.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ForceEffectToSdl,
    testing::Values(
        Conversion{"constant", Effect(sysForceKind::Constant, -5000, 0, 0, 200, 20), SDL_HAPTIC_CONSTANT, -16383, 0,
                   200, 20, 0},
        Conversion{"sine", Effect(sysForceKind::Sine, 8000, -100, 50, kEndless, 0), SDL_HAPTIC_SINE, 26213, -327,
                   SDL_HAPTIC_INFINITY, 0, 50},
        // Half gain first halves the value: 2000 -> 1000 -> 3276.
        Conversion{"square at half gain plays a sine", Effect(sysForceKind::Square, 10000, 2000, 100, 300, 7, 5000),
                   SDL_HAPTIC_SINE, 16383, 3276, 300, 7, 100},
        Conversion{"triangle", Effect(sysForceKind::Triangle, 1000, 0, 10, 1, 0), SDL_HAPTIC_TRIANGLE, 3276, 0, 1, 0,
                   10},
        Conversion{"sawtooth up", Effect(sysForceKind::SawtoothUp, -10000, 10000, 65535, 5, 0), SDL_HAPTIC_SAWTOOTHUP,
                   -32767, 32767, 5, 0, 65535},
        Conversion{"sawtooth down", Effect(sysForceKind::SawtoothDown, 3, 0, 1, 5, 0), SDL_HAPTIC_SAWTOOTHDOWN, 9, 0, 5,
                   0, 1},
        Conversion{"ramp", Effect(sysForceKind::Ramp, -3000, 3000, 0, 500, 0), SDL_HAPTIC_RAMP, -9830, 9830, 500, 0, 0},
        // Delays beyond SDL's 16 bits stop at its largest.
        Conversion{"ramp with a long delay", Effect(sysForceKind::Ramp, 0, 10000, 0, 500, 100000), SDL_HAPTIC_RAMP, 0,
                   32767, 500, 65535, 0},
        // The motors take the size of a magnitude, whatever its sign.
        Conversion{"rumble motors", Effect(sysForceKind::LeftRight, 10000, -2500, 0, 200, 0), SDL_HAPTIC_LEFTRIGHT,
                   65535, 16383, 200, 0, 0},
        Conversion{"rumble motors, no gain", Effect(sysForceKind::LeftRight, 10000, 2500, 0, kEndless, 0, 0),
                   SDL_HAPTIC_LEFTRIGHT, 0, 0, SDL_HAPTIC_INFINITY, 0, 0}));

}  // namespace
