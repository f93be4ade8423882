// Making the local player of a mission: a player with its bodies and a human
// driver in the game scene, bound to the game camera, which snaps to it, and
// made the game object's player for as long as it lives.
#include "vehicles/drivers/local_player.h"

#include <algorithm>

#include "tests/vehicles/drivers/human_driver_fixture.h"
#include "world/session/game.h"

using namespace humantest;

namespace {

class LocalPlayerTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    game = new qzGame;  // makes the game camera
    Scene().AddEntity(game);
    session->currentGame = game;
    ASSERT_NE(session->camera, nullptr);
    car = new InputCar(type.get(), 0, &flat.Physics());
    Scene().AddEntity(car);
    car->SetPlacement(kCarAt, qzQuaternion(), qzVector3());
    character = new qzCharacter(u"Player\\Nobody");
    Scene().AddEntity(character);
  }
  void TearDown() override {
    std::vector<int32_t> ids;
    for (const auto& entry : Scene().Entities()) ids.push_back(entry.first);
    for (int32_t id : ids) Scene().DeleteEntityById(id);
    EffectsTest::TearDown();
  }

  const qzVector3 kCarAt{500.0f, 0.0f, -300.0f};
  std::unique_ptr<qzCarType> type = cartest::MakeTestCarType();
  cartest::FlatWorld flat;
  qzGame* game = nullptr;
  InputCar* car = nullptr;
  qzCharacter* character = nullptr;
};

TEST_F(LocalPlayerTest, ThePlayerItsDriverAndTheGameCameraAreBoundAndTheCameraSnaps) {
  const struct {
    const char* what;
    bool withCar, withCharacter;
    int32_t modeBefore, modeAfter;
  } rows[] = {
      {"in its car", true, true, 2, 0},
      {"on foot", false, true, 3, 0},
      {"the frozen camera stays frozen", true, false, 16, 16},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    qzEntityCamera* camera = session->camera;
    camera->mode = r.modeBefore;
    camera->SetPosition(qzVector3());
    const int32_t carId = r.withCar ? car->GetId() : 0;
    const int32_t characterId = r.withCharacter ? character->GetId() : 0;
    qzHumanDriver* driver = CreateLocalPlayer(carId, characterId);
    ASSERT_NE(driver, nullptr);
    qzPlayer* player = driver->player;
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Scene().FindEntity(player->GetId()), player);
    EXPECT_EQ(Scene().FindEntity(driver->GetId()), driver);
    EXPECT_EQ(player->carId, carId);
    EXPECT_EQ(player->characterId, characterId);
    EXPECT_EQ(player->inCar, r.withCar ? 1 : 0);
    EXPECT_EQ(player->driverId, driver->GetId());
    EXPECT_EQ(driver->camera, camera);
    EXPECT_EQ(camera->targetId, player->GetId());
    EXPECT_EQ(camera->mode, r.modeAfter);
    EXPECT_EQ(game->LocalPlayer(), player);
    if (r.withCar) {
      EXPECT_EQ(car->GetPlayer(), player);
      EXPECT_NE(std::find(car->listeners.begin(), car->listeners.end(), player->GetId()), car->listeners.end())
          << "the player hears of its car's death";
    }
    if (r.withCharacter) {
      EXPECT_EQ(character->Driver(), driver);
      EXPECT_EQ(character->Camera(), camera);
    }
    if (r.withCar && r.modeAfter != 16) {
      // The car answers with its own records: the camera stands on it at once.
      qzVector3 at;
      car->GetPosition(at);
      EXPECT_LT((camera->Position() - at).Length(), 1.0f);
    }
    Scene().DeleteEntity(driver);
    player->SetCar(0);
    player->SetCharacter(0);
    Scene().DeleteEntity(player);
  }
}

TEST_F(LocalPlayerTest, TheGameKeepsItsOwnPlayerWhenTheMissionsPlayerIsGone) {
  qzPlayer* own = game->LocalPlayer();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetScene(), nullptr) << "the game's own player lives outside the scene";
  qzHumanDriver* driver = CreateLocalPlayer(car->GetId(), 0);
  ASSERT_NE(driver, nullptr);
  qzPlayer* player = driver->player;
  EXPECT_EQ(game->LocalPlayer(), player);

  // Deleting the player deletes its car: the game falls back to its own.
  Scene().DeleteEntity(player);
  car = nullptr;
  EXPECT_EQ(game->LocalPlayer(), own);

  // A reload in place forgets the mission's player.
  driver = CreateLocalPlayer(0, character->GetId());
  EXPECT_EQ(game->LocalPlayer(), driver->player);
  qzGameReset reload{1};
  game->HandleMessage(qzGameResetMessage.id, &reload, static_cast<int32_t>(sizeof reload), 0);
  EXPECT_NE(game->LocalPlayer(), driver->player);
  EXPECT_EQ(game->LocalPlayer()->GetScene(), nullptr);
}

}  // namespace
