// Shells as heard: a clink of a sox tone, played through the sound system's
// output and recorded by SDL's disk driver. Every shell clinks on its first
// bounce only, however often it bounces after.
#include <unistd.h>

#include "effects/shells/shell.h"
#include "engine/sound/sound_system.h"
#include "tests/effects/effects_fixture.h"
#include "tests/engine/sound/sound_test_util.h"

namespace {

constexpr float kStep = 1.0f / 75.0f;

using ShellRecording = EffectsTestOn<soundtest::DiskRecording<GuiTest>>;

// Bursts of sound in the recording from `from` on: runs of loud samples
// apart by more than a tenth of a second of quiet.
int Bursts(const std::vector<int16_t>& samples, double from) {
  int bursts = 0;
  size_t lastLoud = 0;
  bool any = false;
  for (size_t frame = static_cast<size_t>(from * soundtest::kRecordedRate); 2 * frame + 1 < samples.size(); ++frame) {
    if (std::abs(static_cast<int>(samples[2 * frame])) < 3000) continue;
    if (!any || frame - lastLoud > static_cast<size_t>(0.1 * soundtest::kRecordedRate)) ++bursts;
    any = true;
    lastLoud = frame;
  }
  return bursts;
}

TEST_F(ShellRecording, EachShellClinksOnceThoughItBouncesOnUntilItRests) {
  Run("sox -n -r 22050 -c 1 -b 16 Audio/Shell1.WAV synth 0.05 sine 3000 vol 0.5");
  g_engine->Sound()->Listener().SetPosition({0, 0, 0});
  qzShellSensor* sensor = qzShellSensor::Create(qzVector3(), qzVector3());
  // One fixed step, then as long as it lasts in the recording: the bounces
  // are as far apart in what is heard as in the game.
  auto step = [&](const std::vector<qzShell*>& shells) {
    const double until = Recorded() + kStep;
    for (qzShell* shell : shells) {
      sensor->planes.assign(1, {qzVector3(0.0f, 1.0f, 0.0f), 0.0f});  // the ground y = 0
      qzUpdate update{kStep};
      shell->Update(&update);
    }
    Frame(kStep);
    for (int i = 0; i < 200 && Recorded() < until; ++i) usleep(1000);
  };
  // The clinks are made with the resources; a moment of quiet before the first shell.
  qzShell::LoadResources();
  for (int i = 0; i < 30; ++i) step({});
  const double start = Recorded();

  // Three shells dropped one after another, thrown down from 20 units: each
  // bounces at half speed, 0.56 s, 0.28 s and 0.14 s apart, before it rests.
  for (int k = 0; k < 3; ++k) {
    qzShell* shell = qzShell::Create(qzVector3(0, 20, 0), qzQuaternion(), qzVector3(0, -30, 0), qzVector3(), sensor);
    int bounces = 0;
    for (int i = 0; i < 120; ++i) {
      const float before = shell->velocity.y;
      step({shell});
      bounces += before < 0.0f && shell->velocity.y > 0.0f ? 1 : 0;
    }
    EXPECT_GE(bounces, 3) << "shell " << k;
    for (int i = 0; i < 30; ++i) step({});
  }
  EXPECT_EQ(Bursts(soundtest::RecordedSamples(recording_), start), 3);
}

}  // namespace
