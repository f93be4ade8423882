/*
 * Checks quaternion building, composition, matrix conversion and interpolation against GLM in
 * double precision. Composition reads left to right, as the engine's matrices do: a.Multiply(b,
 * out) turns by a and then by b, which GLM writes as b * a. Since q and -q are the same rotation,
 * some tests accept either sign, while others use the sign to show which path the code took.
 */
#include "engine/maths/quaternion.h"

#include <cmath>

#include "tests/engine/maths/maths_oracle.h"

namespace {

qzMatrix MatrixOf(const qzQuaternion& q) {
  qzMatrix m;
  q.ToMatrix(m);
  return m;
}

}  // namespace

TEST(Quaternion, AxisAngleAndMatrixFollowTheRowVectorConvention) {
  const qzQuaternion yaw = qzQuaternion::FromAxisAngle({0, 1, 0}, kPi / 2);
  const qzMatrix m = MatrixOf(yaw);
  ExpectNear(qzVector3(1, 0, 0).Transform(m), glm::dvec3(0, 0, -1), "x turns to -z");
  ExpectNear(qzVector3(0, 0, 1).Transform(m), glm::dvec3(1, 0, 0), "z turns to x");

  // The last axis has length 2 and is not normalised first: for angle 0.3 the x component is 2 sin
  // 0.15, about 0.299, so the result is no unit quaternion.
  const qzVector3 axes[] = {{0, 1, 0}, {1, 0, 0}, {0.6f, 0.0f, 0.8f}, {2.0f, 0.0f, 0.0f}};
  for (const qzVector3& axis : axes) {
    for (float angle : {0.3f, -1.2f, 2.5f}) {
      const qzQuaternion q = qzQuaternion::FromAxisAngle(axis, angle);
      ExpectNear(q, GlmAxisAngle(axis, angle), "axis used as given");
    }
  }
  for (const qzQuaternion& q : SampleRotations()) {
    qzMatrix out;
    // A stale translation must be cleared by ToMatrix. MatrixOf hands back whole matrices and
    // relies on that.
    out.m[3][0] = 9.0f;
    q.ToMatrix(out);
    ExpectNear(out, glm::mat4_cast(ToGlm(q)), "rotation rows, no translation");
  }
}

TEST(Quaternion, MultiplyIsTheFirstRotationFollowedByTheSecond) {
  const auto samples = SampleRotations();
  for (const qzQuaternion& a : samples) {
    for (const qzQuaternion& b : samples) {
      qzQuaternion product;
      a.Multiply(b, product);
      ExpectNear(product, ToGlm(b) * ToGlm(a), "Hamilton product b a");
      // Quaternion and matrix products must keep the same order, so that code can switch between
      // the two forms.
      ExpectNear(MatrixOf(product), ToGlm(MatrixOf(a) * MatrixOf(b)), "matrix of the product");
      qzQuaternion inPlace = a;
      inPlace.MultiplyBy(b);
      EXPECT_EQ(inPlace, product);
      // The operand is overwritten here, so Multiply has to read all its inputs before it stores a
      // component.
      qzQuaternion intoOther = b;
      a.Multiply(intoOther, intoOther);
      EXPECT_EQ(intoOther, product) << "the output may be the operand";
    }
  }
  const qzQuaternion q1 = qzQuaternion::FromAxisAngle({0, 1, 0}, 0.7f);
  const qzQuaternion q2 = qzQuaternion::FromAxisAngle({1, 0, 0}, -1.1f);
  qzQuaternion q12;
  q1.Multiply(q2, q12);
  ExpectNear(MatrixOf(q12), ToGlm(MatrixOf(q1) * MatrixOf(q2)), "matrix(q1) x matrix(q2)");
}

TEST(Quaternion, FixedAxisAppliesAfterAndAxisAngleBefore) {
  const qzVector3 axis(0.0f, 0.6f, 0.8f);
  const float angle = 0.9f;
  qzQuaternion fixed, local;
  fixed.RotateAboutFixedAxis(axis, angle);
  local.RotateAxisAngle(axis, angle);
  EXPECT_EQ(fixed, local) << "the same on the identity";

  const qzQuaternion start = SampleRotations()[2];
  fixed = start;
  local = start;
  fixed.RotateAboutFixedAxis(axis, angle);
  local.RotateAxisAngle(axis, angle);
  ExpectNear(fixed, GlmAxisAngle(axis, angle) * ToGlm(start), "after the existing rotation");
  ExpectNear(local, ToGlm(start) * GlmAxisAngle(axis, angle), "before the existing rotation");
  // If the two rotations nearly commuted, a mixed-up order would pass the checks above. This shows
  // that order matters for the chosen values.
  EXPECT_GT(std::fabs(fixed.x - local.x) + std::fabs(fixed.y - local.y) + std::fabs(fixed.z - local.z), 0.1f);

  struct Named {
    // These shortcuts are all held to the fixed-axis order, applied after the existing rotation,
    // also where the name does not say so. RotateAboutNegX turns about (-1, 0, 0).
    void (qzQuaternion::*rotate)(float);
    qzVector3 axis;
  };
  for (const Named& n :
       {Named{&qzQuaternion::RotateAboutFixedY, {0, 1, 0}}, Named{&qzQuaternion::RotateAboutZ, {0, 0, 1}},
        Named{&qzQuaternion::RotateAboutNegX, {-1, 0, 0}}}) {
    qzQuaternion q = start, expected = start;
    (q.*n.rotate)(0.4f);
    expected.RotateAboutFixedAxis(n.axis, 0.4f);
    EXPECT_EQ(q, expected);
  }
}

