// qzRaceDriver, the driver of a race opponent: it plans a route of road
// nodes to the checkpoint it is told of, follows it node by node, swerves
// round what a sensor box ahead of the car touches, boosts in random bursts,
// recovers when stuck (backing up, or put back on its route where no local
// player sees it) and fires at the local player's car. The rush start and
// the race scripts make them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "vehicles/drivers/route_search.h"
#include "world/city/path_graph.h"

struct qzContactInfo;

class qzRaceDriver : public qzDriver {
  QZ_DECLARE_TYPE(qzRaceDriver)
  QZ_DECLARE_DISPATCH(qzRaceDriver, qzDriver)

 public:
  // Makes its own player in the game scene and its sensor, disabled: only
  // the driver's own collide call ever tests it.
  qzRaceDriver();
  ~qzRaceDriver() override;

  // The sensor joins the game's physics world, and leaves it.
  virtual void OnSceneAdd();
  // Also gives back the route node it claims.
  virtual void OnSceneDel();
  virtual void Update(float dt);
  virtual void OnRender() {}
  virtual void OnDelTarget(int32_t id);
  virtual void OnAddTarget(int32_t id);
  // What the sensor touches pushes the avoidance to the other side; the
  // sensor itself never pushes anything.
  virtual void OnContact(qzContactInfo& contact);

  // Joins the game scene under id (a new ID for 0), binds the player and its
  // car, takes the car's checkpoints as targets and plans a route from the
  // road node nearest the car to the checkpoint most ahead of it.
  void Start(qzRoadGraph* roadGraph, qzRoadGraph* raceData, int32_t entityId);
  // A route to the road node nearest the goal, from the node nearest the car
  // when rerouting or when there is no route, else from the node after the
  // current one. Without a route the racer brakes until it plans again.
  void PlanRoute(const qzVector3& goal);

  const std::vector<qzRoadNode*>& Route() const { return route_; }
  size_t RouteIndex() const { return routeIndex_; }
  const qzPhysicsBox& Sensor() const { return sensor_; }

  float avoidance = 0.0f;  // -1..1
  float steeringOffset = 0.0f;
  float stuckTime = 0.0f, reverseTime = 0.0f;
  std::vector<int32_t> targets;
  uint8_t targetsChanged = 0, reroute = 0;
  float startPause = 0.0f;
  // Written by the race each step: the racer's 0-based place, and 1.0 when a
  // human racer has just overtaken it.
  int32_t racePosition = 0;
  float overtakenTimer = 0.0f;
  qzWideString name;
  qzVector3 aimPoint;
  float speedLimit = 694.44f;
  float throttleLimit = 1.0f;
  float boostTimer = 0.0f, fireCooldown = 0.0f;

 private:
  std::unique_ptr<qzPlayer> loosePlayer_;
  void Claim(size_t index, int32_t amount);
  int32_t NearestNode(const qzVector3& position) const;
  // The speed a corner of the route at the index may be taken at: no limit
  // for the route's first and last nodes, which are no corners.
  float CornerSpeed(size_t index) const;
  // The fastest the car at the position, facing forward, may go to make the
  // turn to its aim point, the corners of its route ahead and the one it is
  // in, and to stop at the route's end.
  float TurnSpeed(const qzVector3& position, const qzVector3& forward) const;
  // Step 11's speed, gear and recovery; speed is capped already.
  void DriveSpeed(qzCar& car, float speed, float e, float dt, const qzVector3& position);
  void RunWeapons(qzCar& car, float dt);

  qzPhysicsBox sensor_;
  qzRoadGraph* roadGraph_ = nullptr;
  qzRoadGraph* raceData_ = nullptr;  // kept for the race's owners; never read here
  std::vector<qzRoadNode*> route_;
  size_t routeIndex_ = 0;
  qzRouteSearch search_;
};
