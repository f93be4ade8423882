// Fire message bytes (see weapon_records.h): little-endian, as every frame.
#include "vehicles/weapons/weapon_records.h"

#include <cmath>
#include <cstring>

namespace {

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

// Reads within the record it was given; the callers check the size first.
class Reader {
 public:
  Reader(const void* data, qzRefusal& why) : bytes_(static_cast<const uint8_t*>(data)), why_(why) {}
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[at_ + i]) << (8 * i);
    at_ += 4;
    return static_cast<int32_t>(v);
  }
  float Float() {
    const int32_t at = at_;
    const uint32_t bits = static_cast<uint32_t>(Int());
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) why_.Note(at, "a number that is not finite");
    return f;
  }
  qzVector3 Vector() {
    qzVector3 v;
    v.x = Float();
    v.y = Float();
    v.z = Float();
    return v;
  }

 private:
  const uint8_t* bytes_;
  qzRefusal& why_;
  int32_t at_ = 0;
};

bool SizeIs(const void* data, int32_t size, int32_t expected, qzRefusal& why) {
  if (data && size == expected) return true;
  why.Note(0, "%d bytes where the record has %d", size, expected);
  return false;
}

}  // namespace

std::array<uint8_t, kLaunchRecordSize> EncodeLaunchRecord(const qzLaunchRecord& record) {
  std::array<uint8_t, kLaunchRecordSize> bytes{};
  Writer w(bytes.data());
  w.Vector(record.position);
  w.Float(record.rotation.x);
  w.Float(record.rotation.y);
  w.Float(record.rotation.z);
  w.Float(record.rotation.w);
  w.Float(record.speed);
  w.Vector(record.aimOrigin);
  w.Vector(record.aimDirection);
  w.Int(static_cast<uint32_t>(record.target));
  return bytes;
}

std::array<uint8_t, kMineRecordSize> EncodeMineRecord(const qzMineRecord& record) {
  std::array<uint8_t, kMineRecordSize> bytes{};
  Writer w(bytes.data());
  w.Vector(record.start);
  w.Vector(record.velocity);
  w.Float(record.fuse);
  return bytes;
}

std::array<uint8_t, kMiniGunDataSize> EncodeMiniGunAim(const qzMiniGunAim& aim) {
  std::array<uint8_t, kMiniGunDataSize> bytes{};
  Writer w(bytes.data());
  w.Vector(aim.origin);
  w.Vector(aim.direction);
  return bytes;
}

bool DecodeLaunchRecord(const void* data, int32_t size, qzLaunchRecord& out, qzRefusal& why) {
  if (!SizeIs(data, size, kLaunchRecordSize, why)) return false;
  Reader r(data, why);
  qzLaunchRecord in;
  in.position = r.Vector();
  in.rotation.x = r.Float();
  in.rotation.y = r.Float();
  in.rotation.z = r.Float();
  in.rotation.w = r.Float();
  in.speed = r.Float();
  in.aimOrigin = r.Vector();
  in.aimDirection = r.Vector();
  in.target = r.Int();
  if (why.Refused()) return false;
  out = in;
  return true;
}

bool DecodeMineRecord(const void* data, int32_t size, qzMineRecord& out, qzRefusal& why) {
  if (!SizeIs(data, size, kMineRecordSize, why)) return false;
  Reader r(data, why);
  qzMineRecord in;
  in.start = r.Vector();
  in.velocity = r.Vector();
  in.fuse = r.Float();
  if (why.Refused()) return false;
  out = in;
  return true;
}

bool DecodeMiniGunAim(const void* data, int32_t size, qzMiniGunAim& out, qzRefusal& why) {
  if (!SizeIs(data, size, kMiniGunDataSize, why)) return false;
  Reader r(data, why);
  qzMiniGunAim in;
  in.origin = r.Vector();
  in.direction = r.Vector();
  if (why.Refused()) return false;
  out = in;
  return true;
}

bool DecodeInt32Record(const void* data, int32_t size, int32_t& out, qzRefusal& why) {
  if (!SizeIs(data, size, kTargetRecordSize, why)) return false;
  Reader r(data, why);
  out = r.Int();
  return true;
}

bool DecodeSwitchRecord(const void* data, int32_t size, uint8_t& out, qzRefusal& why) {
  if (!SizeIs(data, size, kSwitchRecordSize, why)) return false;
  out = *static_cast<const uint8_t*>(data);
  return true;
}