TEST(Quaternion, ConjugateAndNormalize) {
  qzQuaternion q(1, -2, 3, 4), out;
  q.Conjugate(out);
  EXPECT_EQ(out, qzQuaternion(-1, 2, -3, 4));
  q.Normalize();
  // The engine's constructor takes x, y, z, w while GLM's takes w first, so (1, -2, 3, 4) is
  // written as (4, 1, -2, 3).
  ExpectNear(q, glm::normalize(glm::dquat(4, 1, -2, 3)));
}

TEST(Quaternion, FromMatrixRoundTripsEveryBranch) {
  for (const qzQuaternion& q : SampleRotations()) {
    qzQuaternion back;
    back.FromMatrix(MatrixOf(q));
    glm::dquat expected = glm::quat_cast(ToGlm(MatrixOf(q)));
    // FromMatrix may settle on the opposite sign from GLM, so the expected value is flipped into
    // the same hemisphere before comparing.
    if (glm::dot(expected, ToGlm(back)) < 0) expected = -expected;
    ExpectNear(back, expected, "GLM's conversion, up to sign");
    EXPECT_NEAR(std::fabs(glm::dot(ToGlm(back), ToGlm(q))), 1.0, kTolerance) << "q or -q";
  }

  // Exact matrices on the branch boundaries: the sign of the answer shows
  // which branch ran (each branch makes its own component positive).
  struct Case {
    const char* what;
    float rows[3][3];
    qzQuaternion expected;
  };
  const float h = std::sqrt(0.5f);
  // In the first case the trace is 0 and w comes out as +0.5; the x branch would have returned the
  // negated quaternion, with x = +0.5. Likewise a z branch in the sixth case would give (-h, 0, h,
  // 0).
  const Case cases[] = {
      {"trace exactly 0 takes the w branch", {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {-0.5f, 0.5f, 0.5f, 0.5f}},
      {"x branch", {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {1, 0, 0, 0}},
      {"y branch", {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 1, 0, 0}},
      {"z branch", {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0, 1, 0}},
      {"equal m00 and m11 take the x branch", {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}, {h, -h, 0, 0}},
      {"m22 equal to m00 stays in the x branch", {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {h, 0, -h, 0}},
      {"m22 equal to m11 stays in the y branch", {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {0, h, -h, 0}},
  };
  for (const Case& c : cases) {
    qzMatrix m;
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) m.m[r][col] = c.rows[r][col];
    qzQuaternion q;
    q.FromMatrix(m);
    // No sign is flipped here, unlike in the round trip above, because the sign is what identifies
    // the branch.
    ExpectNear(q, ToGlm(c.expected), c.what);
  }
}

TEST(Quaternion, SlerpFollowsD3dx) {
  const auto samples = SampleRotations();
  for (const qzQuaternion& a : samples) {
    for (const qzQuaternion& b : samples) {
      for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        qzQuaternion out;
        a.Slerp(b, t, out);
        // GLM also takes the shorter arc; the engine then normalises.
        ExpectNear(out, glm::normalize(glm::slerp(ToGlm(a), ToGlm(b), double(t))), "slerp");
      }
    }
  }

  const qzQuaternion a = samples[0], b = samples[3];
  ASSERT_LT(glm::dot(ToGlm(a), ToGlm(b)), 0.0) << "the pair must lie on opposite hemispheres";
  qzQuaternion end;
  a.Slerp(b, 1.0f, end);
  ExpectNear(end, -ToGlm(b), "the shorter arc ends at -b, the same rotation");

  struct Clamp {
    // same is t clamped to 0..1. Both calls then run the same arithmetic, so the results can be
    // compared exactly.
    float t, same;
  };
  for (const Clamp& c : {Clamp{-1.0f, 0.0f}, Clamp{2.0f, 1.0f}, Clamp{-1e9f, 0.0f}}) {
    qzQuaternion out, expected;
    a.Slerp(samples[1], c.t, out);
    a.Slerp(samples[1], c.same, expected);
    EXPECT_EQ(out, expected) << "t = " << c.t;
  }

  // Nearly parallel inputs blend linearly instead of dividing by a vanishing sine.
  const qzQuaternion near1 = qzQuaternion::FromAxisAngle({0, 1, 0}, 0.001f);
  qzQuaternion out;
  qzQuaternion::Identity.Slerp(near1, 0.5f, out);
  ExpectNear(out, GlmAxisAngle({0, 1, 0}, 0.0005), "halfway");
  // The angle between equal inputs is 0, and dividing by its sine would give NaN instead of the
  // identity.
  qzQuaternion::Identity.Slerp(qzQuaternion::Identity, 0.5f, out);
  EXPECT_EQ(out, qzQuaternion::Identity);
}
