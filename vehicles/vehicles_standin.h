// Temporary stand-in: the name of the car type the rush test gives its
// players, until the car choice sets the catalogue's current type.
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

// The catalogue's current car type, whose name the rush test gives its
// players.
extern qzWideString qzCurrentCarTypeName;
