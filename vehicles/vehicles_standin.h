// Temporary stand-in for the headlight projector: it keeps the pose the car
// gives it. The real car presentation replaces this file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "vehicles/bonus/bonus.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/weapons/car_weapon.h"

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

// The catalogue's current car type, whose name the rush test gives its
// players.
extern qzWideString qzCurrentCarTypeName;
