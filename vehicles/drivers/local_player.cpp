/*
 * Builds the local player and its driver inside the current game scene, then ties them to camera
 * and game.
 */
#include "vehicles/drivers/local_player.h"

#include "vehicles/camera/entity_camera.h"
#include "vehicles/drivers/human_driver.h"
#include "vehicles/drivers/player.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

qzHumanDriver* CreateLocalPlayer(int32_t carId, int32_t characterId) {
  qzGameSession* session = g_gameSession;
  qzScene* scene = session ? session->Scene() : nullptr;
  if (!scene) return nullptr;
  auto* player = new qzPlayer;
  // Must precede SetCar and SetCharacter, which send their listener messages through the player's
  // scene.
  scene->AddEntity(player);
  player->SetCar(carId);
  player->SetCharacter(characterId);
  auto* driver = new qzHumanDriver;
  scene->AddEntity(driver);
  driver->Attach(player, session->camera);
  if (session->currentGame) session->currentGame->SetLocalPlayer(player);
  if (session->camera) session->camera->SnapToTarget();
  return driver;
}
