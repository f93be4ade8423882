// The rock as heard: its roll and contact sounds are tones of their own
// pitch (the sample content's sox tones), played through the sound system's
// output and recorded by SDL's disk driver, and measured in the recording.
#include <unistd.h>

#include <cmath>

#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/vehicles/bosses/boss_fixture.h"

namespace {

using RockRecording = soundtest::DiskRecording<GroundTest>;

// The amplitude of one frequency in the left channel over a stretch of the
// recording (Goertzel's single-bin transform).
double Level(const std::vector<int16_t>& samples, double from, double to, double hz) {
  const size_t first = static_cast<size_t>(from * soundtest::kRecordedRate);
  const size_t last = std::min(samples.size() / 2, static_cast<size_t>(to * soundtest::kRecordedRate));
  if (last <= first) return 0.0;
  const double k = 2.0 * std::cos(2.0 * M_PI * hz / soundtest::kRecordedRate);
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = first; i < last; ++i) {
    const double s = samples[2 * i] + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
  return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(last - first);
}

// Stretches of a twentieth of a second in which any of the contact tones
// sounds, counted as separate when quiet lies between them.
int ContactTones(const std::vector<int16_t>& samples, double from, double to) {
  int tones = 0;
  bool sounding = false;
  for (double t = from; t + 0.05 <= to; t += 0.05) {
    double level = 0.0;
    for (double hz : {500.0, 700.0, 900.0}) level = std::max(level, Level(samples, t, t + 0.05, hz));
    const bool now = level > 500.0;
    if (now && !sounding) ++tones;
    sounding = now;
  }
  return tones;
}

TEST_F(RockRecording, ItRumblesWhileRollingFastFadesAtRestAndThudsOncePerLanding) {
  qzRockBoss* rock = PutDown(-800.0f);
  // One fixed step, then as long as it lasts in the recording, heard from
  // beside the rock.
  auto step = [&] {
    const double until = Recorded() + kStep;
    Step();
    g_engine->Sound()->Listener().SetPosition(rock->body->GetPosition() + qzVector3(0, 0, 30));
    Frame(kStep);
    for (int i = 0; i < 200 && Recorded() < until; ++i) usleep(1000);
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
  WaitRecorded(Recorded() + 0.3);

  const std::vector<int16_t> samples = soundtest::RecordedSamples(recording_);
  const double quiet = Level(samples, start + 0.2, pushed, 300.0);
  const double rolling = Level(samples, stopped - 0.3, stopped, 300.0);
  const double resting = Level(samples, thrown - 0.3, thrown, 300.0);
  EXPECT_GT(rolling, 1000.0);
  EXPECT_LT(quiet, 0.1 * rolling) << "at rest on the ground it does not rumble";
  // The roll fades by half a second's share each second: 3 s leave 0.22.
  EXPECT_LT(resting, 0.4 * rolling);
  EXPECT_GT(resting, 0.1 * rolling);
  EXPECT_EQ(ContactTones(samples, start, pushed), 1);
  EXPECT_EQ(ContactTones(samples, pushed, thrown), 0) << "touching all along";
  EXPECT_EQ(ContactTones(samples, thrown, Recorded()), 1);
}

}  // namespace
