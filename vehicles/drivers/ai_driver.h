// qzAIDriver, the computer opponent of the mission scripts: it drives its
// car straight at the best of the targets the script named, without path
// finding, backs up when stuck, stops near a harmless destination and fires
// its car's weapon by the computer drivers' rule table.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/maths/vector3.h"
#include "vehicles/drivers/driver.h"

class qzCar;
struct qzTargetMessage;

class qzAIDriver : public qzDriver {
  QZ_DECLARE_TYPE(qzAIDriver)
  QZ_DECLARE_DISPATCH(qzAIDriver, qzDriver)

 public:
  // Makes its own player and adds it to the game scene.
  qzAIDriver();
  ~qzAIDriver() override;

  virtual void OnSceneAdd() {}
  // Its own player goes with it.
  virtual void OnSceneDel();
  virtual void Update(float dt);
  virtual void OnRender() {}

  // Joins the game scene under id (a new ID for 0), binds its player's car
  // and starts the timers afresh. The creating action sets the car first.
  void AddToScene(int32_t id);

  float stuckTime = 0.0f;    // seconds below 10 units per second
  float reverseTime = 0.0f;  // seconds of backing up left
  // A new target is chosen when it is at or below 0; nothing raises it, so
  // the choice runs at every update.
  float retargetCountdown = 0.0f;
  float fireCooldown = 0.0f;
  qzVector3 targetPosition;  // of the current target at the last update
  float speedLimit = 694.44f;
  float throttleLimit = 1.0f;
  // Script nodes or entities whose targets are candidates.
  std::vector<int32_t> targets;
  int32_t currentTarget = 0;
  uint8_t weaponsAllowed = 0;

 private:
  // The player while it is still the one this driver made; null once it left
  // the scene or was deleted.
  qzPlayer* OwnPlayer() const;
  void ChooseTarget(const qzVector3& carPosition);
  // Whether the target's geom is the first thing a ray from 20 above the car
  // meets on its way to the middle of that geom.
  static bool InSight(const qzVector3& carPosition, const qzTargetMessage& reply, float distance);
  void DriveSpeed(qzCar& car, float speed, float unmetSteering, float dt);
  void AimAndFire(qzCar& car, const qzVector3& carPosition, float dt);

  int32_t ownPlayerId_ = 0;
  bool ownPlayerAdded_ = false;
};
