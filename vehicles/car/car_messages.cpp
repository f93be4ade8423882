// Wire bytes of the four car messages.
#include "vehicles/car/car_messages.h"

#include <cmath>
#include <cstring>

#include "engine/files/read_stream.h"
#include "engine/files/write_stream.h"

namespace {

// Writes into a fixed-size record; the encoders fill every byte.
class ByteWriter {
 public:
  explicit ByteWriter(uint8_t* bytes) : bytes_(bytes) {}
  void Byte(uint8_t v) { bytes_[at_++] = v; }
  void Short(uint16_t v) {
    Byte(static_cast<uint8_t>(v));
    Byte(static_cast<uint8_t>(v >> 8));
  }
  void Int(uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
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
  void Quaternion(const qzQuaternion& q) {
    Float(q.x);
    Float(q.y);
    Float(q.z);
    Float(q.w);
  }

 private:
  uint8_t* bytes_;
  int at_ = 0;
};

qzVector3 ReadVector(qzReadStream& s) {
  qzVector3 v;
  v.x = s.ReadFloat();
  v.y = s.ReadFloat();
  v.z = s.ReadFloat();
  return v;
}

qzQuaternion ReadQuaternion(qzReadStream& s) {
  qzQuaternion q;
  q.x = s.ReadFloat();
  q.y = s.ReadFloat();
  q.z = s.ReadFloat();
  q.w = s.ReadFloat();
  return q;
}

bool Finite(const qzVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const qzQuaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Only a payload of exactly the record's size is read at all.
bool SizeIs(const void* data, int32_t size, int32_t expected) { return data && size == expected; }

}  // namespace

void RegisterCarMessageNames() {
  static const bool registered = [] {
    for (const qzTypeRecord* record :
         {&qzCarInputMessage, &qzCarDataMessage, &qzCarInitMessage, &qzCarSetWeaponMessage})
      qzMessageNames().Add(record->id, record->Name());
    return true;
  }();
  (void)registered;
}

qzCarInputBytes EncodeCarInput(const qzCarInput& input) {
  RegisterCarMessageNames();
  qzCarInputBytes bytes{};
  ByteWriter w(bytes.data());
  w.Float(input.throttle);
  w.Float(input.brake);
  w.Float(input.steering);
  w.Float(input.handbrake);
  w.Int(static_cast<uint32_t>(input.gear));
  w.Int(input.buttons);
  w.Vector(input.aim.origin);
  w.Vector(input.aim.direction);
  w.Int(static_cast<uint32_t>(input.aim.target));
  w.Int(0);  // not read by the car
  return bytes;
}

bool DecodeCarInput(const void* data, int32_t size, qzCarInput& out) {
  if (!SizeIs(data, size, kCarInputSize)) return false;
  qzMemoryReadStream s(qzWideString(), data, size);
  qzCarInput in;
  in.throttle = s.ReadFloat();
  in.brake = s.ReadFloat();
  in.steering = s.ReadFloat();
  in.handbrake = s.ReadFloat();
  in.gear = s.ReadInt();
  in.buttons = static_cast<uint32_t>(s.ReadInt());
  in.aim.origin = ReadVector(s);
  in.aim.direction = ReadVector(s);
  in.aim.target = s.ReadInt();
  s.ReadInt();
  if (s.Overrun()) return false;
  if (!std::isfinite(in.throttle) || !std::isfinite(in.brake) || !std::isfinite(in.steering) ||
      !std::isfinite(in.handbrake) || !Finite(in.aim.origin) || !Finite(in.aim.direction))
    return false;
  out = in;
  return true;
}

qzCarDataBytes EncodeCarData(const qzCarData& data) {
  RegisterCarMessageNames();
  qzCarDataBytes bytes{};
  ByteWriter w(bytes.data());
  w.Vector(data.position);
  w.Quaternion(data.rotation);
  w.Vector(data.velocity);
  w.Vector(data.angularVelocity);
  w.Byte(data.throttle);
  w.Byte(data.brake);
  w.Byte(data.handbrake);
  w.Byte(static_cast<uint8_t>(data.steering));
  w.Byte(static_cast<uint8_t>(data.gear));
  w.Byte(0);
  w.Short(data.rpmWord);
  w.Byte(data.healthLights);
  w.Byte(data.boost);
  w.Byte(data.flags);
  w.Byte(0);
  return bytes;
}

bool DecodeCarData(const void* data, int32_t size, qzCarData& out) {
  if (!SizeIs(data, size, kCarDataSize)) return false;
  qzMemoryReadStream s(qzWideString(), data, size);
  qzCarData in;
  in.position = ReadVector(s);
  in.rotation = ReadQuaternion(s);
  in.velocity = ReadVector(s);
  in.angularVelocity = ReadVector(s);
  in.throttle = s.ReadByte();
  in.brake = s.ReadByte();
  in.handbrake = s.ReadByte();
  in.steering = static_cast<int8_t>(s.ReadByte());
  in.gear = static_cast<int8_t>(s.ReadByte());
  s.ReadByte();
  in.rpmWord = static_cast<uint16_t>(s.ReadShort());
  in.healthLights = s.ReadByte();
  in.boost = s.ReadByte();
  in.flags = s.ReadByte();
  s.ReadByte();
  if (s.Overrun()) return false;
  if (!Finite(in.position) || !Finite(in.rotation) || !Finite(in.velocity) || !Finite(in.angularVelocity)) return false;
  out = in;
  return true;
}

qzCarInitBytes EncodeCarInit(const qzCarInit& init) {
  RegisterCarMessageNames();
  qzCarInitBytes bytes{};
  ByteWriter(bytes.data()).Int(static_cast<uint32_t>(init.specialId));
  return bytes;
}

bool DecodeCarInit(const void* data, int32_t size, qzCarInit& out) {
  if (!SizeIs(data, size, kCarInitSize)) return false;
  qzMemoryReadStream s(qzWideString(), data, size);
  const int32_t id = s.ReadInt();
  if (s.Overrun()) return false;
  out.specialId = id;
  return true;
}

qzCarSetWeaponBytes EncodeCarSetWeapon(const qzCarSetWeapon& weapon) {
  RegisterCarMessageNames();
  qzCarSetWeaponBytes bytes{};
  ByteWriter w(bytes.data());
  w.Int(static_cast<uint32_t>(weapon.weaponType));
  // Without a weapon its ID is unset: written 0, so equal records are equal bytes.
  w.Int(weapon.weaponType == -1 ? 0u : static_cast<uint32_t>(weapon.weaponId));
  return bytes;
}

bool DecodeCarSetWeapon(const void* data, int32_t size, qzCarSetWeapon& out) {
  if (!SizeIs(data, size, kCarSetWeaponSize)) return false;
  qzMemoryReadStream s(qzWideString(), data, size);
  qzCarSetWeapon in;
  in.weaponType = s.ReadInt();
  in.weaponId = s.ReadInt();
  if (s.Overrun()) return false;
  if (in.weaponType == -1) in.weaponId = 0;
  out = in;
  return true;
}
