// The messages of the street spawners and the boss spawner: the records a
// host sends its clients so that their traffic, parked cars and bosses follow
// its own, and the camera query the spawners ask their viewers.
#pragma once

#include <cstdint>

#include "engine/core/type_record.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

class qzCamera;

QZ_MESSAGE(qzGetCamera);
QZ_MESSAGE(qzTrafficCarPool);
QZ_MESSAGE(qzAddCarMessage);
QZ_MESSAGE(qzDelCarMessage);
QZ_MESSAGE(qzAddParked);
QZ_MESSAGE(qzDelParked);
QZ_MESSAGE(qzSpawnBossMessage);

// Answered in place by an entity that has a camera of its own; in-process only.
struct qzGetCamera {
  qzCamera* camera = nullptr;
};

// The records below cross the network as little-endian 32-bit words and
// floats, in the order declared.

// One car of the host's traffic pool was built.
struct qzTrafficCarPool {
  int32_t typeIndex = 0;  // in the car catalogue
  int32_t colour = 0;
};
constexpr int32_t kTrafficCarPoolSize = 8;
static_assert(sizeof(qzTrafficCarPool) == kTrafficCarPoolSize, "two words on the wire");

// The pool car at that index went into the world under that ID.
struct qzAddCarMessage {
  int32_t poolIndex = 0;
  int32_t carId = 0;
  qzVector3 position;
  qzQuaternion rotation;  // w = 1 in a fresh record
};
constexpr int32_t kAddCarMessageSize = 36;
static_assert(sizeof(qzAddCarMessage) == kAddCarMessageSize, "two words and seven floats on the wire");

// The active car with that ID went back to the pool.
struct qzDelCarMessage {
  int32_t carId = 0;
};
constexpr int32_t kDelCarMessageSize = 4;
static_assert(sizeof(qzDelCarMessage) == kDelCarMessageSize, "one word on the wire");

// The parked car at that index is placed under that ID.
struct qzAddParked {
  int32_t parkedIndex = 0;
  int32_t entityId = 0;
};
constexpr int32_t kAddParkedSize = 8;
static_assert(sizeof(qzAddParked) == kAddParkedSize, "two words on the wire");

// The parked car at that index leaves the world.
struct qzDelParked {
  int32_t parkedIndex = 0;
};
constexpr int32_t kDelParkedSize = 4;
static_assert(sizeof(qzDelParked) == kDelParkedSize, "one word on the wire");

// The boss spawner made its boss under that ID.
struct qzSpawnBossMessage {
  int32_t activator = 0;
  int32_t bossId = 0;
};
constexpr int32_t kSpawnBossMessageSize = 8;
static_assert(sizeof(qzSpawnBossMessage) == kSpawnBossMessageSize, "two words on the wire");
