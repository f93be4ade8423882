// Temporary stand-ins of the car presentation (the headlight projector is
// the real one, in vehicles/car/car_light.h). The real presentation replaces
// this file.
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
#include "vehicles/drivers/driver_hud.h"
#include "vehicles/weapons/car_weapon.h"

// The local player's driver, as far as its head-up display reads it: the
// damage flash and the display's own pictures; the overlay pass draws it.
class qzHumanDriver : public qzDriver {
  QZ_DECLARE_TYPE(qzHumanDriver)
  QZ_DECLARE_DISPATCH(qzHumanDriver, qzDriver)

 public:
  qzHumanDriver();
  void AddDamageFlash(float amount) override { flash = std::min(flash + amount, 1.0f); }
  int32_t Render(void* payload);

  float flash = 0.0f;
  qzDriverHud hud;
};

// The catalogue's current car type, whose name the rush test gives its
// players.
extern qzWideString qzCurrentCarTypeName;
