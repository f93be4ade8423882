// Temporary stand-in for the car entity and the entity camera: a car that is
// a plain test body (it answers the queries a player forwards with its pose
// and health, keeps its listener list, reports its death and leaves on
// qzGameReset; its boost and special record what the mission scripts' control
// item tells them, its weapon is an entity found by ID) and a camera that
// only holds its target and mode. The real car and camera replace this file.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "vehicles/camera/cam_mode.h"

class qzPlayer;
class qzPhysicsGeom;

// Sent to a car's weapon; payload: int32 command, 1 = fire or start.
QZ_MESSAGE(qzCarWeaponFire);

class qzCarBoost {
 public:
  void SetActive(bool flag) {
    active = flag;
    setActiveCalls.push_back(flag);
  }
  bool active = false;
  std::vector<bool> setActiveCalls;
};

class qzCarSpecialImpl {
 public:
  virtual ~qzCarSpecialImpl() = default;
  // The special control as the car's input passes it.
  virtual void Trigger(bool held, bool pressed) { triggers.emplace_back(held, pressed); }
  std::vector<std::pair<bool, bool>> triggers;
};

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
  // The driver entity whose ID the car's player holds, looked up in the car's
  // scene; null without a player or when the ID names nothing.
  qzEntity* GetDriver() const;
  qzCarBoost* GetBoost() { return &boost; }
  qzCarSpecialImpl* GetSpecial() { return &special; }
  // The weapon entity, looked up in the car's scene; null without one.
  qzEntity* GetWeapon() const { return GetScene() ? GetScene()->FindEntity(weaponId) : nullptr; }

  qzVector3 position;
  qzQuaternion rotation;
  qzVector3 velocity;
  float health = 500.0f;
  float maxHealth = 500.0f;
  qzPhysicsGeom* geom = nullptr;
  qzCamMode camMode;  // answered for modes 0-3
  std::vector<int32_t> listeners;
  int32_t clearedControls = 0;
  int32_t weaponId = 0;
  qzCarBoost boost;
  qzCarSpecialImpl special;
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
