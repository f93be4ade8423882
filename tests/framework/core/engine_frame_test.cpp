/*
 * Runs the engine frame by frame on a test clock and checks how frame times are smoothed and
 * scaled, when the engine sleeps, the order of input, update, render and present, and how the
 * stack of state objects grows and shrinks. LoggingMLP objects write what happens to them into one
 * shared log, and the video, input and clock doubles keep lists of their own. Take hands over the
 * log and empties it, so a test calls it, or clears the other lists, just before the frame it is
 * about.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/maths/random.h"
#include "tests/engine/core/engine_fixture.h"

namespace {

struct SmoothingCase {
  std::vector<float> intervals;  // oldest first
  // How many of the newest intervals are weighed; older ones in the ring have no effect, as the
  // 0.5 in the first case shows.
  int32_t count;
  float expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SmoothingCase. Without it a failing case is printed as raw bytes.
void PrintTo(const SmoothingCase& c, std::ostream* os) { *os << c.intervals.size() << " frames, count " << c.count; }

class FrameSmoothing : public testing::TestWithParam<SmoothingCase> {};

TEST_P(FrameSmoothing, WeighsTheNewestFramesByHalves) {
  std::array<float, 10> ring{};
  int32_t next = 0;
  for (float dt : GetParam().intervals) {
    ring[static_cast<size_t>(next)] = dt;
    // next is the slot to be written next, so the newest interval lies just before it. After
    // twelve intervals next is 2 and the newest is in slot 1.
    next = (next + 1) % 10;
  }
  // The newest interval weighs 1, the one before it 0.5, then 0.25, divided by the sum of the
  // weights: (0.04 + 0.01 + 0.0025) / 1.75 is 0.03.
  EXPECT_FLOAT_EQ(SmoothFrameTime(ring, next, GetParam().count), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rings, FrameSmoothing,
                         testing::Values(SmoothingCase{{0.5f, 0.01f}, 1, 0.01f},
                                         SmoothingCase{
                                             {0.01f, 0.02f, 0.04f}, 3, (0.04f + 0.5f * 0.02f + 0.25f * 0.01f) / 1.75f},
                                         // Twelve frames wrap the ring: the two oldest are overwritten.
                                         SmoothingCase{{9, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 10, 1.0f},
                                         SmoothingCase{{0.02f, 0.04f}, 2, (0.04f + 0.5f * 0.02f) / 1.5f}));

TEST_F(EngineTest, FrameTimeIsTheScaledSmoothedInterval) {
  LoggingMLP game("game", log);
  engine.SetMLP(&game, false);
  Frame(0.01);
  EXPECT_FLOAT_EQ(engine.FrameTime(), 0.01f);
  engine.SetSmoothingCount(3);
  Frame(0.02);
  Frame(0.04);
  EXPECT_NEAR(engine.FrameTime(), (0.04f + 0.5f * 0.02f + 0.25f * 0.01f) / 1.75f, 1e-6);

  Command(u"T 0.5");
  Frame(0.04);
  // The frame before this one runs the T command; the values are read after one more, measured at
  // the new scale and without smoothing.
  engine.SetSmoothingCount(1);
  Frame(0.04);
  EXPECT_NEAR(engine.FrameTime(), 0.02f, 1e-6);
  // Raw means before smoothing, not before scaling: 0.04 s at scale 0.5 is 0.02 here too.
  EXPECT_NEAR(engine.RawFrameTime(), 0.02f, 1e-6);
  EXPECT_NEAR(game.timeInState, engine.timeInState, 1e-6) << "both add the smoothed time of every frame";
}

TEST_F(EngineTest, EachFrameUpdatesRendersAndPresentsInOrder) {
  LoggingMLP game("game", log);
  engine.SetMLP(&game, true);
  video->calls.clear();
  Take(log);
  Frame();
  EXPECT_EQ(Take(log), (std::vector<std::string>{"game input", "game update", "game render"}));
  EXPECT_EQ(video->calls, (std::vector<std::string>{"BeginScene", "EndScene", "Present"}));
  EXPECT_EQ(engine.FrameCounter(), 1);
  EXPECT_EQ(input.updates.size(), 1u);
}

TEST_F(EngineTest, FrameWithoutStateClearsToWhiteAndSaysSo) {
  video->calls.clear();
  Frame();
  EXPECT_EQ(video->calls, (std::vector<std::string>{"BeginScene", "Clear 7 1.000000,1.000000,1.000000 1.000000 0",
                                                    "EndScene", "Present"}));
  ASSERT_FALSE(ConsoleLines().empty());
  EXPECT_EQ(ConsoleLines().front(), u"qzEngine: No MLP loaded!");
  EXPECT_EQ(input.updates.size(), 1u) << "the input step still runs";
}

TEST_F(EngineTest, FrameWaitsBehindOtherWindowsWithoutAStateAndForTheSleepTime) {
  LoggingMLP game("game", log);
  const struct {
    const char* what;
    int foreground;
    double frame;
    // Negative means no sleep call, while 0 still makes one, as the fifth row shows.
    float sleepTime;
    bool withState;
    // In the order they happen: the 0.05 s wait behind other windows comes before the sleep time.
    // Frames that already take 0.1 s get no such wait.
    std::vector<float> sleeps;
  } cases[] = {
      {"in front", 1, 0.02, -1.0f, true, {}},
      {"behind, fast", 0, 0.02, -1.0f, true, {0.05f}},
      {"behind, 0.1 s frames", 0, 0.1, -1.0f, true, {}},
      {"sleep time", 1, 0.02, 0.002f, true, {0.002f}},
      {"behind with sleep time 0", 0, 0.02, 0.0f, true, {0.05f, 0.0f}},
      {"no state", 1, 0.02, -1.0f, false, {0.1f}},
  };
  for (const auto& c : cases) {
    sysSetForegroundOverride(c.foreground);
    engine.SetSleepTime(c.sleepTime);
    engine.SetMLP(c.withState ? &game : nullptr, false);
    clock.sleeps.clear();
    Frame(c.frame);
    EXPECT_EQ(clock.sleeps, c.sleeps) << c.what;
  }
}

TEST_F(EngineTest, EveryFrameDrawsOneRandomNumber) {
  LoggingMLP game("game", log);
  engine.SetMLP(&game, false);
  qzSrand(7);
  std::vector<int> sequence;
  for (int i = 0; i < 4; ++i) sequence.push_back(qzRand());
  qzSrand(7);
  Frame();
  // The first frame used sequence[0] and this call takes sequence[1]; the next frame uses
  // sequence[2]. A frame that drew more or fewer numbers would shift the rest.
  EXPECT_EQ(qzRand(), sequence[1]);
  Frame();
  EXPECT_EQ(qzRand(), sequence[3]);
}

TEST_F(EngineTest, OwnInputFlagKeepsTheEngineFromRunningTheInputStep) {
  LoggingMLP session("session", log);
  session.flags = kMLPOwnInput;
  engine.SetMLP(&session, false);
  Take(log);
  Frame();
  EXPECT_EQ(Take(log), (std::vector<std::string>{"session update", "session render"}));
  EXPECT_TRUE(input.updates.empty());
  // It runs the step itself, with its own step length as the frame time.
  session.onUpdate = [&] { engine.ProcessInput(1.0f / 75.0f); };
  Frame();
  // One update, not two: the session's own call is the only input step in this frame.
  ASSERT_EQ(input.updates.size(), 1u);
  EXPECT_FLOAT_EQ(input.updates[0], 1.0f / 75.0f);
  EXPECT_FLOAT_EQ(engine.FrameTime(), 0.02f) << "restored after the step";
}

TEST_F(EngineTest, FpsCountsFramesOverEachSecondOfRawTime) {
  LoggingMLP game("game", log);
  engine.SetMLP(&game, false);
  for (int i = 0; i < 4; ++i) Frame(0.25);
  // The value changes only when a full second has gathered: four frames of 0.25 s give 4. The five
  // frames of 0.1 s that follow reach half a second, so their faster pace does not show yet.
  EXPECT_FLOAT_EQ(engine.FpsValue(), 4.0f);
  for (int i = 0; i < 5; ++i) Frame(0.1);
  EXPECT_FLOAT_EQ(engine.FpsValue(), 4.0f) << "only half a second more";
}

// The state-object stack.

TEST_F(EngineTest, SetMLPReplacesTheCurrentWithoutTouchingTheStack) {
  LoggingMLP menu("menu", log), options("options", log);
  engine.SetMLP(&menu, true);
  menu.timeInState = 5.0f;
  options.timeInState = 3.0f;
  engine.SetMLP(&options, false);
  // The second argument of SetMLP decides about the enter call: true gives "menu enter", false
  // gives none for options. The outgoing object is told to leave even so.
  EXPECT_EQ(Take(log), (std::vector<std::string>{"menu enter", "menu leave"}));
  EXPECT_EQ(engine.CurrentMLP(), &options);
  EXPECT_EQ(engine.LastMLP(), &menu);
  // The 3.0 set above is gone, as a state object starts its time afresh when it becomes current.
  EXPECT_EQ(options.timeInState, 0.0f);
  EXPECT_TRUE(engine.MLPStack().empty());
}

TEST_F(EngineTest, PushAndOverlayStackTheCurrent) {
  LoggingMLP game("game", log), menu("menu", log), pause("pause", log);
  engine.PushMLP(&game, false);  // pushes the null current
  game.opacity = 1.0f;
  engine.PushMLP(&menu, true);
  EXPECT_EQ(menu.opacity, 0.0f);
  engine.OverlayMLP(&pause, false);
  EXPECT_EQ(pause.opacity, 1.0f);
  EXPECT_EQ(Take(log), (std::vector<std::string>{"game leave", "menu enter", "menu leave", "pause enter"}));
  // Opaque objects hide those below only once a frame runs. None runs here, so the entries under
  // the opaque game are still listed.
  EXPECT_EQ(engine.MLPStack(), (std::vector<MLP*>{nullptr, &game, &menu}));

  // The same MLP pushed twice is on the stack twice.
  engine.PushMLP(&menu, false);
  engine.PushMLP(&pause, false);
  // A push stacks the outgoing current object, not the new one: pushing menu stacks pause, and
  // pushing pause stacks menu again.
  EXPECT_EQ(engine.MLPStack(), (std::vector<MLP*>{nullptr, &game, &menu, &pause, &menu}));
}

TEST_F(EngineTest, FadingMenuKeepsTheGameDrawnUntilItIsOpaque) {
  LoggingMLP game("game", log), hud("hud", log), menu("menu", log);
  hud.flags = kMLPKeepOnStack;
  engine.SetMLP(&game, false);
  engine.PushMLP(&hud, false);
  engine.PushMLP(&menu, false);
  // Half a step per update: opacity is 0.5 after the first frame and 1 after the second.
  menu.onUpdate = [&] { menu.opacity = std::min(1.0f, menu.opacity + 0.5f); };
  Frame();
  Take(log);
  Frame();  // opacity reaches 1 in this update; drawn over the game once more
  // The removal falls between update and render, so the log holds no game entry after it. hud
  // stays on the stack through its flag but is not drawn under the opaque menu.
  EXPECT_EQ(Take(log), (std::vector<std::string>{"menu input", "menu update", "game removed", "menu render"}));
  EXPECT_EQ(engine.MLPStack(), (std::vector<MLP*>{&hud}));
}

TEST_F(EngineTest, OpaqueStackedMLPHidesThoseBelowIt) {
  LoggingMLP world("world", log), game("game", log), hud("hud", log);
  engine.SetMLP(&world, false);
  engine.PushMLP(&game, false);
  // Must follow the push of game, which starts a state object at opacity 0.
  game.opacity = 1.0f;
  engine.PushMLP(&hud, false);
  Take(log);
  Frame();
  EXPECT_EQ(Take(log),
            (std::vector<std::string>{"hud input", "hud update", "world removed", "game render", "hud render"}));
}

TEST_F(EngineTest, StackedMLPsWithTheUpdateFlagUpdateBottomFirst) {
  LoggingMLP a("a", log), b("b", log), c("c", log), top("top", log);
  a.flags = kMLPUpdateWhenStacked;
  c.flags = kMLPUpdateWhenStacked;
  engine.SetMLP(&a, false);
  engine.PushMLP(&b, false);
  engine.PushMLP(&c, false);
  engine.PushMLP(&top, false);
  Take(log);
  Frame();
  const std::vector<std::string> frame = Take(log);
  // Only the entries up to the current object's update matter here; the render entries after them
  // are left out. b has no update flag, so it is missing between a and c.
  EXPECT_EQ(std::vector<std::string>(frame.begin(), frame.begin() + 4),
            (std::vector<std::string>{"top input", "a update", "c update", "top update"}));
}

TEST_F(EngineTest, OpaqueMLPSetFromInputRemovesTheWholeStackAndThePassRepeats) {
  LoggingMLP kept("kept", log), game("game", log), loading("loading", log);
  kept.flags = kMLPKeepOnStack;
  engine.SetMLP(&kept, false);
  engine.PushMLP(&game, false);
  loading.opacity = 1.0f;
  // Changes the state in the middle of an update pass. The repeated pass calls the input of
  // loading, which changes nothing, so the frame ends after two passes.
  game.onInput = [&] { engine.SetMLP(&loading, false); };
  Take(log);
  Frame();
  // The pass that changed the state still updates the new one, then the
  // whole update pass runs again with a fresh interval.
  EXPECT_EQ(Take(log), (std::vector<std::string>{"game input", "game leave", "kept removed", "loading update",
                                                 "loading input", "loading update", "loading render"}));
  EXPECT_TRUE(engine.MLPStack().empty()) << "flags do not protect from a change made by the input step";
  EXPECT_EQ(input.updates.size(), 2u);
}

}  // namespace
