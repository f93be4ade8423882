// Wire bytes of the boss records.
#include "vehicles/bosses/boss_records.h"

#include "vehicles/records/record_bytes.h"

namespace {

// What a value may be: beyond these no place fits the world and no motion a
// boss makes, and ODE integrates such values into ones that are not numbers
// (a rock spinning a million times a radian a second on the ground, gripped
// by its friction, flies off to infinity within a few steps).
constexpr float kPlaceLimit = 1.0e6f;    // units
constexpr float kSpeedLimit = 1.0e5f;    // units a second: twenty times a rocket's
constexpr float kTurningLimit = 1.0e3f;  // radians a second
// Directions and rotations may be any finite value: their users make them unit.

}  // namespace

void RegisterBossMessageNames() {
  static const bool registered = [] {
    for (const qzTypeRecord* record : {&qzChopperDataMessage, &qzChopperRocketMessage, &qzRockDataMessage})
      qzMessageNames().Add(record->id, record->Name());
    return true;
  }();
  (void)registered;
}

qzChopperDataBytes EncodeChopperData(const qzChopperData& data) {
  RegisterBossMessageNames();
  qzChopperDataBytes bytes{};
  qzRecordWriter w(bytes.data());
  w.Vector(data.position);
  w.Quaternion(data.rotation);
  w.Int(static_cast<uint32_t>(data.target));
  return bytes;
}

qzChopperRocketBytes EncodeChopperRocket(const qzChopperRocket& rocket) {
  RegisterBossMessageNames();
  qzChopperRocketBytes bytes{};
  qzRecordWriter w(bytes.data());
  w.Vector(rocket.position);
  w.Vector(rocket.direction);
  w.Int(0);
  return bytes;
}

qzRockDataBytes EncodeRockData(const qzRockData& data) {
  RegisterBossMessageNames();
  qzRockDataBytes bytes{};
  qzRecordWriter w(bytes.data());
  w.Vector(data.position);
  w.Vector(data.velocity);
  w.Vector(data.angularVelocity);
  return bytes;
}

bool DecodeChopperData(const void* data, int32_t size, qzChopperData& out) {
  if (!data || size != kChopperDataSize) return false;
  qzRecordReader r(data);
  qzChopperData read;
  read.position = r.Vector(kPlaceLimit);
  read.rotation = r.Quaternion();
  read.target = static_cast<int32_t>(r.Int());
  if (r.Bad()) return false;
  out = read;
  return true;
}

bool DecodeChopperRocket(const void* data, int32_t size, qzChopperRocket& out) {
  if (!data || size != kChopperRocketSize) return false;
  qzRecordReader r(data);
  qzChopperRocket read;
  read.position = r.Vector(kPlaceLimit);
  read.direction = r.Vector();
  if (r.Bad()) return false;
  out = read;
  return true;
}

bool DecodeRockData(const void* data, int32_t size, qzRockData& out) {
  if (!data || size != kRockDataSize) return false;
  qzRecordReader r(data);
  qzRockData read;
  read.position = r.Vector(kPlaceLimit);
  read.velocity = r.Vector(kSpeedLimit);
  read.angularVelocity = r.Vector(kTurningLimit);
  if (r.Bad()) return false;
  out = read;
  return true;
}
