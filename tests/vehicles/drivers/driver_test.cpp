/*
 * Checks how a driver ties a player to its car, character and camera, and what it does without a
 * player. The ties are mostly entity IDs, so the tests put the bodies into a scene before binding
 * them. Attach and SetPlayer make the ties, SetCar and SetCharacter change them and take the
 * player's listener entry along, and Place reaches the car through them. The last test builds the
 * front end first, because AddToScene joins the game session's scene and not the fixture's.
 */
#include <gtest/gtest.h>

#include "frontend/front_end.h"
#include "tests/vehicles/drivers/player_fixture.h"
#include "world/session/game_session.h"

using namespace playertest;

namespace {

using DriverTest = PlayerTest;

}  // namespace

TEST_F(DriverTest, AttachBindsPlayerBodiesAndCamera) {
  auto* driver = new qzDriver;
  scene.AddEntity(driver);
  auto& camera = *new qzEntityCamera;
  scene.AddEntity(&camera);
  // The mode and the flag start at values other than the expected ones, so Attach itself has to
  // change them.
  camera.mode = 2;
  player->inCar = 0;
  driver->Attach(player, &camera);
  EXPECT_EQ(driver->player, player);
  EXPECT_EQ(driver->camera, &camera);
  EXPECT_EQ(player->inCar, 1) << "it has a car";
  EXPECT_EQ(player->driverId, driver->GetId());
  EXPECT_EQ(camera.targetId, player->GetId()) << "the camera follows the player, and through it the body";
  EXPECT_EQ(camera.mode, 0);
  EXPECT_EQ(car->GetPlayer(), player);
  EXPECT_EQ(character->Player(), player) << "the character knows its links by entity ID";
  EXPECT_EQ(character->Driver(), driver);
  EXPECT_EQ(character->Camera(), &camera);
  EXPECT_EQ(driver->GetCar(), car);
  EXPECT_EQ(driver->GetCharacter(), character);
}

TEST_F(DriverTest, SetPlayerBindsWithoutTheCamera) {
  auto* driver = new qzDriver;
  scene.AddEntity(driver);
  player->SetCar(0);
  driver->SetPlayer(player);
  EXPECT_EQ(player->inCar, 0) << "no car: on foot";
  EXPECT_EQ(player->driverId, driver->GetId());
  EXPECT_EQ(character->Player(), player);
  EXPECT_EQ(character->Driver(), nullptr);
  EXPECT_EQ(driver->GetCar(), nullptr);
}

TEST_F(DriverTest, ChangingCarsClearsTheOldCarsControlsAndMovesTheListener) {
  qzDriver driver;
  driver.SetPlayer(player);
  CountedCar* second = NewCar();
  scene.AddEntity(second);
  // Both throttles are open, which shows that SetCar clears only the car being left. Setting no
  // car later leaves the second one and clears it in turn, with 0 as the ID for none.
  car->throttle = second->throttle = 1.0f;
  driver.SetCar(second);
  EXPECT_EQ(car->throttle, 0.0f) << "the old car's controls are cleared";
  EXPECT_EQ(second->throttle, 1.0f);
  EXPECT_EQ(player->carId, second->GetId());
  EXPECT_TRUE(car->listeners.empty());
  EXPECT_EQ(second->listeners, std::vector<int32_t>{player->GetId()});
  driver.SetCar(nullptr);
  EXPECT_EQ(second->throttle, 0.0f);
  EXPECT_EQ(player->carId, 0);
  driver.SetCharacter(nullptr);
  EXPECT_EQ(player->characterId, 0);
  EXPECT_TRUE(character->listeners.empty());
}

TEST_F(DriverTest, PlacePutsThePlayersCarAtRest) {
  qzDriver driver;
  driver.SetPlayer(player);
  // The car moves first, so that the zero velocity at the end is the work of Place.
  car->Body()->SetLinearVel(qzVector3(5, 5, 5));
  driver.Place(qzVector3(10, 2, -30), qzQuaternion(0, 1, 0, 0));
  qzVector3 position, velocity;
  qzQuaternion rotation;
  car->GetPosition(position);
  car->GetOrientation(rotation);
  car->GetVelocity(velocity);
  EXPECT_EQ(position, qzVector3(10, 2, -30)) << "a type without chassis models has no height to add";
  EXPECT_EQ(rotation, qzQuaternion(0, 1, 0, 0));
  EXPECT_EQ(velocity, qzVector3());
}

TEST_F(DriverTest, ADriverWithoutAPlayerDoesNothing) {
  qzDriver driver;
  EXPECT_EQ(driver.GetCar(), nullptr);
  EXPECT_EQ(driver.GetCharacter(), nullptr);
  // With no player there is no car to reach: the car stays at the origin, and the throttle set
  // below survives Attach with two null pointers.
  driver.Place(qzVector3(1, 2, 3), qzQuaternion());
  driver.SetCar(car);
  driver.SetCharacter(character);
  car->throttle = 1.0f;
  driver.Attach(nullptr, nullptr);
  qzVector3 position;
  car->GetPosition(position);
  EXPECT_EQ(position, qzVector3());
  EXPECT_EQ(car->throttle, 1.0f);
  EXPECT_EQ(driver.inputEnabled, 1);
  driver.DisableInput();
  EXPECT_EQ(driver.inputEnabled, 0);
  driver.EnableInput();
  EXPECT_EQ(driver.inputEnabled, 1);
}

TEST_F(DriverTest, AddToSceneJoinsTheGameSceneAndBindsItsPlayer) {
  BuildFrontEnd();
  qzScene& game = *g_gameSession->Scene();
  if (game.NextId() < 1000) game.SetNextId(1000);  // clear of the IDs given below
  // The player and its car live in the game scene here.
  auto* gameCar = new CountedCar(carType.get(), 0, &g_gameSession->World().Physics());
  auto* gamePlayer = new qzPlayer;
  game.AddEntity(gameCar);
  game.AddEntity(gamePlayer);
  gamePlayer->SetCar(gameCar->GetId());
  // Cleared here, and the player is assigned to the driver directly, so the ties checked below can
  // only come from AddToScene.
  gamePlayer->inCar = 0;

  auto* remote = new qzDriver;
  remote->player = gamePlayer;
  remote->AddToScene(0x7001);
  EXPECT_EQ(game.FindEntity(0x7001), remote);
  EXPECT_EQ(gamePlayer->driverId, 0x7001);
  EXPECT_EQ(gamePlayer->inCar, 1);
  EXPECT_EQ(gameCar->GetPlayer(), gamePlayer);

  auto* other = new qzDriver;
  // ID 0 asks the scene to pick one, and a driver without a player may join too.
  other->AddToScene(0);
  EXPECT_NE(other->GetId(), 0) << "a new ID";
  EXPECT_EQ(game.FindEntity(other->GetId()), other);

  uint8_t payload = 0;
  // The counter is global, so only its growth counts. The reset removes the driver together with
  // its player's car.
  const int32_t deletedBefore = g_deletedCars;
  game.Broadcast(qzGameResetMessage.id, &payload, 1, 0);
  EXPECT_EQ(game.FindEntity(0x7001), nullptr);
  EXPECT_EQ(g_deletedCars, deletedBefore + 1);
}
