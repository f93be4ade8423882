// Into a mission through the loading screen, its steps as many a frame as fit
// the frame's time; and what a player hears: the announcements of text messages,
// and in-game sounds once the loading screen has handed over (played into the
// stepped output a frame at a time, measured with sox).
#include <filesystem>

#include "engine/sound/sound_instance.h"
#include "frontend/game_sound_group.h"
#include "script/script_nesting.h"
#include "script/start_trigger.h"
#include "script/trigger_messages.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/world/session/session_fixture.h"
#include "tools/script/mission_writer.h"
#include "vehicles/camera/entity_camera.h"
#include "world/environment/sky_set.h"
#include "world/environment/visibility.h"
#include "world/session/script_game.h"

namespace {

// What script nodes deliver: the receiving class of each trigger.
std::vector<std::string> g_fired;

void NoteFired(const qzEntity* receiver, int32_t message, const void*, int32_t) {
  if (message != qzTriggerMessageMessage.id) return;
  qzWideString name;
  receiver->GetTypeName(name);
  g_fired.push_back(qzWideToUtf8(name));
}

class LoadingTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    BuildFrontEnd();
    // The test start's mission: a start that fires a timer, which fires a
    // note at the first fixed step.
    std::vector<uint8_t> mission;
    std::string error;
    ASSERT_TRUE(
        WriteMission("roots s\nnode s qzStartTrigger\n targets t\n"
                     "node t qzTimeTrigger\n duration 0\n targets n\nnode n qzTextNote",
                     mission, error))
        << error;
    Write("Scripts/Autoload.qzScript", std::string(mission.begin(), mission.end()));
    g_fired.clear();
    qzSetScriptDeliveryObserver(NoteFired);
    engine.SetMLP(GetMainMenu(), false);
  }
  void TearDown() override {
    qzSetScriptDeliveryObserver(nullptr);
    SessionTest::TearDown();
  }
  // Pushes a loading screen for the test start's mission and runs frames
  // until the session is current; the frames it took. The progress each
  // frame leaves is noted (a step budget of 0 runs one step a frame).
  int LoadMission(float stepBudget = 0.025f, double frameSeconds = 0.02) {
    auto* screen = new qzLoadScreen(0);
    screen->scriptPath = u"Scripts\\Autoload.qzScript";
    screen->stepBudget = stepBudget;
    engine.PushMLP(screen, true);
    int frames = 0;
    fadeFrames = 0;
    while (engine.CurrentMLP() != session.get() && frames < 400) {
      // The stages wait for the screen's fade-in: one progress of 0 stands
      // for all the frames before.
      if (!screen->start && !(screen->progress == 0.0f && !progress.empty())) progress.push_back(screen->progress);
      if (screen->start) ++fadeFrames;
      Frame(frameSeconds);
      ++frames;
    }
    return frames;
  }
  int fadeFrames = 0;
  std::vector<float> progress;
};

TEST_F(LoadingTest, OneStepAFrameWithoutTimeToSpareThenTheSessionTakesOver) {
  session->Scene()->SetNextId(5000);
  const int32_t mark = session->entityIdMark;
  auto* root = new NotingEntity;
  Add(root);

  LoadMission(0.0f);
  EXPECT_EQ(progress.size(), 1u + 10 + 10 + 10) << "first stage, nine stages and the last call, second stage, start";
  EXPECT_NEAR(fadeFrames, 100, 1) << "two seconds of fade to black at 0.02 s a frame";
  // Progress: 0.01 ... 0.10, the world from 0.1 to 0.9, then 0.91 ... 1.0.
  ASSERT_GE(progress.size(), 31u);
  EXPECT_NEAR(progress[1], 0.01f, 1e-5f);
  EXPECT_NEAR(progress[10], 0.10f, 1e-5f);
  EXPECT_NEAR(progress[11], 0.1f + 0.8f / 9.0f, 1e-5f);
  EXPECT_NEAR(progress[20], 0.9f, 1e-5f);
  EXPECT_NEAR(progress[21], 0.91f, 1e-5f);
  EXPECT_NEAR(progress[30], 1.0f, 1e-5f);

  EXPECT_EQ(engine.CurrentMLP(), session.get());
  EXPECT_EQ(session->opacity, 1.5f) << "entered";
  EXPECT_TRUE(engine.MLPStack().empty() || engine.MLPStack().back() != GetMainMenu())
      << "the opaque session drops what was below it, the loading screen too";
  EXPECT_TRUE(session->IsLoaded());
  ASSERT_NE(session->World().SkySet(), nullptr) << "the default sky";
  auto* game = dynamic_cast<qzScriptGame*>(session->currentGame);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->scriptPath, u"Scripts\\Autoload.qzScript");
  ASSERT_EQ(game->roots.size(), 1u) << "Scripts\\Autoload.qzScript loaded";
  EXPECT_NE(dynamic_cast<qzStartTrigger*>(session->Scene()->FindEntity(game->roots[0])), nullptr);
  EXPECT_EQ(g_fired, std::vector<std::string>{"qzTimeTrigger"}) << "started";
  // Numbered from the mark again, not from 5000: the lens flare took the
  // mark; the mark after the world load is the game camera's number, then
  // comes the game's.
  EXPECT_EQ(session->entityIdMark, mark + 1);
  EXPECT_EQ(session->camera->GetId(), session->entityIdMark);
  EXPECT_EQ(game->GetId(), session->entityIdMark + 1);
  Frame();
  EXPECT_FALSE(root->updates.empty()) << "the mission runs";
  EXPECT_EQ(g_fired, (std::vector<std::string>{"qzTimeTrigger", "qzTextNote"})) << "its timer ran out";
  EXPECT_EQ(GameSoundGroup.OwnVolume(), 0.6f);
}

