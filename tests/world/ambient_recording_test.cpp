// Ambient sound emitters as heard: sox tones played through the sound
// system into the stepped output, a step of sound per step. A lone file loops for as
// long as the emitter lives and fades with the listener's distance between
// the near and far distances; one-shots start only while the camera is
// within the far distance.
#include <filesystem>

#include "engine/sound/sound_system.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/world/world_fixture.h"
#include "world/environment/ambient_sound.h"

namespace {

class AmbientRecording : public soundtest::SteppedRecording<WorldTest> {
 protected:
  void SetUp() override {
    SteppedRecording::SetUp();
    std::filesystem::create_directories("Audio/Ambient");
    emitter = std::make_unique<qzAmbientSound>();
    emitter->position = {100, 0, 0};
    emitter->nearDistance = 50.0f;
    emitter->farDistance = 1000.0f;
  }
  void TearDown() override {
    emitter.reset();
    SteppedRecording::TearDown();
  }
  // The camera decides whether one-shots start; the listener, what is heard.
  void HearFrom(const qzVector3& p) {
    camera.SetPosition(p);
    camera.Update();
    g_engine->Sound()->Listener().SetPosition(p);
  }
  void Step() {
    qzUpdate update{1.0f / 75.0f};
    emitter->HandleMessage(qzUpdateMessage.id, &update, sizeof update, 0);
    Frame(1.0 / 75.0);
  }
  // Steps for `seconds` (each a step of sound); returns the time they began at.
  double PlayFor(double seconds) {
    const double mark = Recorded();
    while (Recorded() < mark + seconds) Step();
    return mark;
  }
  std::unique_ptr<qzAmbientSound> emitter;
};

TEST_F(AmbientRecording, ALoneFileLoopsOnAndIsLouderNearThanFar) {
  // A quarter-second tone: a recording of a second holds it only if it loops.
  Run("sox -n -r 22050 -c 1 -b 16 Audio/Ambient/Owl.WAV synth 0.25 sine 440 vol 0.5");
  HearFrom({100, 0, 0});
  const int64_t began = Frames();
  emitter->Setup(u"Owl");
  ASSERT_NE(emitter->loop, nullptr);
  const double start = PlayFor(1.0);
  EXPECT_EQ(soundtest::FirstSounding(Samples(), began), began + soundtest::FirstSoundedFrame("Audio/Ambient/Owl.WAV"))
      << "heard from the first step on";
  const double near = PlayFor(1.2);
  const int nearPeak = Peak(near + 0.4, near + 1.2);
  EXPECT_GT(nearPeak, 0.3 * 32768) << "still playing four loops after it began";
  EXPECT_GT(Peak(start + 0.5, start + 1.0), 0.3 * 32768);

  // Halfway between the near and far distances: half as loud.
  HearFrom({100 + 525, 0, 0});
  const double mid = PlayFor(1.0);
  const int midPeak = Peak(mid + 0.4, mid + 1.0);
  EXPECT_NEAR(static_cast<double>(midPeak) / nearPeak, 0.5, 0.01);
  // Beyond the far distance: nothing, from the step after the move on.
  HearFrom({100 + 1200, 0, 0});
  const double far = PlayFor(1.0);
  EXPECT_EQ(Peak(far + 1.0 / 75.0, far + 1.0), 0);
}

TEST_F(AmbientRecording, OneShotsStartOnlyWithinTheFarDistance) {
  Run("sox -n -r 22050 -c 1 -b 16 Audio/Ambient/Birds1.WAV synth 0.3 sine 1000 vol 0.5");
  Run("sox -n -r 22050 -c 1 -b 16 Audio/Ambient/Birds2.WAV synth 0.3 sine 1500 vol 0.5");
  emitter->Setup(u"Birds");
  ASSERT_EQ(emitter->loop, nullptr);
  ASSERT_EQ(emitter->samples.size(), 2u);

  // Away from it (the listener too, where a sound would still be heard if
  // one started): a second and a half of silence.
  HearFrom({100 + 1001, 0, 0});
  g_engine->Sound()->Listener().SetPosition({100, 0, 0});
  const double away = PlayFor(1.5);
  EXPECT_EQ(Peak(away, away + 1.5), 0);

  // Within it: one bird call.
  HearFrom({100 + 40, 0, 0});
  const double within = PlayFor(1.0);
  EXPECT_GT(Peak(within, within + 1.0), 0.3 * 32768);
}

}  // namespace
