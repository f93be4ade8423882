// The session's input step and update through real engine frames: pause,
// wait-for-key, Escape to the menu, the smoothing window, the time scale,
// the network polls and the effect countdown.
#include "effects/explosions/explosion.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "multiplayer/net/net_messages.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/camera/entity_camera.h"

namespace {

// Drives the session through whole engine frames with simulated key presses and fake sockets, then
// checks what came of them. The fixture adds one noting entity and makes the session the current
// MLP, so each Frame call reaches the session's input step, its fixed simulation steps and its
// drawing. Most tests compare the entity's recorded input, update and pass calls before and after
// a frame; the others read the session's public state, the engine's or a global. A key has to be
// pressed before the Frame call that is to see it.
constexpr int32_t kPause = 197;

class SessionInputTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    BuildFrontEnd();  // the main menu; the session exists already
    noting = Add(new NotingEntity(&log, "n"));
    engine.SetMLP(session.get(), false);
  }
  // Frames of 0.04 s: the fixed step runs 3 steps, then 3, then 3 ...
  void Frames(int count, double seconds = 0.04) {
    // A step is 1/75 s, so 0.04 s holds exactly three and nothing is left over for the next frame.
    for (int i = 0; i < count; ++i) Frame(seconds);
  }
  std::vector<std::string> log;
  NotingEntity* noting = nullptr;
};

TEST_F(SessionInputTest, PauseHoldsTheSimulationButNotTheInputStepAndTheVeilFadesIn) {
  // Even frames, so the smoothed frame time is the frame time.
  Frames(2, 0.25);
  const size_t updates = noting->updates.size();
  // Half a second at 75 steps a second is 37.5 steps; 36 leaves room for how the remainder falls.
  EXPECT_GE(updates, 36u) << "running: the fixed step updates";

  // The key is seen in the frame's first step; that frame still runs its steps.
  input.Press({kPause});
  Frame(0.25);
  EXPECT_TRUE(session->paused);
  EXPECT_EQ(session->pauseFade, 0.0f);
  // Both counts are taken after the frame that saw the key, because that frame still simulates and
  // would spoil the comparison.
  const size_t inputs = noting->inputs.size();
  const size_t pausedUpdates = noting->updates.size();
  Frames(2, 0.25);
  EXPECT_EQ(noting->updates.size(), pausedUpdates) << "nothing is simulated while paused";
  EXPECT_EQ(noting->inputs.size(), inputs + 2) << "but qzUserInput comes once a frame";
  EXPECT_NEAR(session->pauseFade, 0.5f, 1e-5f) << "the veil follows at one unit per second";
  Frames(3, 0.25);
  // 0.5 plus three quarters would be 1.25, so an exact 1 shows the clamp.
  EXPECT_EQ(session->pauseFade, 1.0f);

  // While paused, Escape does nothing.
  input.Press({kKeyEscape});
  Frame(0.25);
  EXPECT_EQ(engine.CurrentMLP(), session.get());

  input.Press({kPause});
  Frame(0.25);
  EXPECT_FALSE(session->paused);
  Frames(2, 0.25);
  EXPECT_GT(noting->updates.size(), pausedUpdates);
  // The veil falls at the same rate: still 1 after the frame that saw the key, then two quarters
  // less.
  EXPECT_NEAR(session->pauseFade, 0.5f, 1e-5f);
}

TEST_F(SessionInputTest, AClientCannotPause) {
  // A client connected to a host that has sent it a login.
  qzNetClientNode clientScene;
  HeardEntity clientListener;
  clientScene.SetDefaultListener(&clientListener);
  session->client = std::make_unique<qzNetClient>();
  clientScene.SetConnection(session->client.get());
  session->clientScene = &clientScene;
  ASSERT_TRUE(session->client->Connect(u"127.0.0.1", 24958));
  fake.Feed(session->client->Socket(), NetFrame(1, qzLoginMessage.id, 17));

  input.Press({kPause});
  Frame(0.04);
  EXPECT_FALSE(session->paused) << "a client cannot hold the host's simulation";
  EXPECT_EQ(clientListener.heard, std::vector<int32_t>{qzLoginMessage.id})
      << "the client is polled, enabled, in the frame: what arrived is delivered";

  // A host accepts a waiting connection in the next frame.
  qzNetHostNode hostScene;
  HeardEntity hostListener;
  hostScene.SetDefaultListener(&hostListener);
  session->host = std::make_unique<qzNetHost>();
  hostScene.SetConnection(session->host.get());
  session->hostScene = &hostScene;
  ASSERT_TRUE(session->host->Start(u"", 24958, false));
  fake.QueueConnection(session->host->ListeningSocket(), 0x0A01A8C0u);
  // Queueing alone makes no slot; the host has to be polled, which the next frame does.
  EXPECT_TRUE(session->host->Slots().empty());
  Frame(0.04);
  EXPECT_EQ(session->host->Slots().size(), 1u);
  EXPECT_EQ(hostListener.heard, std::vector<int32_t>{qzConnectMessageMessage.id});
  EXPECT_EQ(fake.badHandleCalls, 0);
}

