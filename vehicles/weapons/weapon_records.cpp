// Fire message bytes (see weapon_records.h): little-endian, as every frame.
#include "vehicles/weapons/weapon_records.h"

#include "vehicles/records/record_bytes.h"

namespace {

// Null data is refused with the same note as a wrong size. The match is exact, so a longer record
// is refused too.
bool SizeIs(const void* data, int32_t size, int32_t expected, qzRefusal& why) {
  if (data && size == expected) return true;
  why.Note(0, "%d bytes where the record has %d", size, expected);
  return false;
}

// The reader remembers a bad number and its offset, so one check after the last read covers every
// float of the record.
bool Finite(const qzRecordReader& r, qzRefusal& why) {
  if (r.Bad()) why.Note(r.BadAt(), "a number that is not finite");
  return !r.Bad();
}

}  // namespace

// The write order is the layout: position at byte 0, rotation at 12, speed at 28, aim origin at
// 32, aim direction at 44 and target at 56, 60 bytes in all. DecodeLaunchRecord must read in the
// same order.
std::array<uint8_t, kLaunchRecordSize> EncodeLaunchRecord(const qzLaunchRecord& record) {
  std::array<uint8_t, kLaunchRecordSize> bytes{};
  qzRecordWriter w(bytes.data());
  w.Vector(record.position);
  w.Quaternion(record.rotation);
  w.Float(record.speed);
  w.Vector(record.aimOrigin);
  w.Vector(record.aimDirection);
  w.Int(static_cast<uint32_t>(record.target));
  return bytes;
}

std::array<uint8_t, kMineRecordSize> EncodeMineRecord(const qzMineRecord& record) {
  // The braces zero the array. The fields fill 12 + 12 + 4 = 28 bytes, and the other 32 stay zero
  // as the layout requires.
  std::array<uint8_t, kMineRecordSize> bytes{};
  qzRecordWriter w(bytes.data());
  w.Vector(record.start);
  w.Vector(record.velocity);
  w.Float(record.fuse);
  return bytes;
}

std::array<uint8_t, kMiniGunDataSize> EncodeMiniGunAim(const qzMiniGunAim& aim) {
  std::array<uint8_t, kMiniGunDataSize> bytes{};
  qzRecordWriter w(bytes.data());
  w.Vector(aim.origin);
  w.Vector(aim.direction);
  return bytes;
}

bool DecodeLaunchRecord(const void* data, int32_t size, qzLaunchRecord& out, qzRefusal& why) {
  if (!SizeIs(data, size, kLaunchRecordSize, why)) return false;
  qzRecordReader r(data);
  // Decoding goes into a local and is copied out last, so a refused record leaves the caller's
  // value as it was.
  qzLaunchRecord in;
  in.position = r.Vector();
  in.rotation = r.Quaternion();
  in.speed = r.Float();
  in.aimOrigin = r.Vector();
  in.aimDirection = r.Vector();
  in.target = static_cast<int32_t>(r.Int());
  if (!Finite(r, why)) return false;
  out = in;
  return true;
}

// The full 60 bytes are required although only the first 28 are read; the content of the tail is
// not checked.
bool DecodeMineRecord(const void* data, int32_t size, qzMineRecord& out, qzRefusal& why) {
  if (!SizeIs(data, size, kMineRecordSize, why)) return false;
  qzRecordReader r(data);
  qzMineRecord in;
  in.start = r.Vector();
  in.velocity = r.Vector();
  in.fuse = r.Float();
  if (!Finite(r, why)) return false;
  out = in;
  return true;
}

bool DecodeMiniGunAim(const void* data, int32_t size, qzMiniGunAim& out, qzRefusal& why) {
  if (!SizeIs(data, size, kMiniGunDataSize, why)) return false;
  qzRecordReader r(data);
  qzMiniGunAim in;
  in.origin = r.Vector();
  in.direction = r.Vector();
  if (!Finite(r, why)) return false;
  out = in;
  return true;
}

// There is no finite check here, since any four bytes make a valid integer.
bool DecodeInt32Record(const void* data, int32_t size, int32_t& out, qzRefusal& why) {
  if (!SizeIs(data, size, kTargetRecordSize, why)) return false;
  qzRecordReader r(data);
  out = static_cast<int32_t>(r.Int());
  return true;
}

bool DecodeSwitchRecord(const void* data, int32_t size, uint8_t& out, qzRefusal& why) {
  if (!SizeIs(data, size, kSwitchRecordSize, why)) return false;
  // The byte is passed on as it came, not reduced to 0 or 1.
  out = *static_cast<const uint8_t*>(data);
  return true;
}
