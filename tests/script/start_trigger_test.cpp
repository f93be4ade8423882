// The start trigger: what it fires, the start screens it holds the game on,
// the play-once byte it hands the game, and the darkening behind the screens.
#include "script/start_trigger.h"

#include "render/video/sprite_batcher.h"
#include "script/message_nodes.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/script/script_fixture.h"
#include "world/session/game.h"

namespace {

using StartTrigger = ScriptTest;

TEST_F(StartTrigger, PauseOnStartListsTheScreenImagesAfterFiringEveryTarget) {
  auto* start = new qzStartTrigger;
  scene.AddEntity(start);
  auto* first = new qzScreenImage;
  scene.AddEntity(first);
  Probe* action = AddProbe();
  auto* second = new qzScreenImage;
  scene.AddEntity(second);
  start->targets = {first->GetId(), action->GetId(), second->GetId()};
  start->pauseOnStart = 1;
  g_gameSession->waitingEntities = {5};
  Send1(start, qzTriggerDisableMessage);  // the start trigger ignores its flag
  Trigger(start, 42);
  // A fired image starts its fade-in.
  EXPECT_EQ(first->Elapsed(), 0.0f);
  EXPECT_EQ(second->Elapsed(), 0.0f);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{action->GetId(), 42}}));
  EXPECT_TRUE(g_gameSession->waitingForKey);
  EXPECT_EQ(g_gameSession->waitingEntities, (std::vector<int32_t>{5, first->GetId(), second->GetId()}));
}

TEST_F(StartTrigger, WithoutPauseTheGameIsNotHeldAndThePlayOnceByteReachesTheGame) {
  auto* game = new qzGame;
  scene.AddEntity(game);
  session->currentGame = game;
  auto* start = new qzStartTrigger;
  scene.AddEntity(start);
  auto* image = new qzScreenImage;
  scene.AddEntity(image);
  start->targets = {image->GetId()};
  start->playOnce = 0;
  game->startFlag = 1;
  Trigger(start, 0);
  EXPECT_EQ(game->startFlag, 0);
  EXPECT_FALSE(g_gameSession->waitingForKey);
  EXPECT_TRUE(g_gameSession->waitingEntities.empty());
}

// The render pass that draws the darkening, on the recording device: one
// quad in pass 29 while the fade is up, nothing otherwise.
class StartDimming : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    session = std::make_unique<qzGameSession>();
  }
  void TearDown() override {
    session.reset();
    GuiTest::TearDown();
  }
  std::unique_ptr<qzGameSession> session;
  int DrawsIn(qzStartTrigger& start, int32_t pass, float fade) {
    g_gameSession->waitFade = fade;
    qzRender render;
    render.pass = pass;
    render.passBit = 1u << pass;
    const int before = Count("DrawIndexedPrimitive");
    start.HandleMessage(qzRenderMessage.id, &render, sizeof(render), 0);
    return Count("DrawIndexedPrimitive") - before;
  }
};

TEST_F(StartDimming, OneQuadInTheHudPassWhileTheFadeIsUp) {
  qzStartTrigger start;
  EXPECT_EQ(DrawsIn(start, 29, 0.5f), 1);
  EXPECT_EQ(DrawsIn(start, 29, 0.0f), 0);
  EXPECT_EQ(DrawsIn(start, 28, 1.0f), 0);
  EXPECT_EQ(DrawsIn(start, 30, 1.0f), 0);
}

// Read back on the OpenGL device: over white the full fade halves the
// picture, half the fade takes a quarter off. The game draws its head-up
// pass in screen pixels, and picks 1024 x 768 under a virtual X server: the
// whole of that screen darkens, not an 800 x 600 corner of it.
class StartDimmingPixels : public GLGuiTest {
 protected:
  int32_t Width() const override { return 1024; }
  int32_t Height() const override { return 768; }
  void SetUp() override {
    GLGuiTest::SetUp();
    session = std::make_unique<qzGameSession>();
  }
  void TearDown() override {
    session.reset();
    GLGuiTest::TearDown();
  }
  std::unique_ptr<qzGameSession> session;
  uint32_t Shot(float fade, const char* picture) {
    g_gameSession->waitFade = fade;
    video->BeginScene();
    video->Clear(qzClearTarget, qzColour{1, 1, 1, 1}, 1.0f, 0);
    qzStartTrigger start;
    qzRender render;
    render.pass = 29;
    start.HandleMessage(qzRenderMessage.id, &render, sizeof(render), 0);
    video->EndScene();
    video->Present();
    std::vector<uint32_t> shot;
    EXPECT_TRUE(video->ReadFrontBuffer(shot));
    if (shot.size() != static_cast<size_t>(Width() * Height())) return 0;
    SavePicture(picture, shot, Width(), Height());
    EXPECT_EQ(shot.front(), shot.back()) << "the whole screen alike";
    return shot[static_cast<size_t>(Height() / 2 * Width() + Width() / 2)];
  }
};

TEST_F(StartDimmingPixels, TheScreenDarkensByHalfTheFade) {
  const uint32_t full = Shot(1.0f, "start_dimming_full");
  EXPECT_NEAR(static_cast<int>(full & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>((full >> 16) & 0xFF), 128, 2);
  const uint32_t half = Shot(0.5f, "start_dimming_half");
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 191, 2);
}

}  // namespace
