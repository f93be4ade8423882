// Temporary: the names and wire sizes of the four car messages the network
// carries, until the car data lands with their records and encoders.
#pragma once

#include <cstdint>

#include "engine/core/type_record.h"

QZ_MESSAGE(qzCarInput);
QZ_MESSAGE(qzCarData);
QZ_MESSAGE(qzCarInit);
QZ_MESSAGE(qzCarSetWeapon);

constexpr int32_t kCarInputSize = 56;
constexpr int32_t kCarDataSize = 64;
constexpr int32_t kCarInitSize = 4;
constexpr int32_t kCarSetWeaponSize = 8;
