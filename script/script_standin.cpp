// Temporary stand-in for the mission scripts (see script_standin.h).
#include "script/script_standin.h"

#include "characters/ambient_ped.h"
#include "characters/pedestrian_type.h"
#include "engine/core/format.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "render/models/camera.h"
#include "world/city/path_graph.h"
#include "world/session/game_session.h"

std::vector<qzFinish*> qzFinishList;
std::vector<qzRushCreatePlayer*> qzRushCreatePlayerList;
std::vector<qzRushStart*> qzRushStartList;
std::vector<std::string> qzRushNodeLog;

void qzFinish::ResetRace() { qzRushNodeLog.push_back("ResetRace"); }
void qzRushCreatePlayer::TriggerSelf() { qzRushNodeLog.push_back("TriggerSelf"); }
void qzRushStart::StartNow() { qzRushNodeLog.push_back("StartNow"); }

void qzSpawnPedestrians::Run(int32_t count) {
  qzGameSession* session = g_gameSession;
  if (!session || g_pathGraph.nodes.empty()) return;
  std::vector<const qzPedestrianType*> ordinary;
  for (const auto& type : qzPedestrianTypes)
    if (type->kindFlags & qzPedOrdinary) ordinary.push_back(type.get());
  if (ordinary.empty()) return;
  const qzCamera* camera = session->World().camera;
  qzSpawnRegion region;
  region.centre = camera ? camera->Position() : qzVector3();
  region.maxDistanceSq = 600.0f * 600.0f;
  if (camera) {
    // At a mission's start the game camera has drawn no frame: its view is
    // worked out here from where it stands and looks.
    qzCamera view(*camera);
    if (!(view.Aspect() > 0.0f)) view.SetViewport(0, 0, 800, 600);
    view.qzCamera::Update();
    region.frustum = view.Frustum();
  }
  int32_t made = 0;
  for (int32_t i = 0; i < count; ++i) {
    region.useFrustum = camera && i % 2 == 0;
    const int32_t index = g_pathGraph.PickSpawnNode(region, false);
    if (index < 0) continue;
    ++made;
    auto* walker = new qzAmbientPed(ordinary[static_cast<size_t>(i) % ordinary.size()]);
    walker->Spawn(&g_pathGraph.nodes[static_cast<size_t>(index)], RandomRange(5.0f, 10.0f));
  }
  LogVerbose(g_logHub, "qzSpawnPedestrians: %d walkers within 600 of (%.0f, %.0f, %.0f)", made, region.centre.x,
             region.centre.y, region.centre.z);
}
