// qzTrafficDriver, the driver of an ambient traffic car: it drives from road
// node to road node of road graph 1 at a moderate speed, claiming the node it
// is on and that node's partner in road graph 2, waits where the graph gives
// no next node (a red light, a dead end), swerves when hit and backs up when
// stuck (put back on its road, out of every view, when it reaches no node
// for long). The traffic spawner makes and starts them.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/maths/vector3.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "world/city/path_graph.h"

struct qzUpdate;

class qzTrafficDriver : public qzDriver {
  QZ_DECLARE_TYPE(qzTrafficDriver)
  QZ_DECLARE_DISPATCH(qzTrafficDriver, qzDriver)

 public:
  // Makes its own player in the game scene.
  qzTrafficDriver();
  // Gives back the nodes it still claims.
  ~qzTrafficDriver() override;

  // Controls cleared for half a second more per hit, two at most, and the
  // wheel thrown to full lock on the side it was turning (left when straight).
  void OnCarHit() override;
  virtual void OnSceneAdd() {}
  virtual void OnSceneDel();
  virtual void Update(float dt);
  virtual void OnRender() {}

  // Joins the game scene under id (a new ID for 0), binds the player and its
  // car, claims the start node and puts the car on it moving at 50 towards
  // the next node. pathData holds the partners of roadGraph's nodes.
  void Start(qzRoadGraph* roadGraph, qzRoadGraph* pathData, qzRoadNode* startNode, int32_t previousValue,
             int32_t entityId);

  // The node the car is leaving and the one it heads for.
  qzRoadNode* CurrentNode() const { return current_; }
  qzRoadNode* NextNode() const { return next_; }
  // Road graph 2's node at the index in the node's value; none when the value
  // is not an index there.
  qzRoadNode* Partner(const qzRoadNode* node) const;

  int32_t previousNodeMemory = 0;  // the seed of the road graph's choices
  float stuckTime = 0.0f, reverseTime = 0.0f, hitTime = 0.0f;
  // Since it last moved on to a node, or waited at one for a way on.
  float sinceMovedOn = 0.0f;
  qzVector3 aimPoint;
  float speedLimit = 138.88889f;
  float throttleLimit = 1.0f;

 private:
  std::unique_ptr<qzPlayer> loosePlayer_;
  void Claim(qzRoadNode* node, int32_t amount);

  qzRoadGraph* roadGraph_ = nullptr;
  qzRoadGraph* pathData_ = nullptr;
  qzRoadNode* current_ = nullptr;
  qzRoadNode* next_ = nullptr;
};
