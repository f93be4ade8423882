// Temporary stand-in for the car weapons, the headlight projector, the entity
// camera and the pick-ups: the weapons' console flag and the attach and
// trigger calls a car makes (a weapon's entity, found by its ID, is what the
// mission scripts' control item fires), a projector that keeps the pose the
// car gives it, a camera with its own and computed poses, target, mode and
// record, and the four bonus pick-ups the world loader places. The real
// weapons, car presentation, camera and pick-ups replace this file.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "render/models/camera.h"
#include "vehicles/camera/cam_mode.h"
#include "vehicles/car/car.h"

class qzDynamicObject;

// Sent to a car's weapon entity; payload: int32 command, 1 = fire or start.
QZ_MESSAGE(qzCarWeaponFire);

// Every weapon keeps a flag byte the console commands set, its class ID and
// its entity ID; it notes what the car asks of it.
class qzCarWeapon {
 public:
  virtual ~qzCarWeapon() = default;
  virtual void Attach(qzCar* newCar, bool sameKind) {
    car = newCar;
    attachedSameKind = sameKind;
  }
  virtual void Trigger(bool held, bool pressed, bool released, bool flag) {
    triggers.push_back({held, pressed, released, flag});
  }
  virtual float AmmoFraction() const { return ammo; }

  uint8_t consoleFlag = 0;
  int32_t typeId = 0;
  int32_t entityId = 0;
  qzCar* car = nullptr;
  bool attachedSameKind = false;
  float ammo = 1.0f;
  struct TriggerCall {
    bool held, pressed, released, flag;
  };
  std::vector<TriggerCall> triggers;
};

// The headlight projector of a car: where the car puts it each step.
class qzCarLight : public qzEntity {
  QZ_DECLARE_TYPE(qzCarLight)

 public:
  qzVector3 position;
  qzQuaternion rotation;
  float fieldOfView = 0.0f;
  uint8_t on = 0;
  qzCar* car = nullptr;
};

// The game camera: an engine camera that is an entity. Its computed pose is
// the engine camera's; its own pose is what it follows from. It stands at the
// origin, unturned, until something moves it. In test mode X puts it in the
// free mode 16 and O with R in the overview mode 15; each final update keeps
// its computed pose as its own, except in mode 16, where its own pose (which
// the free camera moves) becomes the computed one.
class qzEntityCamera : public qzEntity, public qzCamera {
  QZ_DECLARE_TYPE(qzEntityCamera)
  QZ_DECLARE_DISPATCH(qzEntityCamera, qzEntity)

 public:
  static constexpr int32_t kOverviewMode = 15;
  static constexpr int32_t kFreeMode = 16;

  qzEntityCamera();

  int32_t targetId = 0;  // the entity it follows
  qzVector3 ownPosition;
  qzQuaternion ownRotation;
  int32_t mode = 0;
  qzCamMode ownRecord;
  uint8_t firstFlag = 0;
  int32_t updates = 0;  // how often Update ran

  void Update() override;
  int32_t HandleUserInput(void* payload);
  int32_t FinalUpdate(void* payload);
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
