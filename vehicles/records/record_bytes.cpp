/*
 * Turns numbers into bytes and back, lowest byte first whatever the machine's own order, with
 * floats carried as their bit patterns. Vectors and quaternions are read in the order they are
 * written.
 */
#include "vehicles/records/record_bytes.h"

#include <cmath>
#include <cstring>

void qzRecordWriter::Short(uint16_t v) {
  Byte(static_cast<uint8_t>(v));
  Byte(static_cast<uint8_t>(v >> 8));
}

void qzRecordWriter::Int(uint32_t v) {
  for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
}

void qzRecordWriter::Float(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Int(v);
}

void qzRecordWriter::Vector(const qzVector3& v) {
  Float(v.x);
  Float(v.y);
  Float(v.z);
}

void qzRecordWriter::Quaternion(const qzQuaternion& q) {
  Float(q.x);
  Float(q.y);
  Float(q.z);
  Float(q.w);
}

uint16_t qzRecordReader::Short() {
  const uint16_t low = Byte();
  // The low byte is read in its own statement because the operands of | have no fixed order: 0x34
  // then 0x12 gives 0x1234.
  return static_cast<uint16_t>(low | (Byte() << 8));
}

uint32_t qzRecordReader::Int() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
  return v;
}

float qzRecordReader::Float(float limit) {
  const int32_t at = at_;
  const uint32_t v = Int();
  float f;
  std::memcpy(&f, &v, 4);
  // Keeps the offset where the float began, unless the reader is already bad. The value is
  // returned even when it fails.
  if (!Bad() && !(std::isfinite(f) && std::fabs(f) <= limit)) badAt_ = at;
  return f;
}

qzVector3 qzRecordReader::Vector(float limit) {
  qzVector3 v;
  v.x = Float(limit);
  v.y = Float(limit);
  v.z = Float(limit);
  return v;
}

qzQuaternion qzRecordReader::Quaternion(float limit) {
  qzQuaternion q;
  q.x = Float(limit);
  q.y = Float(limit);
  q.z = Float(limit);
  q.w = Float(limit);
  return q;
}
