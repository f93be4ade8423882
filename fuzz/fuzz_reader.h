// Reads a fuzz input as a byte script: bytes, and floats and vectors drawn
// from a table of values that matter to the code under test (zero, signs,
// limits, NaN, infinity, its own sizes). Past the end every byte is 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/maths/vector3.h"

class FuzzReader {
 public:
  template <size_t N>
  FuzzReader(const uint8_t* data, size_t size, const float (&values)[N])
      : data_(data), size_(size), values_(values), valueCount_(N) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  float Value() { return values_[Byte() % valueCount_]; }
  qzVector3 Vector() {
    const float x = Value(), y = Value(), z = Value();
    return {x, y, z};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  const float* values_;
  size_t valueCount_;
};
