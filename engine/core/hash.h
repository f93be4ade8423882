// Name hashes: the 32-bit IDs of type and message names (a CRC-32 register
// loop over the name's bytes, XOR the length) and the byte-buffer variants.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/wide_string.h"

namespace qzHashDetail {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
    table[i] = r;
  }
  return table;
}

inline constexpr std::array<uint32_t, 256> kTable = MakeTable();

constexpr uint32_t Register(uint32_t h, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) h = (h << 8) ^ kTable[(static_cast<uint8_t>(text[i]) ^ (h >> 24)) & 0xFF];
  return h;
}

constexpr size_t Length(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace qzHashDetail

// The ID of a narrow name, always 1 or more: a result that is not positive
// is recomputed from start values 1, 2, ... until it is.
constexpr int32_t HashTypeName(const char* name) {
  const size_t length = qzHashDetail::Length(name);
  for (uint32_t seed = 0;; ++seed) {
    const uint32_t r = qzHashDetail::Register(seed, name, length) ^ static_cast<uint32_t>(length);
    if (static_cast<int32_t>(r) >= 1) return static_cast<int32_t>(r);
  }
}

// The same register loop over bytes from a start value, XOR the count; no retry.
uint32_t HashBytes(uint32_t start, const void* bytes, size_t count);

// 0 for an empty name; else HashBytes from 0 over the UTF-16LE bytes of the
// upper-cased name. Keys car names, player bodies and shader names.
int32_t HashNameUpper(const qzWideString& name);
