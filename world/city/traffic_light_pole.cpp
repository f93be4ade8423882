// Traffic-light poles: the group, phase and road node a pole's name gives,
// and the light's pools laid where rays from its lamps meet the ground.
#include <algorithm>

#include "engine/log/log_hub.h"
#include "world/city/path_graph.h"
#include "world/city/world_light.h"
#include "world/environment/traffic_light.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr int kPrefixLength = 11;  // "TRAFFICLITE"
constexpr float kTrafficRayLength = 100.0f;

// name[at, at + length) read as a decimal number; false when the field runs
// past the end of the name.
bool ReadNumber(const qzWideString& name, int at, int length, int32_t& value) {
  if (at + length > static_cast<int>(name.size())) return false;
  value = qzWideToInt(qzWideSubstr(name, at, length));
  return true;
}

}  // namespace

void MakeTrafficLightPole(qzDynamicObject* object) {
  const qzWideString& name = object->roadName;
  const int length = static_cast<int>(name.size());
  const int state = qzWideFind(name, u"STATE");
  const int box = qzWideFind(name, u"BOX");
  if (state == length || box == length) return;
  if (length < kPrefixLength + 3) return;
  const qzWideString groupName = qzWideSubstr(name, kPrefixLength, 3);
  int32_t phase = 0;
  int32_t nodeId = 0;
  if (!ReadNumber(name, state + 5, 2, phase) || !ReadNumber(name, box + 3, 3, nodeId) || phase < 0) return;

  qzTLGroup* group = nullptr;
  for (const std::unique_ptr<qzTLGroup>& g : qzTLGroupList)
    if (qzWideEquals(g->name, groupName)) group = g.get();
  if (!group) {
    qzTLGroupList.push_back(std::make_unique<qzTLGroup>());
    group = qzTLGroupList.back().get();
    group->name = groupName;
    if (qzScene* scene = g_gameSession->Scene()) scene->AddEntity(group);
  }
  if (static_cast<int32_t>(group->phases.size()) < phase + 1) group->phases.resize(static_cast<size_t>(phase) + 1);

  const auto found = std::find(g_roadNodeIds.begin(), g_roadNodeIds.end(), nodeId);
  size_t index = 0;
  if (found == g_roadNodeIds.end()) ConsolePrintf(g_logHub, "Could not find node %d for TL %s", nodeId, name);
  else index = static_cast<size_t>(found - g_roadNodeIds.begin());
  qzRoadNode* node = index < g_roadGraph1.nodes.size() ? &g_roadGraph1.nodes[index] : nullptr;

  group->lights.push_back(std::make_unique<qzTLLight>(object, node));
  qzTLLight* light = group->lights.back().get();
  group->AddLight(phase, light);

  qzLightCallback callback(kTrafficRayLength);
  for (const qzVector3& lamp : light->lampPositions) {
    if (!callback.Cast(lamp)) continue;
    // Each hit lays both pools again: the last lamp to find ground decides.
    light->PlaceDecals(callback.position, callback.GetSurfaceMatrix());
    object->lightDecal = 1;
  }
}
