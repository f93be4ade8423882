// A little-endian byte sink for the content tools' file writers: the same
// typed writes as the engine's write stream, into memory, so tests and fuzz
// seeds get the bytes and the tools save them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/matrix.h"

class qzByteWriter {
 public:
  void Byte(uint8_t v) { bytes_.push_back(v); }
  void Short(uint16_t v) {
    Byte(static_cast<uint8_t>(v));
    Byte(static_cast<uint8_t>(v >> 8));
  }
  void Int(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(u >> (8 * i)));
  }
  void Float(float v) {
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    Int(bits);
  }
  void Vector(const qzVector3& v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
  }
  // A 32-bit count, then the low byte of each character.
  void String(const qzWideString& s) {
    Int(static_cast<int32_t>(s.size()));
    for (char16_t c : s) Byte(static_cast<uint8_t>(c));
  }
  void Raw(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  // The "QZ2" tag every engine format starts with.
  void Magic() { Raw("QZ2", 3); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Writes bytes to a host path; false when the file cannot be written.
bool SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes);
