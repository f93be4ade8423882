/*
 * Pins down the edge behaviour of the small value types and scalar helpers with hand-worked
 * numbers. Rectangles include their left and top edges but not the right and bottom ones,
 * conversions to integers drop the fraction, and both interpolation helpers clamp their parameter.
 */
#include "engine/maths/small_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(SmallTypes, RectanglesExcludeTheirRightAndBottomEdges) {
  const qzRect rect{0, 0, 10, 10};
  const qzIntRect intRect{0, 0, 10, 10};
  struct Case {
    float x, y;
    bool inside;
  };
  for (const Case& c : {Case{0, 0, true}, Case{9.5f, 9.5f, true}, Case{10, 5, false}, Case{5, 10, false},
                        Case{-0.1f, 5, false}, Case{5, -1, false}}) {
    EXPECT_EQ(rect.Contains({c.x, c.y}), c.inside) << c.x << ", " << c.y;
  }
  // These cases hold whole numbers only, so the casts to int32_t below lose nothing.
  for (const Case& c :
       {Case{0, 0, true}, Case{9, 9, true}, Case{10, 5, false}, Case{5, 10, false}, Case{-1, 0, false}}) {
    EXPECT_EQ(intRect.Contains({static_cast<int32_t>(c.x), static_cast<int32_t>(c.y)}), c.inside) << c.x << ", " << c.y;
  }

  // The members run left, top, right, bottom, so the extent is 50 - 10 = 40 by 25 - 20 = 5.
  const qzVector2 extent = RectExtent({10.0f, 20.0f, 50.0f, 25.0f});
  EXPECT_EQ(extent.x, 40.0f);
  EXPECT_EQ(extent.y, 5.0f);
}

TEST(SmallTypes, FloatToIntegerTruncatesTowardZero) {
  // Rounding down would give -2 and -1 for -1.7 and -0.5; truncation gives -1 and 0.
  const qzIntRect r = qzRect{-1.7f, 2.9f, 3.999f, -0.5f}.ToIntRect();
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.bottom, 0);
  const qzRect back = qzIntRect{-3, 4, 5, 6}.ToRect();
  EXPECT_EQ(back.left, -3.0f);
  EXPECT_EQ(back.bottom, 6.0f);
  const qzIntPoint p = qzVector2{-2.5f, 7.99f}.ToPoint();
  EXPECT_EQ(p.x, -2);
  EXPECT_EQ(p.y, 7);

  // Values no 32-bit integer holds give the x86 conversion's answer, never undefined behaviour.
  for (float huge : {3e9f, -3e9f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    EXPECT_EQ(TruncateToInt(huge), INT32_MIN) << huge;
  // -2^31 is itself a valid integer, so here INT32_MIN is the true value and no overflow answer.
  EXPECT_EQ(TruncateToInt(-2147483648.0f), INT32_MIN);
  // 2^31 - 128 is the largest float below 2^31, so it is the last value that must still convert
  // normally.
  EXPECT_EQ(TruncateToInt(2147483520.0f), 2147483520);
}

TEST(SmallTypes, ColoursAndPlanes) {
  // The colour bytes are divided by 255, while alpha is already a fraction and passes unchanged.
  const qzColour c = qzColour::FromBytes(255, 0, 128, 0.5f);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_EQ(c.g, 0.0f);
  EXPECT_FLOAT_EQ(c.b, 128.0f / 255.0f);
  EXPECT_EQ(c.a, 0.5f);
  const qzColour tinted = qzColour{1.0f, 0.5f, 0.25f, 1.0f} * qzColour{0.5f, 0.5f, 0.5f, 0.2f};
  EXPECT_FLOAT_EQ(tinted.r, 0.5f);
  EXPECT_FLOAT_EQ(tinted.g, 0.25f);
  EXPECT_FLOAT_EQ(tinted.b, 0.125f);
  EXPECT_FLOAT_EQ(tinted.a, 0.2f);

  // The point comes first and the normal second, despite the name. With d = normal . point, points
  // on the plane satisfy normal . p = d, not normal . p + d = 0.
  const qzPlane plane = qzPlane::FromNormalPoint({3, 4, 5}, {0, 1, 0});
  EXPECT_EQ(plane.normal, qzVector3(0, 1, 0));
  EXPECT_EQ(plane.d, 4.0f) << "normal . point";
}

TEST(SmallTypes, ClampSignAndLerp) {
  struct ClampCase {
    float v, low, high, expected;
  };
  for (const ClampCase& c : {ClampCase{5, 0, 10, 5}, ClampCase{-1, 0, 10, 0}, ClampCase{11, 0, 10, 10},
                             ClampCase{0, 0, 10, 0}, ClampCase{10, 0, 10, 10}}) {
    EXPECT_EQ(Clamp(c.v, c.low, c.high), c.expected) << c.v;
  }
  EXPECT_EQ(Clamp(40, -25, 25), 25);
  EXPECT_EQ(Clamp(-30.5f, -25, 25), -25.0f) << "the value's type decides";

  struct SignCase {
    float v;
    int expected;
  };
  // NaN is neither above nor below zero, so it yields 0, as both zeros do.
  for (const SignCase& c : {SignCase{3.5f, 1}, SignCase{-0.001f, -1}, SignCase{0.0f, 0}, SignCase{-0.0f, 0},
                            SignCase{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    EXPECT_EQ(Sign(c.v), c.expected) << c.v;
  }

  struct LerpCase {
    float a, b, t, expected;
  };
  for (const LerpCase& c :
       {LerpCase{2, 6, 0.25f, 3}, LerpCase{2, 6, -1, 2}, LerpCase{2, 6, 3, 6}, LerpCase{6, 2, 0.5f, 4}}) {
    EXPECT_EQ(LerpClamped(c.a, c.b, c.t), c.expected) << c.t;
    // Lerp clamps as well, although only the other name says so: t = 3 stops at 6.
    EXPECT_EQ(Lerp(c.a, c.b, c.t), c.expected) << c.t;
  }
}
