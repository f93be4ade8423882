// Little-endian file records laid by hand, field by field, for fixtures that
// must not go through the writers whose files they check.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class ByteRecord {
 public:
  ByteRecord& Raw(const std::string& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  ByteRecord& Byte(uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  ByteRecord& Short(uint16_t v) { return Little(v, 2); }
  ByteRecord& Int(int32_t v) { return Little(static_cast<uint32_t>(v), 4); }
  ByteRecord& Float(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Little(bits, 4);
  }
  ByteRecord& Floats(std::initializer_list<float> values) {
    for (float v : values) Float(v);
    return *this;
  }
  // A stream string: its length as an int32, then one byte per character.
  ByteRecord& String(const std::string& text) { return Int(static_cast<int32_t>(text.size())).Raw(text); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }

 private:
  ByteRecord& Little(uint32_t v, int count) {
    for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::vector<uint8_t> bytes_;
};
