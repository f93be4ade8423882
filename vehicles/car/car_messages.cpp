// Wire bytes of the four car messages.
#include "vehicles/car/car_messages.h"

#include "vehicles/records/record_bytes.h"

namespace {

// Only a payload of exactly the record's size is read at all.
bool SizeIs(const void* data, int32_t size, int32_t expected) { return data && size == expected; }

}  // namespace

// The lambda runs while the local static is initialised, which C++ does once even if threads
// arrive together, so later encoder calls add nothing.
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
  qzRecordWriter w(bytes.data());
  w.Float(input.throttle);
  w.Float(input.brake);
  w.Float(input.steering);
  w.Float(input.handbrake);
  // The cast keeps the bits: reverse, -1, travels as 0xFFFFFFFF and the decoder's cast back gives
  // -1 again.
  w.Int(static_cast<uint32_t>(input.gear));
  w.Int(input.buttons);
  w.Vector(input.aim.origin);
  w.Vector(input.aim.direction);
  w.Int(static_cast<uint32_t>(input.aim.target));
  // Still written, because it fills the record: 16 bytes of floats, 8 for gear and buttons, 24 of
  // vectors, 4 for the target and these 4 make 56.
  w.Int(0);  // not read by the car
  return bytes;
}

bool DecodeCarInput(const void* data, int32_t size, qzCarInput& out) {
  if (!SizeIs(data, size, kCarInputSize)) return false;
  qzRecordReader r(data);
  // Fields are read into a local and copied out at the end, so a refusal by Bad() leaves the
  // caller's record as it was.
  qzCarInput in;
  in.throttle = r.Float();
  in.brake = r.Float();
  in.steering = r.Float();
  in.handbrake = r.Float();
  // The gear is passed on as received, whatever its value; ReceiveCarInput clamps it before a car
  // uses it.
  in.gear = static_cast<int32_t>(r.Int());
  in.buttons = r.Int();
  in.aim.origin = r.Vector();
  in.aim.direction = r.Vector();
  in.aim.target = static_cast<int32_t>(r.Int());
  r.Int();
  if (r.Bad()) return false;
  out = in;
  return true;
}

qzCarDataBytes EncodeCarData(const qzCarData& data) {
  RegisterCarMessageNames();
  qzCarDataBytes bytes{};
  qzRecordWriter w(bytes.data());
  w.Vector(data.position);
  w.Quaternion(data.rotation);
  w.Vector(data.velocity);
  w.Vector(data.angularVelocity);
  w.Byte(data.throttle);
  w.Byte(data.brake);
  w.Byte(data.handbrake);
  w.Byte(static_cast<uint8_t>(data.steering));
  w.Byte(static_cast<uint8_t>(data.gear));
  // A filler byte: vectors and rotation take 52 bytes and the single bytes before this 5, so the
  // rpm word starts at the even offset 58.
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
  // The reads must keep EncodeCarData's order, filler bytes included; a swap would still pass the
  // size check and give wrong values.
  qzRecordReader r(data);
  qzCarData in;
  in.position = r.Vector();
  in.rotation = r.Quaternion();
  in.velocity = r.Vector();
  in.angularVelocity = r.Vector();
  in.throttle = r.Byte();
  in.brake = r.Byte();
  in.handbrake = r.Byte();
  in.steering = static_cast<int8_t>(r.Byte());
  in.gear = static_cast<int8_t>(r.Byte());
  r.Byte();
  in.rpmWord = r.Short();
  in.healthLights = r.Byte();
  in.boost = r.Byte();
  in.flags = r.Byte();
  r.Byte();
  if (r.Bad()) return false;
  out = in;
  return true;
}

qzCarInitBytes EncodeCarInit(const qzCarInit& init) {
  RegisterCarMessageNames();
  qzCarInitBytes bytes{};
  qzRecordWriter(bytes.data()).Int(static_cast<uint32_t>(init.specialId));
  return bytes;
}

bool DecodeCarInit(const void* data, int32_t size, qzCarInit& out) {
  if (!SizeIs(data, size, kCarInitSize)) return false;
  qzRecordReader r(data);
  // Writes straight to out: the size is already exact and an integer has no value to refuse.
  out.specialId = static_cast<int32_t>(r.Int());
  return true;
}

qzCarSetWeaponBytes EncodeCarSetWeapon(const qzCarSetWeapon& weapon) {
  RegisterCarMessageNames();
  qzCarSetWeaponBytes bytes{};
  qzRecordWriter w(bytes.data());
  w.Int(static_cast<uint32_t>(weapon.weaponType));
  // Without a weapon its ID is unset: written 0, so equal records are equal bytes.
  w.Int(weapon.weaponType == -1 ? 0u : static_cast<uint32_t>(weapon.weaponId));
  return bytes;
}

bool DecodeCarSetWeapon(const void* data, int32_t size, qzCarSetWeapon& out) {
  if (!SizeIs(data, size, kCarSetWeaponSize)) return false;
  qzRecordReader r(data);
  qzCarSetWeapon in;
  in.weaponType = static_cast<int32_t>(r.Int());
  in.weaponId = static_cast<int32_t>(r.Int());
  // Mirrors the encoder: a payload with type -1 and ID 7 reads as ID 0.
  if (in.weaponType == -1) in.weaponId = 0;
  out = in;
  return true;
}
