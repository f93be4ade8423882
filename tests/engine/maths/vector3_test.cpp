/*
 * Compares vector arithmetic with GLM in double precision and fixes by hand the cases GLM does not
 * settle, such as normalising a zero vector. Vectors are rows multiplied from the left, so a
 * matrix keeps its translation in row 3.
 */
#include "engine/maths/vector3.h"

#include "tests/engine/maths/maths_oracle.h"

namespace {

const qzVector3 kVectors[] = {{1.0f, 2.0f, 3.0f}, {-4.5f, 0.25f, 7.0f}, {0.0f, -3.0f, 0.5f}, {1e3f, -2e2f, 5.0f}};

}  // namespace

TEST(Vector3, ArithmeticAgainstGlm) {
  for (const qzVector3& a : kVectors) {
    for (const qzVector3& b : kVectors) {
      ExpectNear(a + b, ToGlm(a) + ToGlm(b), "sum");
      ExpectNear(a - b, ToGlm(a) - ToGlm(b), "difference");
      qzVector3 cross;
      a.Cross(b, cross);
      ExpectNear(cross, glm::cross(ToGlm(a), ToGlm(b)), "cross");
      qzVector3 inPlace = a;
      // With the output aliased, writing x too early would spoil the y and z terms that still need
      // the old value.
      inPlace.Cross(b, inPlace);
      EXPECT_EQ(inPlace, cross) << "the output may be the vector itself";
      // The last vector dotted with itself gives 1040025, where neighbouring floats lie 0.0625
      // apart, so this tolerance demands the exact result there.
      EXPECT_NEAR(Dot(a, b), glm::dot(ToGlm(a), ToGlm(b)), 1e-2);
    }
    EXPECT_NEAR(a.Length(), glm::length(ToGlm(a)), 1e-3);
    ExpectNear(a * 2.5f, ToGlm(a) * 2.5, "scaled");
    ExpectNear(a / 4.0f, ToGlm(a) / 4.0, "divided");
    qzVector3 scaled = a;
    scaled *= -3.0f;
    ExpectNear(scaled, ToGlm(a) * -3.0, "scaled in place");
    EXPECT_EQ(a.Negated(), qzVector3(-a.x, -a.y, -a.z));
    qzVector3 unit = a;
    unit.Normalize();
    ExpectNear(unit, glm::normalize(ToGlm(a)), "normalised");
  }
}

TEST(Vector3, NormalizeEdgeCases) {
  struct Case {
    qzVector3 in, out;
  };
  // A zero vector, negative zero included, becomes (0, 0, 1) instead of being divided by its zero
  // length.
  for (const Case& c : {Case{{0, 0, 0}, {0, 0, 1}}, Case{{0, 3, 4}, {0, 0.6f, 0.8f}}, Case{{-0.0f, 0, 0}, {0, 0, 1}},
                        Case{{0, 0, -2}, {0, 0, -1}}}) {
    qzVector3 v = c.in;
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, c.out.x);
    EXPECT_FLOAT_EQ(v.y, c.out.y);
    EXPECT_FLOAT_EQ(v.z, c.out.z);
  }
}

TEST(Vector3, TransformIsTheRowVectorTimesTheMatrix) {
  qzMatrix shift;
  shift.m[3][0] = 10.0f;
  shift.m[3][1] = 20.0f;
  shift.m[3][2] = 30.0f;
  EXPECT_EQ(qzVector3(1, 2, 3).Transform(shift), qzVector3(11, 22, 33));
  EXPECT_EQ(qzVector3(1, 2, 3).TransformNormal(shift), qzVector3(1, 2, 3)) << "a direction ignores row 3";

  // A general affine matrix: the point takes row 3, the direction only rows 0-2,
  // and the fourth column (a projective w) is never divided by.
  qzMatrix m = RigidMatrix(SampleRotations()[1], {5, -6, 7});
  m.Scale({2, 3, 0.5f});
  // With these two entries the point (1, 2, 3) would get w = 0.25 + 4 = 4.25, so any division by w
  // would show clearly.
  m.m[0][3] = 0.25f;
  m.m[3][3] = 4.0f;
  for (const qzVector3& p : kVectors) {
    const glm::dvec4 point = ToGlm(m) * glm::dvec4(ToGlm(p), 1.0);
    ExpectNear(p.Transform(m), glm::dvec3(point), "point");
    ExpectNear(p.TransformNormal(m), glm::dmat3(ToGlm(m)) * ToGlm(p), "direction");
  }
}

TEST(Vector3, LerpClampsItsParameter) {
  const qzVector3 a(1, 2, 3), b(5, -2, 4);
  struct Case {
    float t;
    qzVector3 expected;
  };
  // At t = 0.25 the result is (1 + 1, 2 - 1, 3 + 0.25). These numbers are exact in floats, which
  // permits EXPECT_EQ.
  for (const Case& c : {Case{0.0f, a}, Case{1.0f, b}, Case{0.25f, {2, 1, 3.25f}}, Case{-1.0f, a}, Case{7.0f, b}}) {
    EXPECT_EQ(Lerp(a, b, c.t), c.expected) << "t = " << c.t;
    EXPECT_EQ(LerpClamped(a, b, c.t), c.expected) << "t = " << c.t;
  }
}
