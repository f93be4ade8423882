// Temporary stand-in for the loaded city as the game session calls it: the
// world render object, the world geometry, the road and pedestrian graphs
// and (in city_standin.cpp) the nine loading stages, which find nothing to
// load. The world loading and rendering code replaces this file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/maths/small_types.h"
#include "engine/maths/vector3.h"

class qzCamera;
struct qzRender;

class qzWorldRender {
 public:
  void ClearRenderList() {}
  void BuildDynamicGeometry() {}
  void SetFrameConstants(qzCamera*) {}
  // Draws the render list's parts for the pass.
  void Render(const qzRender&) {}
};

class qzWorldGeometry {
 public:
  virtual ~qzWorldGeometry() = default;
  virtual void Update(float frameTime) { (void)frameTime; }
};

struct qzRoadNode {
  qzVector3 position;
  std::vector<int32_t> links;
};

class qzRoadGraph {
 public:
  // The linked node nearest by dx^2 + dz^2 + (10 dy)^2, the first of equals;
  // -1 when no node has a link.
  int32_t FindNearestNode(const qzVector3& position, bool sampled) const;
  void DrawDebug(const qzColour& colour) const;

  std::vector<qzRoadNode> nodes;
};

class qzPathGraph {
 public:
  void DrawDebug() const;
  std::vector<qzVector3> nodes;
};

// The two road graphs list the same nodes in the same order.
extern qzRoadGraph g_roadGraph1;
extern qzRoadGraph g_roadGraph2;
extern qzPathGraph g_pathGraph;
