// The mission nodes that put cars and drivers into a mission: a car of a
// named type with its visible driver (qzCreateCar), computer drivers for
// cars (qzCreateAIDriver), the local player at the wheel or on foot
// (qzCreateHumanDriver) and the removal of drivers (qzDestroyAIDriver).
// Cars reach network clients through qzCreateCarMessage; the drivers exist
// on the host only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "script/script_holds.h"
#include "script/trigger.h"

class qzCar;
class qzCarType;
struct qzCollisionInfo;
struct qzOrientation;

// To a create-car node on the clients: make the host's car under its IDs.
QZ_MESSAGE(qzCreateCarMessage);

// Crosses the network as three little-endian words.
struct qzCreateCarData {
  int32_t activator = 0;
  int32_t carId = 0;
  int32_t driverId = 0;  // the driver figure's
};
static_assert(sizeof(qzCreateCarData) == 12, "the create-car message crosses the network as three 32-bit words");

class qzCreateCar : public qzTrigger {
  QZ_DECLARE_TYPE(qzCreateCar)
  QZ_DECLARE_DISPATCH(qzCreateCar, qzTrigger)

 public:
  qzCreateCar();
  ~qzCreateCar() override;
  // What it made goes first (drivers before their cars), then the node.
  void Release(uint8_t* unused) override;
  virtual void OnPreCache(uint8_t* unused);
  virtual void OnCreateCarMessage(qzCreateCarData* data);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnTriggerOrientation(qzOrientation* out);
  virtual void OnTriggerRender(qzTriggerRender* render);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // The created cars still in the scene, oldest first.
  const std::vector<int32_t>& Created() const { return created_; }
  const qzCar* PreCached() const { return preCached_.get(); }

  // The velocity field is in the car's own frame, in the editor's units:
  // a car faces -z and the speed is taken as km/h.
  static constexpr float kVelocityScale = -0.36f;

  qzWideString typeName;
  qzVector3 position;
  qzQuaternion rotation;
  qzVector3 velocity;
  float health = 1000.0f;
  float maxHealth = 1000.0f;
  uint8_t horn = 0;
  uint8_t lights = 0;
  qzWideString driverBody;  // empty: no driver figure
  float priority = 0.5f;
  int32_t colour = 0;
  uint8_t allowSpot = 0;
  float boost = 1.0f;
  // Not saved and not edited: copied onto every car it makes.
  uint8_t automaticGearbox = 1;
  uint8_t ram = 1;

 private:
  // Builds, spawns and equips one car under the IDs; null when the
  // catalogue has no type or the type cannot be driven.
  qzCar* Make(const qzCarType* type, int32_t carId, int32_t driverId);

  std::vector<int32_t> created_;
  qzScriptHold hold_;
  qzWideString file_;                 // the mission it was read from
  std::unique_ptr<qzCar> preCached_;  // never in a scene
};

class qzCreateAIDriver : public qzTrigger {
  QZ_DECLARE_TYPE(qzCreateAIDriver)
  QZ_DECLARE_DISPATCH(qzCreateAIDriver, qzTrigger)

 public:
  qzCreateAIDriver();
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnCollisionCull(qzCollisionInfo* info);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  const std::vector<int32_t>& Driven() const { return driven_; }

  std::vector<int32_t> carSources;  // none: the activator's car
  // The next six are kept for the editor; the game does not use them.
  int32_t weaponLevel = 0;
  uint8_t spawnNearTarget = 0;
  uint8_t spawnRockets = 0;
  uint8_t horn = 0;
  uint8_t followPath = 0;
  qzWideString firstPathNode;
  uint8_t respawnNearTarget = 0;
  uint8_t lights = 0;
  uint8_t nonAggressive = 0;
  float maxVelocity = 1000000.0f;
  float maxAcceleration = 1.0f;
  std::vector<int32_t> aiTargets;
  uint8_t allowWeapons = 1;
  uint8_t allowBoost = 1;
  uint8_t crushTraffic = 0;
  qzWideString driverModel;  // empty: the car keeps its own
  float priority = 0.5f;

 private:
  std::vector<int32_t> driven_;
};

class qzCreateHumanDriver : public qzTrigger {
  QZ_DECLARE_TYPE(qzCreateHumanDriver)
  QZ_DECLARE_DISPATCH(qzCreateHumanDriver, qzTrigger)

 public:
  qzCreateHumanDriver();
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  int32_t DriverId() const { return driverId_; }

  std::vector<int32_t> subjects;  // resolved to a car and/or a character

 private:
  int32_t driverId_ = 0;
};

class qzDestroyAIDriver : public qzTrigger {
  QZ_DECLARE_TYPE(qzDestroyAIDriver)
  QZ_DECLARE_DISPATCH(qzDestroyAIDriver, qzTrigger)

 public:
  qzDestroyAIDriver();
  // Its targets are its subjects, so it fires nothing.
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  uint8_t keepCar = 0;
};
