// Temporary stand-in for the cars, players, drivers and the game camera as
// the game session and the game objects use them: positions and placement,
// the driver of a car, checkpoints, boost, the weapons' console flag, the
// rock special's button, the camera's poses, mode and record, and the car
// catalogue. The vehicles subsystem replaces this file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "render/models/camera.h"

class qzDriver;
class qzPlayer;

// The boost component of every car.
struct qzCarBoost {
  float charge = 0.0f;  // 0 .. 1
};

class qzCar : public qzEntity {
  QZ_DECLARE_TYPE(qzCar)

 public:
  void GetPosition(qzVector3& out) const { out = position; }
  // Puts the car at rest there (the velocity in the car's own axes).
  qzVector3 SetPlacement(const qzVector3& position, const qzQuaternion& rotation, const qzVector3& velocity);
  // The driver whose ID the car's player holds, in the car's scene; or null.
  qzDriver* GetDriver() const;

  qzVector3 position;
  qzQuaternion rotation;
  qzVector3 velocity;
  qzPlayer* player = nullptr;
  std::vector<int32_t> checkpoints;
  qzCarBoost boost;
  int32_t placements = 0;  // how often SetPlacement ran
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

class qzPlayer : public qzEntity {
  QZ_DECLARE_TYPE(qzPlayer)

 public:
  // The bodies named by their IDs in the player's scene; null without a scene.
  qzCar* GetCar() const;
  qzEntity* GetCharacter() const;

  uint8_t inCar = 1;
  int32_t carId = 0;
  int32_t characterId = 0;
  int32_t driverId = 0;
};

class qzDriver : public qzEntity {
  QZ_DECLARE_TYPE(qzDriver)

 public:
  // Places the player's car there at rest; the player must have a car.
  virtual void PlaceCar(const qzVector3& position, const qzQuaternion& rotation);

  qzPlayer* player = nullptr;
};

// A camera-mode record.
struct qzCamMode {
  qzVector3 offset;
  qzQuaternion rotation;
  qzVector3 lookOffset;
  float fov = 0.0f;
  uint8_t viewCar = 0;
  uint8_t attached = 0;
};

// The game camera: an engine camera that is an entity. Its computed pose is
// the engine camera's; its own pose is what it follows from. It stands at the
// origin, unturned, until something moves it.
class qzEntityCamera : public qzEntity, public qzCamera {
  QZ_DECLARE_TYPE(qzEntityCamera)

 public:
  qzEntityCamera();

  qzVector3 ownPosition;
  qzQuaternion ownRotation;
  int32_t mode = 0;
  qzCamMode ownRecord;
  uint8_t firstFlag = 0;
  int32_t updates = 0;  // how often Update ran

  void Update() override;
};

// Fills the car catalogue once.
void LoadCarCatalogue();
bool CarCatalogueLoaded();
// The catalogue's current car type, whose name the rush test gives its players.
extern qzWideString qzCurrentCarTypeName;
