// The graphs things move along on their own: the two parallel road graphs of
// the traffic, the pedestrians' path graph and the decoration objects' graph,
// with the searches the movers use and their debug views. The world load
// fills the process-wide graphs once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/maths/small_types.h"
#include "render/models/camera.h"

struct qzRoadNode {
  qzVector3 position;
  std::vector<qzRoadNode*> links;  // where a car may drive from here, in file order
  int32_t occupancy = 0;           // cars claiming the node (the traffic drivers count)
  int32_t value = 0;               // kept for the drivers
  float nodeFloat = 1.0f;          // kept for the drivers
  uint8_t stop = 0;                // a traffic light holds cars here

  // The node a car leaving this one heads for: none while a light holds it
  // (unless forced); the one link, or this node at a dead end; otherwise up
  // to ten draws of the caller's own generator that avoid the previous node.
  qzRoadNode* PickNextNode(int32_t& seed, const qzRoadNode* previous, bool force);
};

// The fields of a spawner's region record the searches read.
struct qzSpawnRegion {
  qzVector3 centre;
  float maxDistanceSq = 0.0f;
  float minDistanceSq = 0.0f;
  uint8_t useFrustum = 0;
  qzFrustum frustum;
};

// Strictly between the two horizontal distances and, when asked, inside all
// six frustum planes; heights do not count.
bool SpawnRegionContains(const qzVector3& position, const qzSpawnRegion& region);

// The searches' distance: heights weigh ten times, so a road under a bridge
// loses against the bridge.
float NodeDistance(const qzVector3& node, const qzVector3& position);

class qzRoadGraph {
 public:
  // Index of the nearest node, -1 when none is nearer than 1e9; the first of
  // equal nodes wins. Not sampled: nodes with links only. Sampled: every
  // s-th node from 0, s = rand() mod 10 + 1.
  int32_t FindNearestNode(const qzVector3& position, bool sampled) const;
  // The nearest linked node that no car claims and whose neighbours no car
  // claims either; -1 when none.
  int32_t FindNearestOpenNode(const qzVector3& position) const;
  // Random draws (1000, or a third of the count with the flag) for a node
  // inside every region; -1 when none hit.
  int32_t PickSpawnNodeForAll(const std::vector<qzSpawnRegion>& regions, bool flag) const;
  // A stalk per node, as high as its occupancy, and its links.
  void DrawDebug(const qzColour& colour) const;

  // Whether the node is one of this graph's: a graph emptied since (a world
  // released under the cars that drove it) holds none.
  bool Holds(const qzRoadNode* node) const {
    const std::less<const qzRoadNode*> before;
    return node && !nodes.empty() && !before(node, nodes.data()) && before(node, nodes.data() + nodes.size());
  }

  std::vector<qzRoadNode> nodes;  // sized once; links point into it
};

struct qzPathNode {
  qzVector3 position;
  std::vector<qzPathNode*> links;

  // The one link or this node at a dead end; else up to ten random links
  // that are not the previous node, then the previous node.
  qzPathNode* PickNextNode(const qzPathNode* previous);
};

class qzPathGraph {
 public:
  // A node inside the region: 1000 random draws, or with exhaustive every
  // node once from a random start; -1 when none.
  int32_t PickSpawnNode(const qzSpawnRegion& region, bool exhaustive) const;
  // A node inside every region: 1000 draws, or count draws with the flag.
  int32_t PickSpawnNodeForAll(const std::vector<qzSpawnRegion>& regions, bool flag) const;
  void DrawDebug() const;
  void Clear() { nodes.clear(); }

  std::vector<qzPathNode> nodes;
};

struct qzDecoPathNode {
  qzVector3 position;
  std::vector<qzDecoPathNode*> links;
  float nodeFloat = 0.0f;  // the speed decoration objects head for

  // None without links, else a random one; the flag is the caller's.
  static qzDecoPathNode* PickLink(const std::vector<qzDecoPathNode*>& links, int32_t flag);
};

struct qzDecoPathGraph {
  std::vector<qzDecoPathNode> nodes;
};

// The world's graphs. Road graph 2 lists the same nodes as road graph 1 in the
// same order (the loader refuses a file where it does not), so an index found
// in one names the same point in the other.
extern qzRoadGraph g_roadGraph1;
extern qzRoadGraph g_roadGraph2;
extern qzPathGraph g_pathGraph;
extern std::unique_ptr<qzDecoPathGraph> g_decoPathGraph;
// The world tool's ID of each road node, by index; traffic lights name nodes by ID.
extern std::vector<int32_t> g_roadNodeIds;
