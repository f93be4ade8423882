// The bytes of the vehicles' fixed-size network records: little-endian, as
// every frame. A decoder checks a payload's size before it reads, so neither
// side checks bounds field by field.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

// Writes into a record; the encoders fill every byte.
class qzRecordWriter {
 public:
  explicit qzRecordWriter(uint8_t* bytes) : bytes_(bytes) {}
  void Byte(uint8_t v) { bytes_[at_++] = v; }
  void Short(uint16_t v);
  void Int(uint32_t v);
  void Float(float f);
  void Vector(const qzVector3& v);
  void Quaternion(const qzQuaternion& q);

 private:
  uint8_t* bytes_;
  int32_t at_ = 0;
};

// Reads a record whose size was checked. A float that is not finite, or
// beyond the limit its field allows, makes the record bad: BadAt() is the
// offset of the first such float, so a refusal can say where.
class qzRecordReader {
 public:
  static constexpr float kAnyFinite = std::numeric_limits<float>::max();

  explicit qzRecordReader(const void* data) : bytes_(static_cast<const uint8_t*>(data)) {}
  uint8_t Byte() { return bytes_[at_++]; }
  uint16_t Short();
  uint32_t Int();
  float Float(float limit = kAnyFinite);
  qzVector3 Vector(float limit = kAnyFinite);
  qzQuaternion Quaternion(float limit = kAnyFinite);

  bool Bad() const { return badAt_ >= 0; }
  int32_t BadAt() const { return badAt_; }

 private:
  const uint8_t* bytes_;
  int32_t at_ = 0;
  int32_t badAt_ = -1;
};
