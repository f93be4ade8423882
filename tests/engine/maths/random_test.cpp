#include "engine/maths/random.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The seed whose first draw is r: solves x1 = seed * 214013 + 2531011 with
// x1 >> 16 = r, using the inverse of 214013 modulo 2^32 (Newton's iteration).
uint32_t SeedForFirstDraw(int r) {
  uint32_t inverse = 214013u;
  for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
  return ((static_cast<uint32_t>(r) << 16) - 2531011u) * inverse;
}

std::vector<int> Draw(int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(qzRand());
  return out;
}

}  // namespace

TEST(Random, TheWindowsRuntimeSequence) {
  // The published first values of the Windows rand after srand(1).
  const std::vector<int> seedOne = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

  // A fresh thread starts at seed 1, as every thread does in the Windows runtime,
  // and its draws leave this thread's sequence alone.
  qzSrand(77);
  const int before = qzRand();
  std::vector<int> fresh;
  std::thread([&] { fresh = Draw(10); }).join();
  EXPECT_EQ(fresh, seedOne);
  qzSrand(77);
  EXPECT_EQ(qzRand(), before);

  qzSrand(1);
  EXPECT_EQ(Draw(10), seedOne);
  qzSrand(1);
  EXPECT_EQ(RandomInt(), 41);
  qzSrand(0);
  EXPECT_EQ(Draw(3), (std::vector<int>{38, 7719, 21238}));
}

TEST(Random, RangeEndsAreExact) {
  struct Case {
    float a, b;
  };
  for (const Case& c :
       {Case{0.0f, 1.0f}, Case{0.1f, 0.7f}, Case{5.0f, 10.0f}, Case{-3.3f, 0.001f}, Case{150.0f, 225.0f}}) {
    qzSrand(SeedForFirstDraw(0));
    EXPECT_EQ(RandomRange(c.a, c.b), c.a) << "r = 0";
    qzSrand(SeedForFirstDraw(kRandMax));
    EXPECT_EQ(RandomRange(c.a, c.b), c.b) << "r = 32767";
    qzSrand(5);
    for (int i = 0; i < 1000; ++i) {
      const float v = RandomRange(c.a, c.b);
      ASSERT_GE(v, c.a);
      ASSERT_LE(v, c.b);
    }
  }
  // The range (0, 32767) steps in whole units: it reproduces the draws themselves.
  qzSrand(1);
  EXPECT_EQ(RandomRange(0.0f, 32767.0f), 41.0f);
  EXPECT_EQ(RandomRange(0.0f, 32767.0f), 18467.0f);
  qzSrand(1);
}
