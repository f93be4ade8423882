/*
 * Turns two multiplayer records into fixed-size byte arrays and back, one 32-bit word per field.
 * Each decoder must read in its encoder's order, as the bytes carry no field names.
 */
#include "script/messages/mp_messages.h"

#include "vehicles/records/record_bytes.h"

qzMPActionBytes EncodeMPAction(const qzMPActionData& action) {
  qzMPActionBytes bytes{};
  qzRecordWriter w(bytes.data());
  w.Int(static_cast<uint32_t>(action.kind));
  w.Int(static_cast<uint32_t>(action.value));
  w.Int(static_cast<uint32_t>(action.entity));
  return bytes;
}

// A null pointer or any size but the exact one returns false before out is touched.
bool DecodeMPAction(const void* data, int32_t size, qzMPActionData& out) {
  if (!data || size != kMPActionSize) return false;
  qzRecordReader r(data);
  out.kind = static_cast<int32_t>(r.Int());
  out.value = static_cast<int32_t>(r.Int());
  out.entity = static_cast<int32_t>(r.Int());
  return true;
}

// Team, then all locations, then all cars. The casts keep negative IDs: -1 travels as 0xFFFFFFFF
// and returns as -1.
qzMPCreateCarBytes EncodeMPCreateCar(const qzMPCreateCarData& record) {
  qzMPCreateCarBytes bytes{};
  qzRecordWriter w(bytes.data());
  w.Int(static_cast<uint32_t>(record.team));
  for (int32_t id : record.locations) w.Int(static_cast<uint32_t>(id));
  for (int32_t id : record.cars) w.Int(static_cast<uint32_t>(id));
  return bytes;
}

bool DecodeMPCreateCar(const void* data, int32_t size, qzMPCreateCarData& out) {
  if (!data || size != kMPCreateCarSize) return false;
  qzRecordReader r(data);
  out.team = static_cast<int32_t>(r.Int());
  for (int32_t& id : out.locations) id = static_cast<int32_t>(r.Int());
  for (int32_t& id : out.cars) id = static_cast<int32_t>(r.Int());
  return true;
}
