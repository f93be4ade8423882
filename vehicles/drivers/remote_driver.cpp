/*
 * The caller gets a plain pointer either way; without a scene, loose owns the player and frees it.
 */
#include "vehicles/drivers/remote_driver.h"

#include "world/session/game_session.h"

qzPlayer* NewDriverPlayer(std::unique_ptr<qzPlayer>& loose) {
  auto* player = new qzPlayer;
  if (g_gameSession && g_gameSession->Scene()) g_gameSession->Scene()->AddEntity(player);
  else loose.reset(player);
  return player;
}

qzRemoteDriver::qzRemoteDriver() { player = NewDriverPlayer(loosePlayer_); }
