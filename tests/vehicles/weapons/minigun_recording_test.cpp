// The minigun as heard: its start, looped fire and end sounds are tones of
// their own pitch (440, 880 and 1320 Hz, the sample content's sox tones),
// played through the sound system into the stepped output, a step of sound
// per step, and named window by window with sox and numpy.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/multiplayer/net/net_fixture.h"
#include "tests/support/command_output.h"
#include "tests/vehicles/weapons/weapon_fixture.h"
#include "vehicles/weapons/minigun.h"

namespace {

using MiniGunRecording = soundtest::SteppedRecording<WeaponTest>;

constexpr int kTones[3] = {440, 880, 1320};  // start, fire, end

std::vector<double> BandLevels(const std::string& recording, int hz) {
  return soundtest::BandLevels(recording, hz - 60, hz + 60, soundtest::kBandWindow);
}

// Each window named by the tones sounding in it: "S" start, "F" fire, "E"
// end, "." none.
std::vector<std::string> Names(const std::string& recording) {
  std::vector<std::vector<double>> bands;
  for (int hz : kTones) bands.push_back(BandLevels(recording, hz));
  std::vector<std::string> names;
  for (size_t i = 0; i < bands[0].size(); ++i) {
    std::string name;
    for (int t = 0; t < 3; ++t)
      if (i < bands[static_cast<size_t>(t)].size() && bands[static_cast<size_t>(t)][i] > 2000.0) name += "SFE"[t];
    names.push_back(name.empty() ? "." : name);
  }
  return names;
}

// The windows from..to (seconds), joined for a failure message.
std::string Span(const std::vector<std::string>& names, double from, double to) {
  std::string out;
  for (size_t i = static_cast<size_t>(from / soundtest::kBandWindow);
       i < names.size() && i * soundtest::kBandWindow < to; ++i)
    out += names[i] + " ";
  return out;
}

// Whether any window from..to holds the tone letter.
bool Heard(const std::vector<std::string>& names, char tone, double from, double to) {
  for (size_t i = static_cast<size_t>(from / soundtest::kBandWindow);
       i < names.size() && i * soundtest::kBandWindow < to; ++i)
    if (names[i].find(tone) != std::string::npos) return true;
  return false;
}

// The windows from `from` on that hold the tone: the start of the first,
// the end of the last, and how many between them lack it.
struct Sounding {
  double first = -1.0, end = -1.0;
  int missing = 0;
};
Sounding Find(const std::vector<std::string>& names, char tone, double from) {
  Sounding h;
  int lacking = 0;
  for (size_t i = static_cast<size_t>(from / soundtest::kBandWindow); i < names.size(); ++i) {
    if (names[i].find(tone) == std::string::npos) {
      ++lacking;
      continue;
    }
    if (h.first < 0.0) h.first = i * soundtest::kBandWindow;
    else h.missing += lacking;
    lacking = 0;
    h.end = (i + 1) * soundtest::kBandWindow;
  }
  return h;
}

TEST_F(MiniGunRecording, ATapSoundsTheStartOnlyAndABurstStartsLoopsTheFireAndEnds) {
  auto* gun = static_cast<qzCarMiniGun*>(GiveMiniGunItem(car, 0));
  qzVector3 at;
  car->GetPosition(at);
  // Each step plays a step of sound: what it started is heard from the
  // frame it began at, where the spin's crossings are timed.
  double crossedUp = -1.0, crossedDown = -1.0;
  auto step = [&] {
    const double began = Recorded();
    const float before = gun->spin;
    Step();
    g_engine->Sound()->Listener().SetPosition(at);
    Frame(kStep);
    if (before < 0.125f && gun->spin >= 0.125f) crossedUp = began;
    if (before > 0.125f && gun->spin <= 0.125f) crossedDown = began;
  };
  auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) step();
  };
  steps(60);  // the arming chime dies away

  const double tap = Recorded();
  gun->Trigger(true, true, false, false);
  steps(8);  // 0.107 s: the spin stays below its threshold
  gun->Trigger(false, false, true, false);
  ASSERT_LT(gun->spin, 0.125f);
  steps(90);
  ASSERT_LT(crossedUp, 0.0) << "the tap never reached the threshold";

  const double burst = Recorded();
  gun->Trigger(true, true, false, false);
  steps(150);
  gun->Trigger(false, false, true, false);
  steps(150);
  Hear(0.3);
  ASSERT_GT(crossedUp, burst);
  ASSERT_GT(crossedDown, crossedUp);

  const std::vector<std::string> names = Names(recording_);
  const std::string tapped = Span(names, tap, burst), all = Span(names, burst, Recorded());
  std::printf("tap: %s\nburst: %s\n", tapped.c_str(), all.c_str());
  // The tap and the burst each begin with the start tone, after quiet, from
  // the frame of the step the trigger was pulled before.
  const int64_t startSounded = soundtest::FirstSoundedFrame("Audio/Chain_Start.WAV");
  for (const double pulled : {tap, burst})
    EXPECT_EQ(soundtest::FirstSounding(Samples(), FrameAt(pulled)), FrameAt(pulled) + startSounded) << pulled;
  // The tap: the start tone, and nothing of the others.
  EXPECT_TRUE(Heard(names, 'S', tap, burst)) << tapped;
  EXPECT_FALSE(Heard(names, 'F', tap, burst)) << tapped;
  EXPECT_FALSE(Heard(names, 'E', tap, burst)) << tapped;
  // The burst: the start tone for its half second; the fire from the spin's
  // upward crossing of its threshold to its downward crossing half a second
  // after the release, looped without a gap; then the end tone, once.
  const Sounding start = Find(names, 'S', burst), fire = Find(names, 'F', burst), end = Find(names, 'E', burst);
  ASSERT_GE(start.first, 0.0) << all;
  ASSERT_GE(fire.first, 0.0) << all;
  ASSERT_GE(end.first, 0.0) << all;
  // Each edge of a tone is heard within the window where it is due (a band
  // filter spreads it by part of a window); a length, between two edges,
  // within a window and a half.
  constexpr double kLength = 1.5 * soundtest::kBandWindow;
  EXPECT_NEAR(start.first, burst, soundtest::kBandWindow) << all;
  EXPECT_NEAR(start.end - start.first, 0.5, kLength) << all;
  EXPECT_NEAR(fire.first, crossedUp, soundtest::kBandWindow) << all;
  EXPECT_NEAR(fire.end, crossedDown, soundtest::kBandWindow) << all;
  EXPECT_EQ(fire.missing, 0) << "looped: " << all;
  EXPECT_NEAR(end.first, crossedDown, soundtest::kBandWindow) << all;
  EXPECT_NEAR(end.end - end.first, 0.5, kLength) << "once: " << all;
  EXPECT_EQ(end.missing, 0) << all;
}

}  // namespace
