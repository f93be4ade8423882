// Temporary stand-in for the loaded city (see city_standin.h).
#include "world/city/city_standin.h"

#include "framework/core/engine.h"
#include "render/video/video.h"
#include "world/session/world_scene.h"

qzRoadGraph g_roadGraph1;
qzRoadGraph g_roadGraph2;
qzPathGraph g_pathGraph;

int32_t qzRoadGraph::FindNearestNode(const qzVector3& p, bool) const {
  float best = 1e9f;
  int32_t found = -1;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].links.empty()) continue;
    const qzVector3 d = nodes[i].position - p;
    const float distance = d.x * d.x + d.z * d.z + 100.0f * d.y * d.y;
    if (distance < best) {
      best = distance;
      found = static_cast<int32_t>(i);
    }
  }
  return found;
}

void qzRoadGraph::DrawDebug(const qzColour& colour) const {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (!video) return;
  for (const qzRoadNode& node : nodes)
    for (int32_t link : node.links)
      if (link >= 0 && static_cast<size_t>(link) < nodes.size())
        video->DrawDebugLine(node.position, nodes[static_cast<size_t>(link)].position, colour);
}

void qzPathGraph::DrawDebug() const {}

// No world file is read yet: every stage is done at once.
float qzWorldScene::LoadHeader(qzWorldScene*, int32_t*) { return 1.0f; }
float qzWorldScene::LoadCollision(qzWorldScene*, int32_t*) { return 1.0f; }
float qzWorldScene::LoadGraphs(qzWorldScene*, int32_t*) { return 1.0f; }
float qzWorldScene::LoadRenderBuffers(qzWorldScene*, int32_t*) { return 1.0f; }
float qzWorldScene::LoadMaterials(qzWorldScene*, int32_t*) { return 1.0f; }
float qzWorldScene::LoadModels(qzWorldScene*, int32_t*) { return 1.0f; }
float qzWorldScene::LoadWorldObjects(qzWorldScene*, int32_t*) { return 1.0f; }
float qzWorldScene::LoadDynamicObjects(qzWorldScene*, int32_t*) { return 1.0f; }
float qzWorldScene::LoadMarkers(qzWorldScene*, int32_t*) { return 1.0f; }
