// Language files built byte by byte for the tests, with a few stored
// (scrambled) texts worked out by hand from the unscrambling rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/wide_string.h"

inline const qzWideString kStoredA = {0xFF7D, 0x0041};           // "A"
inline const qzWideString kStoredHi = {0xFF4E, 0x00B1, 0xFF96};  // "Hi"

struct QzlEntry {
  int32_t key;
  qzWideString stored;
};

// A language file: magic, two unused fields, encoding (1 wide, 0 narrow),
// count, then each entry's key, length and units.
inline std::string QzlBytes(int32_t encoding, int32_t count, const std::vector<QzlEntry>& entries,
                            const char* magic = "QZ2") {
  std::string bytes(magic, 3);
  auto put = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(1);
  put(0);
  put(static_cast<uint32_t>(encoding));
  put(static_cast<uint32_t>(count));
  for (const QzlEntry& e : entries) {
    put(static_cast<uint32_t>(e.key));
    put(static_cast<uint32_t>(e.stored.size()));
    for (char16_t unit : e.stored) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      if (encoding == 1) bytes.push_back(static_cast<char>(unit >> 8));
    }
  }
  return bytes;
}
