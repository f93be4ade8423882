// Ambient sound emitters as heard: sox tones played through the sound
// system's output, recorded by SDL's disk driver. A lone file loops for as
// long as the emitter lives and fades with the listener's distance between
// the near and far distances; one-shots start only while the camera is
// within the far distance.
#include <filesystem>

#include "engine/sound/sound_system.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/world/world_fixture.h"
#include "world/environment/ambient_sound.h"

namespace {

class AmbientRecording : public soundtest::DiskRecording<WorldTest> {
 protected:
  void SetUp() override {
    DiskRecording::SetUp();
    std::filesystem::create_directories("Audio/Ambient");
    emitter = std::make_unique<qzAmbientSound>();
    emitter->position = {100, 0, 0};
    emitter->nearDistance = 50.0f;
    emitter->farDistance = 1000.0f;
  }
  void TearDown() override {
    emitter.reset();
    DiskRecording::TearDown();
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
  // Frames until the recording holds `seconds` more, then the time it started at.
  double PlayFor(double seconds) {
    const double mark = Recorded();
    for (int i = 0; i < 2000 && Recorded() < mark + seconds; ++i) {
      Step();
      usleep(2000);
    }
    return mark;
  }
  std::unique_ptr<qzAmbientSound> emitter;
};

TEST_F(AmbientRecording, ALoneFileLoopsOnAndIsLouderNearThanFar) {
  // A quarter-second tone: a recording of a second holds it only if it loops.
  Run("sox -n -r 22050 -c 1 -b 16 Audio/Ambient/Owl.WAV synth 0.25 sine 440 vol 0.5");
  HearFrom({100, 0, 0});
  emitter->Setup(u"Owl");
  ASSERT_NE(emitter->loop, nullptr);
  // Its loader starts it within the first frames; the ring adds up to 0.19 s.
  const double start = PlayFor(1.0);
  const double near = PlayFor(1.2);
  const int nearPeak = Peak(near + 0.4, near + 1.2);
  EXPECT_GT(nearPeak, 0.3 * 32768) << "still playing four loops after it began";
  EXPECT_GT(Peak(start + 0.5, start + 1.0), 0.3 * 32768);

  // Halfway between the near and far distances: half as loud.
  HearFrom({100 + 525, 0, 0});
  const double mid = PlayFor(1.0);
  const int midPeak = Peak(mid + 0.4, mid + 1.0);
  EXPECT_NEAR(static_cast<double>(midPeak) / nearPeak, 0.5, 0.1);
  // Beyond the far distance: nothing.
  HearFrom({100 + 1200, 0, 0});
  const double far = PlayFor(1.0);
  EXPECT_LT(Peak(far + 0.4, far + 1.0), 100);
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
  EXPECT_LT(Peak(away, away + 1.5), 100);

  // Within it: one bird call.
  HearFrom({100 + 40, 0, 0});
  const double within = PlayFor(1.0);
  EXPECT_GT(Peak(within, within + 1.0), 0.3 * 32768);
}

}  // namespace
