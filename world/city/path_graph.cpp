/*
 * Answers three questions for things that move along a graph: which node is nearest, where to
 * spawn, and where to go next. The road and path graphs share the free functions for distance and
 * region tests. Searches return an index into nodes or -1, so callers test the result before
 * indexing. Next-node picks return pointers into the same vectors, which hold only while those are
 * neither resized nor cleared. Random picks turn away an empty list first, because the draw takes
 * a remainder by its size.
 */
#include "world/city/path_graph.h"

#include "engine/maths/random.h"
#include "render/models/mesh.h"
#include "render/video/video.h"

qzRoadGraph g_roadGraph1;
qzRoadGraph g_roadGraph2;
qzPathGraph g_pathGraph;
// Starts null, unlike the graphs above, so readers must test it first.
std::unique_ptr<qzDecoPathGraph> g_decoPathGraph;
std::vector<int32_t> g_roadNodeIds;

namespace {

// Compared with squared distances: on level ground, a node about 31,600 units away is already out
// of reach.
constexpr float kFarAway = 1e9f;
// Bounds the cost of random searches. Running out means that no draw hit, not that no node fits.
constexpr int32_t kSpawnTries = 1000;

qzVideo* DebugVideo() { return qzModelVideo(); }

// An empty list of regions accepts every point.
bool InsideAll(const qzVector3& p, const std::vector<qzSpawnRegion>& regions) {
  for (const qzSpawnRegion& region : regions)
    if (!SpawnRegionContains(p, region)) return false;
  return true;
}

// rand() mod count for a non-empty graph.
int32_t DrawIndex(size_t count) { return qzRand() % static_cast<int32_t>(count); }

}  // namespace

// The result is squared, good for comparing but not a length. Three units along and one unit up
// give 9 + 100 = 109.
float NodeDistance(const qzVector3& node, const qzVector3& p) {
  const float dx = node.x - p.x;
  const float dz = node.z - p.z;
  const float dy = 10.0f * (node.y - p.y);
  return dx * dx + dz * dz + dy * dy;
}

bool SpawnRegionContains(const qzVector3& p, const qzSpawnRegion& region) {
  const float dx = p.x - region.centre.x;
  const float dz = p.z - region.centre.z;
  const float h = dx * dx + dz * dz;
  // The negated form also refuses a NaN distance. With limits 100 and 400, a point exactly 10
  // units away is refused.
  if (!(region.minDistanceSq < h && h < region.maxDistanceSq)) return false;
  if (!region.useFrustum) return true;
  for (int i = 0; i < qzFrustum::PlaneCount; ++i) {
    const qzFrustumPlane& plane = region.frustum.Plane(i);
    // A point lying exactly on a plane counts as outside. Unlike the distance test, this one uses
    // the point's height.
    if (!(plane.a * p.x + plane.b * p.y + plane.c * p.z - plane.d > 0.0f)) return false;
  }
  return true;
}

qzRoadNode* qzRoadNode::PickNextNode(int32_t& seed, const qzRoadNode* previous, bool force) {
  if (stop && !force) return nullptr;
  // The only link is taken even when it leads back to the previous node.
  if (links.size() == 1) return links[0];
  if (links.empty()) return this;
  for (int tryCount = 0; tryCount < 10; ++tryCount) {
    // Unsigned arithmetic wraps as the generator means to; the magnitude of
    // -2^31 is 2^31, which no signed 32-bit value holds.
    const uint32_t next = static_cast<uint32_t>(seed) * 1664525u + 1013904223u;
    // Stored in the caller's seed, so equal seeds repeat the same choices and the shared rand()
    // sequence is not disturbed.
    seed = static_cast<int32_t>(next);
    const uint32_t magnitude = (next & 0x80000000u) ? 0u - next : next;
    // From seed 0 the step gives 1013904223; with three links the remainder is 1, so links[1] is
    // tried.
    qzRoadNode* link = links[magnitude % static_cast<uint32_t>(links.size())];
    if (link != previous) return link;
  }
  // Ten draws can all hit the previous node, so null does not always mean a red light.
  return nullptr;
}

int32_t qzRoadGraph::FindNearestNode(const qzVector3& p, bool sampled) const {
  float best = kFarAway;
  int32_t found = -1;
  // With 95 nodes and a stride of 10, only the ten nodes 0, 10 up to 90 are measured.
  const size_t stride = sampled ? static_cast<size_t>(qzRand() % 10 + 1) : 1;
  for (size_t i = 0; i < nodes.size(); i += stride) {
    const qzRoadNode& node = nodes[i];
    if (!sampled && node.links.empty()) continue;
    const float d = NodeDistance(node.position, p);
    if (d < best) {
      best = d;
      found = static_cast<int32_t>(i);
    }
  }
  return found;
}

