// qzBuffer, the exact-size byte block.
#include "engine/maths/array.h"

#include <cstring>

namespace {

// Allocates, copies and resizes byte blocks of exactly the size asked for. A zero or negative
// count, or a failed malloc, yields null, and the callers then leave the buffer empty. Copy
// assignment builds a temporary and moves it in, which leaves the source untouched.
uint8_t* AllocateBytes(int32_t n) {
  return n > 0 ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n))) : nullptr;
}

}  // namespace

qzBuffer::qzBuffer(const qzBuffer& other) {
  data = AllocateBytes(other.size);
  if (!data) return;
  size = other.size;
  std::memcpy(data, other.data, static_cast<size_t>(size));
}

qzBuffer& qzBuffer::operator=(const qzBuffer& other) {
  if (this != &other) *this = qzBuffer(other);
  return *this;
}

qzBuffer& qzBuffer::operator=(qzBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    std::swap(data, other.data);
    std::swap(size, other.size);
  }
  return *this;
}

void qzBuffer::Assign(int32_t n, uint8_t value) {
  Free();
  data = AllocateBytes(n);
  if (!data) return;
  size = n;
  std::memset(data, value, static_cast<size_t>(size));
}

void qzBuffer::Resize(int32_t n, uint8_t value) {
  // The old block stays alive until its kept bytes are copied. Growing from 4 to 6 copies 4 bytes
  // and sets the 2 at offset 4.
  uint8_t* block = AllocateBytes(n);
  const int32_t newSize = block ? n : 0;
  const int32_t kept = size < newSize ? size : newSize;
  if (kept > 0) std::memcpy(block, data, static_cast<size_t>(kept));
  if (newSize > kept) std::memset(block + kept, value, static_cast<size_t>(newSize - kept));
  Free();
  data = block;
  size = newSize;
}

void qzBuffer::Free() {
  std::free(data);
  data = nullptr;
  size = 0;
}
