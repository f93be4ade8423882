// The race's HUD and results screen read back from the OpenGL device over a
// grey screen, with the sample content's pictures: the laps and time panel,
// the standings in the colours of their gaps, the place shown large, and the
// winner's results. The pictures are kept in test-pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/files/read_stream.h"
#include "script/race_nodes.h"
#include "script/script_loading.h"
#include "script/serialize.h"
#include "script/trigger_target.h"
#include "tests/vehicles/car/test_car.h"
#include "tests/world/session/session_fixture.h"
#include "tools/script/mission_writer.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"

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
    qzMemoryReadStream stream(u"Scripts\\Race.qzScript", bytes.data(), static_cast<int32_t>(bytes.size()));
    qzSerializeLoad reader;
    reader.scene = session->Scene();
    RegisterScriptFactories(reader);
    std::vector<int32_t> roots;
    reader.LoadStream(stream, roots, true);
    return roots.empty() ? nullptr : dynamic_cast<qzFinish*>(session->Scene()->FindEntity(roots[0]));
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
  game->LocalPlayer()->carId = me->GetId();
  qzFinish* finish = LoadFinish("roots f\nnode f qzFinish\n laps 2\n bonusText 60051\n");
  ASSERT_NE(finish, nullptr);
  ASSERT_NE(finish->BonusModel(), nullptr);
  auto* cache = Add(new qzEntityCache);
  cache->cache = {me->GetId(), ahead->GetId(), behind->GetId()};
  finish->racerSources = {cache->GetId()};
  uint8_t unused = 0;
  finish->HandleMessage(qzTriggerResetMessage.id, &unused, 1, 0);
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

}  // namespace
