// Shells as heard: a clink of a sox tone, played through the sound system
// into the stepped output, a step of sound per step. Every shell clinks on
// its first bounce only, however often it bounces after.
#include "effects/shells/shell.h"
#include "engine/sound/sound_system.h"
#include "tests/effects/effects_fixture.h"
#include "tests/engine/sound/sound_test_util.h"

namespace {

using ShellRecording = EffectsTestOn<soundtest::SteppedRecording<GuiTest>>;

// Where bursts of sound begin in the recording from `from` on: the first
// frame that is not silent after a tenth of a second of silence.
std::vector<int64_t> Bursts(const std::vector<int16_t>& samples, int64_t from) {
  std::vector<int64_t> bursts;
  const int64_t apart = static_cast<int64_t>(0.1 * soundtest::kRecordedRate);
  int64_t lastSounding = -apart - 1;
  for (int64_t frame = from; 2 * frame + 1 < static_cast<int64_t>(samples.size()); ++frame) {
    if (samples[2 * frame] == 0 && samples[2 * frame + 1] == 0) continue;
    if (frame - lastSounding > apart) bursts.push_back(frame);
    lastSounding = frame;
  }
  return bursts;
}

TEST_F(ShellRecording, EachShellClinksOnceThoughItBouncesOnUntilItRests) {
  Run("sox -n -r 22050 -c 1 -b 16 Audio/Shell1.WAV synth 0.05 sine 3000 vol 0.5");
  g_engine->Sound()->Listener().SetPosition({0, 0, 0});
  qzShellSensor* sensor = qzShellSensor::Create(qzVector3(), qzVector3());
  // One fixed step and a step of sound, which hears what the step played
  // from the frame it began at; returns that frame.
  auto step = [&](const std::vector<qzShell*>& shells) {
    const int64_t at = Frames();
    for (qzShell* shell : shells) {
      sensor->planes.assign(1, {qzVector3(0.0f, 1.0f, 0.0f), 0.0f});  // the ground y = 0
      qzUpdate update{kStep};
      shell->Update(&update);
    }
    Frame(kStep);
    return at;
  };
  // The clinks are made with the resources; a moment of quiet before the first shell.
  qzShell::LoadResources();
  for (int i = 0; i < 30; ++i) step({});
  const int64_t start = Frames();

  // Three shells dropped one after another, thrown down from 20 units: each
  // bounces at half speed, 0.56 s, 0.28 s and 0.14 s apart, before it rests.
  std::vector<int64_t> firstBounces;
  for (int k = 0; k < 3; ++k) {
    qzShell* shell = qzShell::Create(qzVector3(0, 20, 0), qzQuaternion(), qzVector3(0, -30, 0), qzVector3(), sensor);
    int bounces = 0;
    for (int i = 0; i < 120; ++i) {
      const float before = shell->velocity.y;
      const int64_t at = step({shell});
      if (before < 0.0f && shell->velocity.y > 0.0f && bounces++ == 0) firstBounces.push_back(at);
    }
    EXPECT_GE(bounces, 3) << "shell " << k;
    for (int i = 0; i < 30; ++i) step({});
  }
  // A clink each, heard from the frame its first bounce's step began at.
  const int64_t onset = soundtest::FirstSoundedFrame("Audio/Shell1.WAV");
  for (int64_t& frame : firstBounces) frame += onset;
  EXPECT_EQ(Bursts(Samples(), start), firstBounces);
}

}  // namespace
