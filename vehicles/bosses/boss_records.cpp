// Wire bytes of the boss records.
#include "vehicles/bosses/boss_records.h"

#include <cmath>
#include <cstring>

namespace {

// What a value may be: beyond these no place fits the world and no motion a
// boss makes, and ODE integrates such values into ones that are not numbers
// (a rock spinning a million times a radian a second on the ground, gripped
// by its friction, flies off to infinity within a few steps).
constexpr float kPlaceLimit = 1.0e6f;    // units
constexpr float kSpeedLimit = 1.0e5f;    // units a second: twenty times a rocket's
constexpr float kTurningLimit = 1.0e3f;  // radians a second
constexpr float kAnyFinite = 3.5e38f;    // directions and rotations: made unit by their users

class Writer {
 public:
  explicit Writer(uint8_t* bytes) : bytes_(bytes) {}
  void Int(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at_++] = static_cast<uint8_t>(v >> (8 * i));
  }
  void Float(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Int(v);
  }
  void Vector(const qzVector3& v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
  }

 private:
  uint8_t* bytes_;
  int at_ = 0;
};

// Reads floats and integers from a payload whose size was checked; notes
// whether every float was finite.
class Reader {
 public:
  explicit Reader(const void* data) : bytes_(static_cast<const uint8_t*>(data)) {}
  uint32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[at_++]) << (8 * i);
    return v;
  }
  float Float(float limit) {
    const uint32_t v = Int();
    float f;
    std::memcpy(&f, &v, 4);
    finite = finite && std::isfinite(f) && std::fabs(f) <= limit;
    return f;
  }
  qzVector3 Vector(float limit) {
    const float x = Float(limit), y = Float(limit), z = Float(limit);
    return qzVector3(x, y, z);
  }

  bool finite = true;

 private:
  const uint8_t* bytes_;
  int at_ = 0;
};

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
  Writer w(bytes.data());
  w.Vector(data.position);
  w.Float(data.rotation.x);
  w.Float(data.rotation.y);
  w.Float(data.rotation.z);
  w.Float(data.rotation.w);
  w.Int(static_cast<uint32_t>(data.target));
  return bytes;
}

qzChopperRocketBytes EncodeChopperRocket(const qzChopperRocket& rocket) {
  RegisterBossMessageNames();
  qzChopperRocketBytes bytes{};
  Writer w(bytes.data());
  w.Vector(rocket.position);
  w.Vector(rocket.direction);
  w.Int(0);
  return bytes;
}

qzRockDataBytes EncodeRockData(const qzRockData& data) {
  RegisterBossMessageNames();
  qzRockDataBytes bytes{};
  Writer w(bytes.data());
  w.Vector(data.position);
  w.Vector(data.velocity);
  w.Vector(data.angularVelocity);
  return bytes;
}

bool DecodeChopperData(const void* data, int32_t size, qzChopperData& out) {
  if (!data || size != kChopperDataSize) return false;
  Reader r(data);
  qzChopperData read;
  read.position = r.Vector(kPlaceLimit);
  read.rotation.x = r.Float(kAnyFinite);
  read.rotation.y = r.Float(kAnyFinite);
  read.rotation.z = r.Float(kAnyFinite);
  read.rotation.w = r.Float(kAnyFinite);
  read.target = static_cast<int32_t>(r.Int());
  if (!r.finite) return false;
  out = read;
  return true;
}

bool DecodeChopperRocket(const void* data, int32_t size, qzChopperRocket& out) {
  if (!data || size != kChopperRocketSize) return false;
  Reader r(data);
  qzChopperRocket read;
  read.position = r.Vector(kPlaceLimit);
  read.direction = r.Vector(kAnyFinite);
  if (!r.finite) return false;
  out = read;
  return true;
}

bool DecodeRockData(const void* data, int32_t size, qzRockData& out) {
  if (!data || size != kRockDataSize) return false;
  Reader r(data);
  qzRockData read;
  read.position = r.Vector(kPlaceLimit);
  read.velocity = r.Vector(kSpeedLimit);
  read.angularVelocity = r.Vector(kTurningLimit);
  if (!r.finite) return false;
  out = read;
  return true;
}