TEST_F(SessionInputTest, EscapeOpensTheMenuOverTheSessionWhichStaysUpdated) {
  // Nine stages that each finish in one call need a tenth call to mark the session loaded. The
  // limit stops the loop if loading never ends, and the assertion then reports it.
  for (int i = 0; i < 10 && !session->IsLoaded(); ++i) session->LoadStep();
  ASSERT_TRUE(session->IsLoaded());
  input.Press({kKeyEscape});
  Frame(0.04);
  EXPECT_EQ(engine.CurrentMLP(), GetMainMenu());
  EXPECT_EQ(engine.MLPStack().back(), session.get());
  EXPECT_EQ(GetMainMenu()->opacity, 1.0f) << "no fade-in";
  EXPECT_EQ(session->flags & (kMLPUpdateWhenStacked | kMLPKeepOnStack), kMLPUpdateWhenStacked | kMLPKeepOnStack);
  const size_t updates = noting->updates.size();
  Frames(2);
  EXPECT_GT(noting->updates.size(), updates) << "the continue entry keeps the game running underneath";
  EXPECT_EQ(engine.MLPStack().back(), session.get()) << "and on the stack under the opaque menu";
}

TEST_F(SessionInputTest, WaitingForAKeyUpdatesOnlyTheListedEntitiesUntilAnyKey) {
  auto* listed = Add(new NotingEntity(&log, "listed"));
  auto* gone = Add(new NotingEntity(&log, "gone"));
  const int32_t goneId = gone->GetId();
  session->Scene()->DeleteEntity(gone);
  session->waitingForKey = true;
  // Covers the ways an entry can fail to name an entity (zero, an unknown ID, a deleted one) and a
  // duplicate, which must count twice.
  session->waitingEntities = {0, listed->GetId(), 424242, goneId, listed->GetId()};
  log.clear();
  Frame(0.05);
  EXPECT_EQ(log, (std::vector<std::string>{"n input", "listed input", "listed update", "listed update"}))
      << "each listed entity that exists, as often as it is listed; nothing else is simulated";
  ASSERT_FALSE(listed->updates.empty());
  // The update gets the whole 0.05 s in one call, not steps of 1/75 s.
  EXPECT_NEAR(listed->updates.back(), 0.05f, 1e-5f) << "with the frame time";
  EXPECT_GT(session->waitFade, 0.0f);

  // A mouse button other than the left one is not a key; 0 to 255 all are.
  input.Press({256});
  Frame(0.05);
  EXPECT_TRUE(session->waitingForKey);
  for (int32_t code : {0, 57, 254, 255}) {
    // The key that ends the wait also empties the list, so both are set up again for each code.
    session->waitingForKey = true;
    session->waitingEntities = {listed->GetId()};
    input.Press({code});
    Frame(0.05);
    EXPECT_FALSE(session->waitingForKey) << code;
    EXPECT_TRUE(session->waitingEntities.empty()) << code;
  }
}

TEST_F(SessionInputTest, TheSmoothingWindowGrowsEachUpdateToTenAndLeavingShrinksIt) {
  engine.SetSmoothingCount(1);
  std::vector<int32_t> counts;
  for (int i = 0; i < 11; ++i) {
    Frame(0.04);
    counts.push_back(engine.SmoothingCount());
  }
  // One is added per frame: 1 becomes 2 after the first, 10 after the ninth, and the last two
  // frames show the cap.
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}));
  session->Leave();
  EXPECT_EQ(engine.SmoothingCount(), 1);
}

TEST_F(SessionInputTest, TheTimeScaleSlowsTheSimulationAndTheEffectCountdown) {
  session->timeScale = 0.5f;
  qzEffectCountdown = 1.0f;
  noting->updates.clear();
  Frame(0.04);
  // 0.04 s at half scale is 0.02 s, or 1.5 steps. The first frame runs two and the second one, so
  // the total over both is the exact three.
  EXPECT_EQ(noting->updates.size(), 2u) << "0.02 s of simulation: two steps";
  ASSERT_EQ(noting->inputs.size(), 2u);
  EXPECT_EQ(noting->inputs[0], 0.0f) << "before the first physics step its length is 0";
  EXPECT_EQ(noting->inputs[1], 1.0f / 75.0f) << "then the length of the last step";
  // The countdown loses the scaled frame time, 0.02, not the two steps' 0.0267.
  EXPECT_NEAR(qzEffectCountdown, 0.98f, 1e-5f);
  Frame(0.04);
  EXPECT_EQ(noting->updates.size(), 3u) << "then one";
}

TEST_F(SessionInputTest, UpdateAndRenderWithoutCameraOrSkyAreSkippedSafely) {
  ASSERT_EQ(session->camera, nullptr);
  ASSERT_EQ(session->World().SkySet(), nullptr);
  session->environmentMapRequest = true;
  session->SetMotionBlur(0.5f);
  Frames(3);
  EXPECT_FALSE(session->environmentMapRequest) << "the request is taken, though there is nothing to draw from";
  EXPECT_TRUE(noting->passes.empty()) << "no camera: no passes";
  EXPECT_FALSE(noting->updates.empty()) << "the simulation runs on";

  // A camera without a sky draws the passes.
  auto* camera = Add(new qzEntityCamera);
  session->camera = camera;
  session->World().camera = camera;
  Frames(1);
  EXPECT_FALSE(noting->passes.empty());
  session->camera = nullptr;
  session->World().camera = nullptr;
}

TEST_F(SessionInputTest, TheGameCameraUpdatesOncePerFrame) {
  auto* camera = Add(new qzEntityCamera);
  session->camera = camera;
  session->World().camera = camera;
  Frames(3);
  // Update and the frame's DrawSkyAndWorld each bring the camera's matrices up to date.
  EXPECT_EQ(camera->updates, 6);
  session->camera = nullptr;
  session->World().camera = nullptr;
}

}  // namespace
