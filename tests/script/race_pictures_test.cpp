// The race's HUD and results screen read back from the OpenGL device over a
// grey screen, with the sample content's pictures: the laps and time panel,
// the standings in the colours of their gaps, the place shown large, and the
// winner's results. The pictures are kept in test-pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/engine.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/text/font.h"
#include "script/race_nodes.h"
#include "script/script_loading.h"
#include "script/trigger_target.h"
#include "tests/support/mission_bytes.h"
#include "tests/vehicles/car/test_car.h"
#include "tests/world/session/session_fixture.h"
#include "tools/script/mission_writer.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

class RacePictures : public GLSessionTest {
 protected:
  void SetUp() override {
    GLSessionTest::SetUp();
    game = Add(new qzGame);
    session->currentGame = game;
    game->scriptName = u"Pictures";
  }
  void TearDown() override {
    g_settings.trackRecords.clear();
    GLSessionTest::TearDown();
  }
  qzCar* Car(const char16_t* name, bool human) {
    qzCar* car = Add(qzCar::Create(carType_.get(), 0));
    car->SetPlacement(qzVector3(), qzQuaternion(), qzVector3());
    car->ram = human ? 0 : 1;
    car->playerName = name;
    car->checkpointTimer = 75.0f;
    return car;
  }
  // The race node a mission file makes: its trophy is built as it loads.
  qzFinish* LoadFinish(const std::string& description) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteMission(description, bytes, error)) << error;
    BuildScriptFactoryList();
    const std::vector<int32_t> roots =
        LoadMissionBytes(session->Scene(), u"Scripts\\Race.qzScript", bytes.data(), bytes.size());
    return roots.empty() ? nullptr : dynamic_cast<qzFinish*>(session->Scene()->FindEntity(roots[0]));
  }
  // The race node of `laps` laps and its trophy's text, started with the cars
  // as its racers, the first the local player's.
  qzFinish* StartRace(int laps, int bonusText, const std::vector<qzCar*>& cars) {
    game->LocalPlayer()->carId = cars.front()->GetId();
    qzFinish* finish = LoadFinish("roots f\nnode f qzFinish\n laps " + std::to_string(laps) + "\n bonusText " +
                                  std::to_string(bonusText) + "\n");
    if (!finish || !finish->BonusModel()) return nullptr;
    auto* cache = Add(new qzEntityCache);
    for (qzCar* car : cars) cache->cache.push_back(car->GetId());
    finish->racerSources = {cache->GetId()};
    uint8_t unused = 0;
    finish->HandleMessage(qzTriggerResetMessage.id, &unused, 1, 0);
    return finish;
  }
  std::vector<uint32_t> Shot(qzEntity& entity, const char* picture) {
    video->BeginScene();
    video->Clear(qzClearTarget | qzClearDepth | qzClearStencil, qzColour{0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, 0);
    // The world's viewport, as the frame's scene passes leave it.
    video->SetViewport(&session->World(), qzRect{0.0f, 0.0f, 800.0f, 600.0f}, 0.0f, 1.0f);
    qzRender render;
    render.pass = 31;
    render.passBit = 1u << 31;
    entity.HandleMessage(qzRenderMessage.id, &render, sizeof(render), 0);
    video->EndScene();
    video->Present();
    std::vector<uint32_t> shot;
    EXPECT_TRUE(video->ReadFrontBuffer(shot));
    if (shot.size() == 800u * 600u) SavePicture(picture, shot, 800, 600);
    return shot;
  }
  template <class Test>
  static int Counted(const std::vector<uint32_t>& shot, int left, int top, int right, int bottom, Test test) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += test(shot[static_cast<size_t>(y * 800 + x)]);
    return n;
  }
  static int R(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
  static int G(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
  static int B(uint32_t p) { return static_cast<int>(p & 0xFF); }

  qzGame* game = nullptr;

 private:
  std::unique_ptr<qzCarType> carType_ = cartest::MakeTestCarType();
};

TEST_F(RacePictures, TheHudShowsLapsTimePlaceAndStandingsThenTheWinnersResults) {
  qzCar* me = Car(u"Me", true);
  qzCar* ahead = Car(u"Ahead", false);
  qzCar* behind = Car(u"Behind", false);
  qzFinish* finish = StartRace(2, 60051, {me, ahead, behind});
  ASSERT_NE(finish, nullptr) << "the race node and its trophy";
  // Progress by hand: the car ahead passed a checkpoint more; histories
  // in which each has been where the other is.
  me->checkpointsPassed = 2;
  ahead->checkpointsPassed = 3;
  behind->checkpointsPassed = 1;
  float dt = 1.0f;
  finish->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
  finish->racers[0].history = {{1.0f, 1, 1e5f}, {4.0f, 2, 1e5f}};
  finish->racers[1].history = {{2.0f, 2, 1e5f}, {5.0f, 3, 1e5f}};
  std::vector<uint32_t> shot = Shot(*finish, "race_hud");
  ASSERT_EQ(shot.size(), 800u * 600u);
  EXPECT_EQ(finish->racers[0].position, 1);
  const auto dark = [](uint32_t p) { return R(p) < 100 && G(p) < 100 && B(p) < 100; };
  EXPECT_GT(Counted(shot, 5, 5, 200, 58, dark), 3000) << "the laps and time panel at the top left";
  const auto white = [](uint32_t p) { return R(p) > 220 && G(p) > 220 && B(p) > 220; };
  EXPECT_GT(Counted(shot, 5, 5, 210, 58, white), 50) << "its texts";
  const auto green = [](uint32_t p) { return G(p) > 200 && R(p) < 80 && B(p) < 80; };
  const auto red = [](uint32_t p) { return R(p) > 200 && G(p) < 80 && B(p) < 80; };
  EXPECT_GT(Counted(shot, 20, 85, 260, 95, red), 10) << "the racer ahead, first row";
  EXPECT_GT(Counted(shot, 20, 105, 260, 115, green), 10) << "the racer behind, third row";
  EXPECT_GT(Counted(shot, 560, 520, 800, 600, white), 50) << "the place, large, at the bottom right";

  // The local car wins: the results.
  me->checkpointsPassed = 9;
  for (int lap = 0; lap < 2; ++lap) {
    qzTriggerFinish report{me->GetId(), 0};
    finish->HandleMessage(qzTriggerFinishMessage.id, &report, sizeof report, 0);
  }
  ahead->health = 0.0f;
  behind->health = 0.0f;
  finish->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
  ASSERT_EQ(finish->result, 1);
  shot = Shot(*finish, "race_results");
  ASSERT_EQ(shot.size(), 800u * 600u);
  EXPECT_GT(Counted(shot, 250, 80, 550, 140, white), 100) << "the result line";
}

// A rush: the player alone through the gates. A racer alone has no place to
// rank, so the finished rush shows the winner's line, never "last place". The
// turning trophy, seen as the results see it (its camera 50 units off, 20
// degrees wide), stands between the result lines and covers none of them: the
// line and the word under it above, its own text 165 below the middle and the
// statistics under that.
TEST_F(RacePictures, AWonRushShowsTheWinnersLineAndTheTrophyBetweenTheLines) {
  qzCar* me = Car(u"Me", true);
  qzFinish* finish = StartRace(1, 72200, {me});
  ASSERT_NE(finish, nullptr) << "the race node and its trophy";
  me->checkpointsPassed = 5;
  qzTriggerFinish report{me->GetId(), 0};
  finish->HandleMessage(qzTriggerFinishMessage.id, &report, sizeof report, 0);
  float dt = 1.0f;
  finish->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
  ASSERT_EQ(finish->result, 1);

  qzFont* line = qzGameFont(9);   // the result line's
  qzFont* under = qzGameFont(6);  // the word under it
  ASSERT_TRUE(line && under);
  const std::vector<uint32_t> shot = Shot(*finish, "rush_results");
  ASSERT_EQ(shot.size(), 800u * 600u);
  // The result line, centred 200 above the middle: the winner's words, as
  // wide as they are in their font.
  const auto white = [](uint32_t p) { return R(p) > 230 && G(p) > 230 && B(p) > 230; };
  const int lineTop = 100, lineBottom = lineTop + static_cast<int>(line->Height());
  int left = 800, right = -1;
  for (int y = lineTop; y < lineBottom; ++y)
    for (int x = 0; x < 800; ++x)
      if (white(shot[static_cast<size_t>(y * 800 + x)])) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  const qzWideString won = EngineLanguageText(60010);
  EXPECT_NEAR(static_cast<float>(right - left + 1), line->Measure(won), 6.0f)
      << "the result line is the winner's \"" << qzWideToUtf8(won) << "\"";

  // The trophy's box turned a sixteenth at a time, 50 units in front of the
  // results' camera: its top stays below the word under the result line, its
  // foot above the trophy's text.
  const qzMesh& trophy = *finish->BonusModel();
  const qzVector3 centre = trophy.Bounds().centre, half = trophy.Bounds().halfExtents;
  qzCamera camera;
  camera.SetViewport(0, 0, 800, 600);
  camera.SetFov(0.34906587f);
  camera.SetAspect(1.3333334f);
  camera.Update();
  float top = 600.0f, bottom = 0.0f;
  for (int turn = 0; turn < 16; ++turn) {
    qzMatrix world;
    world.FromAxisAngleTranslation(qzVector3(0.0f, 1.0f, 0.0f), 0.3926991f * static_cast<float>(turn),
                                   qzVector3(0.0f, 0.0f, -50.0f));
    for (int corner = 0; corner < 8; ++corner) {
      const qzVector3 at(centre.x + ((corner & 1) ? half.x : -half.x), centre.y + ((corner & 2) ? half.y : -half.y),
                         centre.z + ((corner & 4) ? half.z : -half.z));
      const float y = camera.ProjectToScreen(at.Transform(world)).y;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  const float underBottom = 300.0f + 1.6f * line->Height() - 200.0f + under->Height();
  EXPECT_GT(top, underBottom) << "the trophy covers the result line or the word under it";
  EXPECT_LT(bottom, 465.0f) << "the trophy covers its text or the statistics";
  EXPECT_GT(bottom - top, 150.0f) << "the trophy is too small to read";
}

}  // namespace
