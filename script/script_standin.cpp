// Temporary stand-in for the mission scripts (see script_standin.h).
#include "script/script_standin.h"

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
