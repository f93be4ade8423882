/*
 * Checks the engine's name hashes against fixed values and against a slow CRC computed bit by bit.
 * The tests xor the length into that register to get what HashBytes must return, then follow how
 * HashTypeName retries results below 1.
 */
#include "engine/core/hash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An independent bitwise CRC register (no table) to check the table-driven one.
uint32_t BitwiseRegister(uint32_t h, const std::string& bytes) {
  for (unsigned char b : bytes) {
    // Each byte enters at the top of the register, highest bit first; a set bit shifted out brings
    // in the polynomial.
    h ^= static_cast<uint32_t>(b) << 24;
    for (int i = 0; i < 8; ++i) h = (h & 0x80000000u) ? (h << 1) ^ 0x04C11DB7u : h << 1;
  }
  return h;
}

}  // namespace

TEST(Hash, KnownValuesAndTheTable) {
  EXPECT_EQ(HashTypeName("abc"), 739719567);
  static_assert(HashTypeName("abc") == 0x2C17398F, "usable at compile time");
  // For byte 1 the single bit is shifted out on the eighth step, which leaves just the polynomial.
  EXPECT_EQ(qzHashDetail::kTable[1], 0x04C11DB7u);
  for (const char* name : {"qzUpdate", "qzSceneAdd", "qzCollision", "x", "a much longer message name"}) {
    const std::string s = name;
    const uint32_t expected = BitwiseRegister(0, s) ^ static_cast<uint32_t>(s.size());
    // Names whose first hash is not positive follow the retry rule, tested below.
    if (static_cast<int32_t>(expected) > 0) {
      EXPECT_EQ(HashTypeName(name), static_cast<int32_t>(expected)) << name;
    }
    EXPECT_EQ(HashBytes(0, s.data(), s.size()), expected) << name;
  }
  EXPECT_EQ(HashBytes(7, "abc", 3), BitwiseRegister(7, "abc") ^ 3u);
}

TEST(Hash, NonPositiveFirstHashesAreRehashed) {
  // Find names whose seed-0 hash is 0 or negative and check the retry rule.
  int checked = 0;
  for (int i = 0; i < 2000 && checked < 20; ++i) {
    const std::string name = "qzName" + std::to_string(i);
    const uint32_t first = BitwiseRegister(0, name) ^ static_cast<uint32_t>(name.size());
    if (static_cast<int32_t>(first) >= 1) continue;
    ++checked;
    // Seeds are tried from 1 upwards until the hash, read as signed, is at least 1.
    uint32_t seed = 1, r;
    while (static_cast<int32_t>(r = BitwiseRegister(seed, name) ^ static_cast<uint32_t>(name.size())) < 1) ++seed;
    EXPECT_EQ(HashTypeName(name.c_str()), static_cast<int32_t>(r)) << name;
  }
  EXPECT_GT(checked, 5);
  // With no bytes and no length the hash equals the seed: 0 is rejected and seed 1 gives 1.
  EXPECT_GE(HashTypeName(""), 1);
}

TEST(Hash, NameUpperIgnoresCase) {
  EXPECT_EQ(HashNameUpper(u"abc"), HashNameUpper(u"ABC"));
  EXPECT_EQ(HashNameUpper(u""), 0);
  // The upper-cased name as 16-bit units, low byte first: six bytes for three letters.
  const char bytes[] = {'A', 0, 'B', 0, 'C', 0};
  EXPECT_EQ(HashNameUpper(u"aBc"), static_cast<int32_t>(HashBytes(0, bytes, 6)));
}
