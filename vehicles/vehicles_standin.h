// Temporary stand-in for the car entity, the entity camera and the pick-ups:
// a car that is a plain test body (it answers the queries a player forwards
// with its pose and health, keeps its listener list, reports its death and
// leaves on qzGameReset), a camera that only holds its target and mode, the
// four bonus pick-ups the world loader places and the respawn message water
// sends. The real car, camera and pick-ups replace this file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "vehicles/camera/cam_mode.h"

class qzDynamicObject;
class qzPlayer;
class qzPhysicsGeom;

// Put yourself back at a respawn point; 1 byte.
QZ_MESSAGE(qzRespawnMessage);

class qzCar : public qzEntity {
  QZ_DECLARE_TYPE(qzCar)
  QZ_DECLARE_DISPATCH(qzCar, qzEntity)

 public:
  qzCar();

  void SetPlayer(qzPlayer* player) { player_ = player; }
  qzPlayer* GetPlayer() const { return player_; }
  // Throttle, brake, steering and handbrake to 0 (counted here).
  void ClearControls() { ++clearedControls; }
  void SetPlacement(const qzVector3& position, const qzQuaternion& orientation, const qzVector3& localVelocity);
  // Health 0, and qzEntityKilled {killer, this car} to every listener.
  void Kill(int32_t killer);

  qzVector3 position;
  qzQuaternion rotation;
  qzVector3 velocity;
  float health = 500.0f;
  float maxHealth = 500.0f;
  qzPhysicsGeom* geom = nullptr;
  qzCamMode camMode;  // answered for modes 0-3
  std::vector<int32_t> listeners;
  int32_t clearedControls = 0;
  // Each message handled: its ID and size, in order.
  struct Received {
    int32_t id;
    int32_t size;
  };
  std::vector<Received> received;

 private:
  qzPlayer* player_ = nullptr;
};

class qzEntityCamera : public qzEntity {
  QZ_DECLARE_TYPE(qzEntityCamera)

 public:
  int32_t targetId = 0;  // the entity it follows
  int32_t mode = 0;
};

// A pick-up standing for a dynamic object of the world, which it shows or
// hides.
class qzBonus : public qzEntity {
 public:
  qzDynamicObject* owner = nullptr;
};

class qzRespectBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzRespectBonus)
};

class qzRepairBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzRepairBonus)
};

class qzCashBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzCashBonus)
};

class qzRandomBonus : public qzBonus {
  QZ_DECLARE_TYPE(qzRandomBonus)
};
