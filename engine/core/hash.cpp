/*
 * Hashes byte buffers with a table-driven CRC loop, and names through their upper-cased bytes.
 */
#include "engine/core/hash.h"

uint32_t HashBytes(uint32_t start, const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t h = start;
  for (size_t i = 0; i < count; ++i) h = (h << 8) ^ qzHashDetail::kTable[(p[i] ^ (h >> 24)) & 0xFF];
  // From start 0, zero bytes leave the register at 0; the count tells such runs apart.
  return h ^ static_cast<uint32_t>(count);
}

int32_t HashNameUpper(const qzWideString& name) {
  if (name.empty()) return 0;
  qzWideString upper = name;
  qzWideUpper(upper);
  std::string bytes(upper.size() * 2, '\0');
  // Splitting by hand keeps the byte order fixed on every machine.
  for (size_t i = 0; i < upper.size(); ++i) {
    bytes[i * 2] = static_cast<char>(upper[i] & 0xFF);
    bytes[i * 2 + 1] = static_cast<char>(upper[i] >> 8);
  }
  return static_cast<int32_t>(HashBytes(0, bytes.data(), bytes.size()));
}
