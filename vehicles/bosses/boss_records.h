// The three records the host sends its clients about the bosses: a
// helicopter's pose and target, a rocket it fired, and a rock's motion. They
// cross the network, so they travel as their little-endian wire bytes and are
// decoded on arrival.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/type_record.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

QZ_MESSAGE(qzChopperData);
QZ_MESSAGE(qzChopperRocket);
QZ_MESSAGE(qzRockData);

constexpr int32_t kChopperDataSize = 32;
constexpr int32_t kChopperRocketSize = 28;
constexpr int32_t kRockDataSize = 36;

struct qzChopperData {
  qzVector3 position;
  qzQuaternion rotation;
  int32_t target = 0;  // entity ID
};

struct qzChopperRocket {
  qzVector3 position;
  qzVector3 direction;
};

struct qzRockData {
  qzVector3 position;
  qzVector3 velocity;
  qzVector3 angularVelocity;
};

using qzChopperDataBytes = std::array<uint8_t, kChopperDataSize>;
using qzChopperRocketBytes = std::array<uint8_t, kChopperRocketSize>;
using qzRockDataBytes = std::array<uint8_t, kRockDataSize>;

// Encoders write every byte (the rocket's last four are 0); the first call
// enters the three names in the ID-to-name map.
qzChopperDataBytes EncodeChopperData(const qzChopperData& data);
qzChopperRocketBytes EncodeChopperRocket(const qzChopperRocket& rocket);
qzRockDataBytes EncodeRockData(const qzRockData& data);

// Decoders refuse (false, out untouched) a payload of another size and one
// holding a float that is not finite, or a place beyond a million units, a
// speed beyond 100000 units a second or a turning beyond 1000 radians a
// second.
bool DecodeChopperData(const void* data, int32_t size, qzChopperData& out);
bool DecodeChopperRocket(const void* data, int32_t size, qzChopperRocket& out);
bool DecodeRockData(const void* data, int32_t size, qzRockData& out);

void RegisterBossMessageNames();