int32_t qzRoadGraph::FindNearestOpenNode(const qzVector3& p) const {
  float best = kFarAway;
  int32_t found = -1;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const qzRoadNode& node = nodes[i];
    if (node.links.empty() || node.occupancy != 0) continue;
    bool open = true;
    // Looks along outgoing links only; a claimed node that leads here without a link back does not
    // count.
    for (const qzRoadNode* link : node.links) open = open && link->occupancy == 0;
    if (!open) continue;
    const float d = NodeDistance(node.position, p);
    if (d < best) {
      best = d;
      found = static_cast<int32_t>(i);
    }
  }
  return found;
}

int32_t qzRoadGraph::PickSpawnNodeForAll(const std::vector<qzSpawnRegion>& regions, bool flag) const {
  if (nodes.empty()) return -1;
  // Integer division: 8 nodes give 2 draws, and fewer than 3 nodes give none.
  const int32_t tries = flag ? static_cast<int32_t>(nodes.size() / 3) : kSpawnTries;
  for (int32_t t = 0; t < tries; ++t) {
    const int32_t index = DrawIndex(nodes.size());
    if (InsideAll(nodes[static_cast<size_t>(index)].position, regions)) return index;
  }
  return -1;
}

void qzRoadGraph::DrawDebug(const qzColour& colour) const {
  qzVideo* video = DebugVideo();
  if (!video) return;
  for (const qzRoadNode& node : nodes) {
    const float height = 10.0f * static_cast<float>(node.occupancy + 1);
    video->DrawDebugLine(node.position, node.position + qzVector3(0, height, 0), colour);
    for (const qzRoadNode* link : node.links) video->DrawDebugLine(node.position, link->position, colour);
  }
}

qzPathNode* qzPathNode::PickNextNode(const qzPathNode* previous) {
  if (links.size() == 1) return links[0];
  if (links.empty()) return this;
  for (int tryCount = 0; tryCount < 10; ++tryCount) {
    qzPathNode* link = links[static_cast<size_t>(DrawIndex(links.size()))];
    if (link != previous) return link;
  }
  // Turns the walker back where the road version gives null.
  return const_cast<qzPathNode*>(previous);
}

int32_t qzPathGraph::PickSpawnNode(const qzSpawnRegion& region, bool exhaustive) const {
  if (nodes.empty()) return -1;
  const int32_t count = static_cast<int32_t>(nodes.size());
  if (!exhaustive) {
    for (int32_t t = 0; t < kSpawnTries; ++t) {
      const int32_t index = DrawIndex(nodes.size());
      if (SpawnRegionContains(nodes[static_cast<size_t>(index)].position, region)) return index;
    }
    return -1;
  }
  const int32_t start = DrawIndex(nodes.size());
  for (int32_t k = 0; k < count; ++k) {
    // Wraps past the end: 5 nodes from start 3 are tried as 3, 4, 0, 1, 2. Here -1 proves that no
    // node fits.
    const int32_t index = (start + k) % count;
    if (SpawnRegionContains(nodes[static_cast<size_t>(index)].position, region)) return index;
  }
  return -1;
}

int32_t qzPathGraph::PickSpawnNodeForAll(const std::vector<qzSpawnRegion>& regions, bool flag) const {
  if (nodes.empty()) return -1;
  // Draws may repeat, so even count draws can miss a fitting node.
  const int32_t tries = flag ? static_cast<int32_t>(nodes.size()) : kSpawnTries;
  for (int32_t t = 0; t < tries; ++t) {
    const int32_t index = DrawIndex(nodes.size());
    if (InsideAll(nodes[static_cast<size_t>(index)].position, regions)) return index;
  }
  return -1;
}

void qzPathGraph::DrawDebug() const {
  qzVideo* video = DebugVideo();
  if (!video) return;
  for (const qzPathNode& node : nodes) {
    video->DrawDebugLine(node.position, node.position + qzVector3(0, 10, 0), qzColour{1, 1, 1, 1});
    for (const qzPathNode* link : node.links) video->DrawDebugLine(node.position, link->position, qzColour{0, 0, 1, 1});
  }
}

// The second argument is not read; the choice rests on rand() alone.
qzDecoPathNode* qzDecoPathNode::PickLink(const std::vector<qzDecoPathNode*>& links, int32_t) {
  if (links.empty()) return nullptr;
  return links[static_cast<size_t>(DrawIndex(links.size()))];
}