// A frame runs steps until its share of time is spent and draws the bar
// where they left it, in the order and with the progress of one step a
// frame: with steps that take no time the whole load runs in the first frame
// after the fade-in; with steps of 10 ms against 25 ms, at most three a frame
// and more than one. (Later loads find the world loaded: one world step.)
TEST_F(LoadingTest, AFrameRunsTheStepsThatFitItsTime) {
  // Frames of 0.1 s: the fades take few.
  LoadMission(0.025f, 0.1);
  EXPECT_EQ(progress, std::vector<float>{0.0f}) << "the fade-in's frames, then the load whole";
  ASSERT_EQ(engine.CurrentMLP(), session.get());

  engine.SetMLP(GetMainMenu(), false);
  progress.clear();
  LoadMission(0.0f, 0.1);
  const std::vector<float> oneAFrame = progress;
  ASSERT_EQ(oneAFrame.size(), 1u + 10 + 1 + 10);

  engine.SetMLP(GetMainMenu(), false);
  progress.clear();
  clock.nanosecondsPerReading = 10000000;
  const int frames = LoadMission(0.025f, 0.1);
  clock.nanosecondsPerReading = 0;
  EXPECT_EQ(engine.CurrentMLP(), session.get());
  EXPECT_LT(frames, 400);
  // Each frame's progress is one that a step leaves, later than the last
  // frame's, and at most three steps further on.
  ASSERT_GE(progress.size(), 2u);
  size_t at = 0;
  for (size_t i = 1; i < progress.size(); ++i) {
    const size_t before = at;
    while (at < oneAFrame.size() && oneAFrame[at] != progress[i]) ++at;
    ASSERT_LT(at, oneAFrame.size()) << "frame " << i << " left progress " << progress[i];
    EXPECT_GE(at - before, 1u) << "frame " << i;
    EXPECT_LE(at - before, 3u) << "frame " << i;
  }
  EXPECT_LT(progress.size(), oneAFrame.size() / 2) << "several steps share a frame";
}

using soundtest::Stat;

// The same, with what is heard recorded, a frame's length of sound a frame.
class HeardTest : public soundtest::SteppedRecording<LoadingTest> {
 protected:
  // What sox says of the recording between two times.
  std::string Measure(double from, double to, const std::string& effects = "") {
    return soundtest::Output("sox -t raw -r 44100 -e signed -b 16 -c 2 " + recording_ + " -n remix 1 trim " +
                             std::to_string(from) + " =" + std::to_string(to) + " " + effects + " stat");
  }
  void MakeSine(const std::string& path, int frequency, double seconds) {
    ASSERT_TRUE(soundtest::Shell("sox -n -r 22050 -c 1 -b 16 " + Path(path) + " synth " + std::to_string(seconds) +
                                 " sine " + std::to_string(frequency) + " vol 0.5"));
  }
};

TEST_F(HeardTest, AnAnnouncementIsHeardAtTheEffectsVolume) {
  MakeSine("Audio/42.WAV", 1000, 1.0);
  auto* game = new qzGame;
  Add(game);
  const int64_t start = Frames();
  game->ShowTextMessage(0, 42);
  Hear(0.7);
  EXPECT_EQ(soundtest::FirstSounding(Samples(), start), start + soundtest::FirstSoundedFrame("Audio/42.WAV"))
      << "heard from the moment it was shown";
  const double from = Recorded() - 0.7;
  const std::string report = Measure(from + 0.25, from + 0.7, "sinc -5k");
  EXPECT_NEAR(Stat(report, "Rough   frequency:"), 1000, 40) << report;
  EXPECT_NEAR(Stat(report, "RMS     amplitude:"), 0.6 * 0.5 / std::sqrt(2.0), 0.03) << report;
}

// Missions used to start silent from the loading screen: only the menu's
// continue entry turned the in-game sounds up again. The loading screen now
// sets them to the effects volume as it hands over.
TEST_F(HeardTest, InGameSoundsAreHeardOnceTheLoadingScreenHandsOver) {
  MakeSine("Audio/Hum.WAV", 500, 1.0);
  g_settings.EnterFrontEndDisplay();  // the menus: in-game sounds muted
  qzSoundInstance* hum = engine.Sound()->CreateSound(u"Hum.WAV", false, false, false);
  GameSoundGroup.AddChild(hum);
  hum->Play(true);
  const double played = Recorded();
  Hear(0.5);
  EXPECT_EQ(Peak(played, Recorded()), 0) << "muted in the menus";

  LoadMission();
  ASSERT_EQ(engine.CurrentMLP(), session.get());
  const double mark = Recorded();
  Hear(0.7);
  const std::string after = Measure(mark + 0.3, mark + 0.7, "sinc -5k");
  EXPECT_NEAR(Stat(after, "Rough   frequency:"), 500, 30) << after;
  EXPECT_NEAR(Stat(after, "RMS     amplitude:"), 0.6 * 0.5 / std::sqrt(2.0), 0.03) << after;
  GameSoundGroup.RemoveChild(hum);
  engine.Sound()->ReleaseInstance(hum);
}

}  // namespace
