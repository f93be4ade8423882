// The byte layouts of the car weapons' fire messages, as they travel from the
// host to its clients: the missile and rocket launch record, the mine record
// and the small ones. Decoders refuse a record of another size or with a
// number that is not finite, saying why.
#pragma once

#include <array>
#include <cstdint>

#include "engine/files/refusal.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

constexpr int32_t kLaunchRecordSize = 60;
constexpr int32_t kMineRecordSize = 60;
constexpr int32_t kTargetRecordSize = 4;  // qzAirStrikeFire, qzCarWeaponFire
constexpr int32_t kSwitchRecordSize = 1;  // qzMiniGunFire, qzFlamerFire
constexpr int32_t kMiniGunDataSize = 24;

// qzMissileFire and qzRocketFire.
struct qzLaunchRecord {
  qzVector3 position;     // the car's, at firing
  qzQuaternion rotation;  // x, y, z, w; w = 1 in a new record
  float speed = 0.0f;     // of the car
  qzVector3 aimOrigin;
  qzVector3 aimDirection;  // y raised to at least -0.01
  int32_t target = 0;      // entity ID, 0 = none
};

// qzMineFire; the last 32 bytes are zero.
struct qzMineRecord {
  qzVector3 start;
  qzVector3 velocity;
  float fuse = 0.0f;  // seconds
};

// qzMiniGunData.
struct qzMiniGunAim {
  qzVector3 origin;
  qzVector3 direction;
};

std::array<uint8_t, kLaunchRecordSize> EncodeLaunchRecord(const qzLaunchRecord& record);
std::array<uint8_t, kMineRecordSize> EncodeMineRecord(const qzMineRecord& record);
std::array<uint8_t, kMiniGunDataSize> EncodeMiniGunAim(const qzMiniGunAim& aim);

bool DecodeLaunchRecord(const void* data, int32_t size, qzLaunchRecord& out, qzRefusal& why);
bool DecodeMineRecord(const void* data, int32_t size, qzMineRecord& out, qzRefusal& why);
bool DecodeMiniGunAim(const void* data, int32_t size, qzMiniGunAim& out, qzRefusal& why);
// An int32 record (target or command).
bool DecodeInt32Record(const void* data, int32_t size, int32_t& out, qzRefusal& why);
// A one-byte switch.
bool DecodeSwitchRecord(const void* data, int32_t size, uint8_t& out, qzRefusal& why);
