// Temporary stand-in for the car entity, its weapons, the entity camera and
// the pick-ups: a car that is a plain test body (it answers the queries a
// player forwards with its pose and health, keeps its listener list, reports
// its death, leaves on qzGameReset, and keeps its placement, checkpoints and
// boost for the game session; its boost and special record what the mission
// scripts' control item tells them, its weapon is an entity found by ID), the
// weapons' console flag, the rock special's button, a camera with its own and
// computed poses, target, mode and record, the four bonus pick-ups the world
// loader places and the respawn message water sends. The real car, weapons,
// camera and pick-ups replace this file.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "render/models/camera.h"
#include "vehicles/camera/cam_mode.h"

class qzDriver;
class qzDynamicObject;
class qzPlayer;
class qzPhysicsGeom;

// Put yourself back at a respawn point; 1 byte.
QZ_MESSAGE(qzRespawnMessage);

// Sent to a car's weapon; payload: int32 command, 1 = fire or start.
QZ_MESSAGE(qzCarWeaponFire);

// The boost component of every car.
class qzCarBoost {
 public:
  void SetActive(bool flag) {
    active = flag;
    setActiveCalls.push_back(flag);
  }
  float charge = 0.0f;  // 0 .. 1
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
  // The driver whose ID the car's player holds, in the car's scene; or null.
  qzDriver* GetDriver() const;
  void GetPosition(qzVector3& out) const { out = position; }
  // Throttle, brake, steering and handbrake to 0 (counted here).
  void ClearControls() { ++clearedControls; }
  // Puts the car at rest there (the velocity in the car's own axes) and
  // returns where it stands.
  qzVector3 SetPlacement(const qzVector3& position, const qzQuaternion& orientation, const qzVector3& localVelocity);
  // Health 0, and qzEntityKilled {killer, this car} to every listener.
  void Kill(int32_t killer);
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
  std::vector<int32_t> checkpoints;
  qzCarBoost boost;
  int32_t clearedControls = 0;
  int32_t weaponId = 0;
  qzCarSpecialImpl special;
  int32_t placements = 0;  // how often SetPlacement ran
  // Each message handled: its ID and size, in order.
  struct Received {
    int32_t id;
    int32_t size;
  };
  std::vector<Received> received;

 private:
  qzPlayer* player_ = nullptr;
};

// Every weapon keeps a flag byte the console commands set.
class qzCarWeapon {
 public:
  virtual ~qzCarWeapon() = default;
  uint8_t consoleFlag = 0;
};

// The rock special: a press of the special button clears its countdown.
class qzCarRock : public qzCarWeapon {
 public:
  void OnButtonDown() {
    countdown = 0.0f;
    flag = 0;
  }
  float countdown = 30.0f;
  uint8_t flag = 1;
};

// The game camera: an engine camera that is an entity. Its computed pose is
// the engine camera's; its own pose is what it follows from. It stands at the
// origin, unturned, until something moves it.
class qzEntityCamera : public qzEntity, public qzCamera {
  QZ_DECLARE_TYPE(qzEntityCamera)

 public:
  qzEntityCamera();

  int32_t targetId = 0;  // the entity it follows
  qzVector3 ownPosition;
  qzQuaternion ownRotation;
  int32_t mode = 0;
  qzCamMode ownRecord;
  uint8_t firstFlag = 0;
  int32_t updates = 0;  // how often Update ran

  void Update() override;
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

// The catalogue's current car type, whose name the rush test gives its
// players.
extern qzWideString qzCurrentCarTypeName;
