// The rock as heard: its roll and contact sounds are tones of their own
// pitch (the sample content's sox tones), played through the sound system
// into the stepped output, a step of sound per step, and measured with sox
// and numpy.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/support/command_output.h"
#include "tests/vehicles/bosses/boss_fixture.h"

namespace {

using RockRecording = soundtest::SteppedRecording<GroundTest>;

std::vector<double> BandLevels(const std::string& recording, int low, int high) {
  return soundtest::BandLevels(recording, low, high, soundtest::kBandWindow);
}

double Level(const std::vector<double>& levels, double from, double to) {
  return soundtest::BandLevel(levels, soundtest::kBandWindow, from, to);
}

// Stretches in which the contact tones' band sounds, counted as separate
// when a quiet window lies between them. A thud sounds when its band reaches
// a quarter of the loudest window: the roll tone's volume, stepped once an
// update, spreads a little of it into the contact bands, which a fixed level
// would count as thuds.
int ContactTones(const std::vector<double>& levels, double from, double to) {
  if (levels.empty()) return 0;
  const double threshold = 0.25 * *std::max_element(levels.begin(), levels.end());
  int tones = 0;
  bool sounding = false;
  for (size_t i = static_cast<size_t>(std::ceil(from / soundtest::kBandWindow));
       i < levels.size() && (i + 1) * soundtest::kBandWindow <= to; ++i) {
    const bool now = levels[i] > threshold;
    if (now && !sounding) ++tones;
    sounding = now;
  }
  return tones;
}

TEST_F(RockRecording, ItRumblesWhileRollingFastFadesAtRestAndThudsOncePerLanding) {
  qzRockBoss* rock = PutDown(-800.0f);
  // One fixed step and a step of sound, heard from beside the rock.
  auto step = [&] {
    Step();
    g_engine->Sound()->Listener().SetPosition(rock->body->GetPosition() + qzVector3(0, 0, 30));
    Frame(kStep);
  };
  auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) step();
  };
  const double start = Recorded();
  steps(75);  // it lands (one thud) and settles
  const double pushed = Recorded();
  rock->body->SetLinearVel(qzVector3(1000, 0, 0));
  steps(112);  // rolling at about 140 a second
  const double stopped = Recorded();
  rock->body->SetLinearVel(qzVector3());
  rock->body->SetAngularVel(qzVector3());
  steps(225);  // at rest on the ground
  const double thrown = Recorded();
  rock->body->SetLinearVel(qzVector3(0, 300, 0));
  steps(90);  // up, and down again: one thud however many points touch
  Hear(0.3);

  // The roll is a 300 Hz tone, the contacts 500, 700 and 900 Hz.
  const std::vector<double> roll = BandLevels(recording_, 250, 350);
  // Narrow bands about each contact tone: the roll tone's level steps,
  // once an update, spread a little of it far around 300 Hz.
  std::vector<double> contacts;
  for (int hz : {500, 700, 900}) {
    const std::vector<double> band = BandLevels(recording_, hz - 30, hz + 30);
    contacts.resize(std::max(contacts.size(), band.size()));
    for (size_t i = 0; i < band.size(); ++i) contacts[i] = std::max(contacts[i], band[i]);
  }
  double between = 0.0, loudest = 0.0;
  for (size_t i = 0; i < contacts.size(); ++i) {
    loudest = std::max(loudest, contacts[i]);
    if (i * soundtest::kBandWindow > pushed + soundtest::kBandWindow && (i + 1) * soundtest::kBandWindow < thrown)
      between = std::max(between, contacts[i]);
  }
  std::printf("the contact tones: up to %.0f, %.0f at most between the landings\n", loudest, between);
  const double quiet = Level(roll, start + 0.2, pushed);
  const double rolling = Level(roll, stopped - 0.3, stopped);
  const double resting = Level(roll, thrown - 0.3, thrown);
  std::printf("the roll tone: %.0f at rest before the push, %.0f rolling, %.0f three seconds after it stopped\n", quiet,
              rolling, resting);
  EXPECT_GT(rolling, 1000.0);
  EXPECT_LT(quiet, 0.1 * rolling) << "at rest on the ground it does not rumble";
  // The roll fades by half a second's share each second: 3 s leave 0.22.
  EXPECT_LT(resting, 0.4 * rolling);
  EXPECT_GT(resting, 0.1 * rolling);
  auto sounding = [&] {
    std::string out = "contact band windows over 500 (start " + std::to_string(start) + ", pushed " +
                      std::to_string(pushed) + ", stopped " + std::to_string(stopped) + ", thrown " +
                      std::to_string(thrown) + "):";
    for (size_t i = 0; i < contacts.size(); ++i)
      if (contacts[i] > 500.0)
        out += " " + std::to_string(i * soundtest::kBandWindow) + "=" + std::to_string(int(contacts[i]));
    return out;
  };
  EXPECT_EQ(ContactTones(contacts, start, pushed), 1) << sounding();
  EXPECT_EQ(ContactTones(contacts, pushed, thrown), 0) << "touching all along\n" << sounding();
  EXPECT_EQ(ContactTones(contacts, thrown, Recorded()), 1) << sounding();
}

}  // namespace
