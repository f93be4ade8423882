// Temporary stand-in for the mission scripts (see script_standin.h).
#include "script/script_standin.h"

#include "characters/character.h"
#include "engine/core/format.h"
#include "world/environment/sky_set.h"
#include "world/session/game_session.h"

std::vector<qzFinish*> qzFinishList;
std::vector<qzRushCreatePlayer*> qzRushCreatePlayerList;
std::vector<qzRushStart*> qzRushStartList;
std::vector<std::string> qzRushNodeLog;

void qzFinish::ResetRace() { qzRushNodeLog.push_back("ResetRace"); }
void qzRushCreatePlayer::TriggerSelf() { qzRushNodeLog.push_back("TriggerSelf"); }
void qzRushStart::StartNow() { qzRushNodeLog.push_back("StartNow"); }

void qzLoadSky::Run(const qzWideString& folder) {
  qzGameSession* session = g_gameSession;
  if (!session) return;
  // The old set goes before the new one loads its sky model.
  session->World().SetSkySet(nullptr);
  session->World().SetSkySet(new qzSkySet(folder));
  session->environmentMapRequest = true;
}

void qzCreateCharacter::Run(const qzWideString& name, const qzVector3& position, const qzQuaternion& rotation) {
  qzGameSession* session = g_gameSession;
  if (!session) return;
  qzWideString folder;
  qzFormat(folder, "Player\\%s", name);
  auto* character = new qzCharacter(folder);
  character->health = character->maxHealth = 150.0f;
  character->weaponTypes[0] = character->weaponTypes[1] = 0;
  session->Scene()->AddEntity(character);
  character->Place(position, rotation, true);
}

void qzCreateCharacter::RunSample() {
  // Turned half round: it faces +z, back down the street to the start view.
  Run(kSampleName, qzVector3(-8.0f, -25.0f, -150.0f), qzQuaternion(0.0f, 1.0f, 0.0f, 0.0f));
}
