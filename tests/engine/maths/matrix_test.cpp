/*
 * Checks the engine's matrix, which multiplies row vectors, against GLM working in double
 * precision. ToGlm carries each engine matrix over to GLM's column-vector order, so a product a *
 * b is expected as ToGlm(b) * ToGlm(a). Builders are run on a matrix filled with a marker value,
 * and exact comparisons then show which elements they left alone.
 */
#include "engine/maths/matrix.h"

#include <cmath>

#include "tests/engine/maths/maths_oracle.h"

namespace {

// A general affine matrix (rotation, non-uniform scale, translation) and a
// second one, so products are not symmetric by accident.
qzMatrix General(int i) {
  // The index must be valid for SampleRotations; the tests pass 0 to 3. Scale works after the
  // rigid part, so it stretches the translation too: for i = 2 the position (3, -2, 5) scaled by
  // (3, 0.5, 2) ends as (9, -1, 10).
  qzMatrix m = RigidMatrix(SampleRotations()[i], {1.5f * i, -2.0f, 3.0f + i});
  m.Scale({1.0f + i, 0.5f, 2.0f});
  return m;
}

// Every element set to a marker, to show which ones an operation leaves alone.
qzMatrix Marked() {
  qzMatrix m;
  // 7 is exact in a float and differs from the 0 and 1 of an identity, so EXPECT_EQ can tell an
  // untouched element from a reset one.
  for (auto& row : m.m)
    for (float& e : row) e = 7.0f;
  return m;
}

// The length and dot checks would accept a mirrored frame as well; only the determinant tells +1
// from -1. Row 3 and the fourth column are not read, so markers there do no harm.
void ExpectOrthonormalRows(const qzMatrix& m) {
  const qzVector3 r0(m.m[0][0], m.m[0][1], m.m[0][2]), r1(m.m[1][0], m.m[1][1], m.m[1][2]),
      r2(m.m[2][0], m.m[2][1], m.m[2][2]);
  EXPECT_NEAR(r0.Length(), 1.0f, 1e-5f);
  EXPECT_NEAR(r1.Length(), 1.0f, 1e-5f);
  EXPECT_NEAR(r2.Length(), 1.0f, 1e-5f);
  EXPECT_NEAR(Dot(r0, r1), 0.0f, 1e-5f);
  EXPECT_NEAR(Dot(r1, r2), 0.0f, 1e-5f);
  EXPECT_NEAR(Dot(r0, r2), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::determinant(glm::dmat3(ToGlm(m))), 1.0, 1e-5) << "a rotation, not a reflection";
}

}  // namespace

TEST(Matrix, ProductAppliesTheLeftMatrixFirst) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const qzMatrix a = General(i), b = General(j);
      const qzMatrix ab = a * b;
      ExpectNear(ab, ToGlm(b) * ToGlm(a), "a x b");
      const qzVector3 p(0.5f, -1.0f, 2.0f);
      // Two separate transforms give the meaning of the product without relying on GLM's order of
      // factors.
      ExpectNear(p.Transform(ab), ToGlm(p.Transform(a).Transform(b)), "transforming by a, then by b");
      qzMatrix inPlace = a;
      inPlace *= b;
      EXPECT_EQ(inPlace, ab);
    }
  }
}

TEST(Matrix, BuildersAgainstGlm) {
  const qzVector3 v(2.0f, -3.0f, 0.5f), axis(0.0f, 0.6f, 0.8f);
  const float angle = 1.1f;
  const glm::dmat4 translation = glm::translate(glm::dmat4(1.0), ToGlm(v));
  const glm::dmat4 rotation = glm::mat4_cast(GlmAxisAngle(axis, angle));
  for (int i = 0; i < 4; ++i) {
    const qzMatrix start = General(i);
    const glm::dmat4 g = ToGlm(start);
    struct Case {
      const char* what;
      // The lambdas capture nothing, which lets them convert to this plain function pointer.
      // Values therefore arrive as arguments, and a case leaves unnamed the ones it does not need.
      void (*apply)(qzMatrix&, const qzVector3&, const qzVector3&, float);
      glm::dmat4 expected;
    };
    // In GLM's order a factor to the left of g acts after the start matrix. "this x T" is
    // therefore expected as translation * g, and "T x this" as g * translation.
    const Case cases[] = {
        {"Translate: this x T(v)", [](qzMatrix& m, const qzVector3& v, const qzVector3&, float) { m.Translate(v); },
         translation * g},
        {"Scale: this x S(v)", [](qzMatrix& m, const qzVector3& v, const qzVector3&, float) { m.Scale(v); },
         glm::scale(glm::dmat4(1.0), ToGlm(v)) * g},
        {"PreTranslate: T(v) x this",
         [](qzMatrix& m, const qzVector3& v, const qzVector3&, float) { m.PreTranslate(v); }, g * translation},
        {"PostRotateAxis: this x R",
         [](qzMatrix& m, const qzVector3&, const qzVector3& axis, float a) { m.PostRotateAxis(axis, a); },
         rotation * g},
        {"PreRotateAxis: R x this",
         [](qzMatrix& m, const qzVector3&, const qzVector3& axis, float a) { m.PreRotateAxis(axis, a); }, g * rotation},
    };
    for (const Case& c : cases) {
      qzMatrix m = start;
      c.apply(m, v, axis, angle);
      ExpectNear(m, c.expected, c.what);
    }
  }

  const qzQuaternion q = SampleRotations()[3];
  // Starting from markers makes the full comparison fail if the builder leaves an element
  // unwritten.
  qzMatrix m = Marked();
  m.FromQuaternionTranslation(q, v);
  ExpectNear(m, translation * glm::mat4_cast(ToGlm(q)), "rotation, then the position");
  m = Marked();
  m.FromAxisAngleTranslation(axis, angle, v);
  ExpectNear(m, translation * rotation, "axis-angle rotation, then the position");
  m = Marked();
  m.SetRotation(q);
  // The last argument limits the comparison to three rows, since row 3 still holds the marker.
  ExpectNear(m, glm::mat4_cast(ToGlm(q)), "SetRotation writes rows 0-2", 3);
  EXPECT_EQ(m.m[3][0], 7.0f) << "and keeps row 3";
  EXPECT_EQ(m.m[3][3], 7.0f);

  qzMatrix3 r;
  qzQuaternion::FromAxisAngle(axis, angle).ToMatrix(m);
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 4; ++c) r.m[row][c] = m.m[row][c];
  ExpectNear(qzMatrix(r, v), translation * rotation, "from a qzMatrix3 and a position");
  ExpectNear(qzMatrix(qzMatrix3::Identity, v), translation, "identity rotation");
}

TEST(Matrix, RotationOnlyProductsKeepRowThree) {
  const qzMatrix a = General(1), b = General(2);
  qzMatrix out = Marked();
  a.MultiplyRotation(b, out);
  // GLM's first index is the column, and engine row r becomes GLM column r, so product[r][c] and
  // out.m[r][c] are the same element.
  const glm::dmat3 product = glm::dmat3(ToGlm(b)) * glm::dmat3(ToGlm(a));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.m[r][c], product[r][c], kTolerance) << r << c;
    EXPECT_EQ(out.m[r][3], 0.0f);
    EXPECT_EQ(out.m[3][r], 7.0f) << "row 3 is not written";
  }

  const qzVector3 axis(1.0f, 0.0f, 0.0f);
  qzMatrix rotated = a;
  // RotateAxis turns only the rotation part. PostRotateAxis, tested above, multiplies the whole
  // matrix and so swings the translation round as well.
  rotated.RotateAxis(axis, 0.8f);
  const glm::dmat3 expected = glm::dmat3(glm::mat4_cast(GlmAxisAngle(axis, 0.8))) * glm::dmat3(ToGlm(a));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rotated.m[r][c], expected[r][c], kTolerance) << r << c;
  for (int c = 0; c < 4; ++c) EXPECT_EQ(rotated.m[3][c], a.m[3][c]) << "row 3 untouched";
}

TEST(Matrix, TransposeAndRigidInverse) {
  const qzMatrix a = General(2);
  qzMatrix t;
  a.Transpose(t);
  ExpectNear(t, glm::transpose(ToGlm(a)), "transpose");
  qzMatrix self = a;
  self.Transpose(self);
  EXPECT_EQ(self, t) << "the output may be the matrix itself";

  qzMatrix3 r3 = qzMatrix3::Identity, r3t;
  r3.m[0][1] = 2.0f;
  r3.m[2][0] = -3.0f;
  r3.Transpose(r3t);
  EXPECT_EQ(r3t.m[1][0], 2.0f);
  EXPECT_EQ(r3t.m[0][2], -3.0f);
  EXPECT_EQ(r3t.m[0][1], 0.0f);
  for (const auto& row : r3t.m) EXPECT_EQ(row[3], 0.0f);

  for (const qzQuaternion& q : SampleRotations()) {
    const qzMatrix rigid = RigidMatrix(q, {4.0f, -5.0f, 6.0f});
    // For p' = p R + t the inverse is p = p' R^T - t R^T, so row 3 must be rotated as well as
    // negated. The markers show that all sixteen elements are written.
    qzMatrix inverse = Marked();
    rigid.GetRigidInverse(inverse);
    ExpectNear(inverse, glm::inverse(ToGlm(rigid)), "inverse");
    ExpectNear(inverse * rigid, glm::dmat4(1.0), "inverse x m is the identity");
  }
}

TEST(Matrix, FrameBuilders) {
  // A yaw by a: forward (sin a, 0, cos a) with the world up gives the rotation q(y, a).
  for (float a : {0.0f, 0.5f, 3.14159265f, -2.0f}) {
    const qzVector3 forward(std::sin(a), 0.0f, std::cos(a));
    const glm::dmat4 yaw = glm::mat4_cast(GlmAxisAngle({0, 1, 0}, a));
    qzMatrix m;  // callers start from an identity
    qzMatrix::FromForward(forward, m);
    ExpectNear(m, yaw, "FromForward");
    // The builders write only the nine rotation elements, so the rest of the yaw matrix has to
    // come from an identity set beforehand.
    m = qzMatrix::Identity;
    qzMatrix::FromUpForward(forward, {0, 1, 0}, m);
    ExpectNear(m, yaw, "FromUpForward");
  }

  // Inputs of other lengths: FromForwardUp leaves row 1 unnormalised, FromUpForward
  // keeps up as given and normalises row 2.
  struct Case {
    const char* what;
    // Both builders take forward first and up second, including FromUpForward, whose name reads
    // the other way round.
    void (*build)(const qzVector3&, const qzVector3&, qzMatrix&);
    qzVector3 forward, up, rows[3];
  };
  // In the first case (0, 0, 2) x (1, 0, 0) = (0, 2, 0), so row 1 inherits forward's length. In
  // the second, up x forward = (1.6, 0, -1.2), which normalises to row 0, (0.8, 0, -0.6).
  const Case cases[] = {
      {"FromForwardUp", qzMatrix::FromForwardUp, {0, 0, 2}, {0, 1, 0}, {{1, 0, 0}, {0, 2, 0}, {0, 0, 2}}},
      {"FromUpForward",
       qzMatrix::FromUpForward,
       {0.6f, 0.0f, 0.8f},
       {0, 2, 0},
       {{0.8f, 0.0f, -0.6f}, {0, 2, 0}, {0.6f, 0.0f, 0.8f}}},
  };
  for (const Case& c : cases) {
    qzMatrix m;
    c.build(c.forward, c.up, m);
    for (int r = 0; r < 3; ++r) ExpectNear(qzVector3(m.m[r][0], m.m[r][1], m.m[r][2]), ToGlm(c.rows[r]), c.what);
  }

  // Tilted inputs: the named row is kept exactly, the others complete a rotation,
  // and only the nine rotation elements are written.
  const qzVector3 forward(0.48f, 0.6f, 0.64f), up(0.0f, 0.8f, -0.6f);
  // Both inputs have unit length but are not perpendicular: their dot product is 0.48 - 0.384 =
  // 0.096. One of them has to give way, up in FromForwardUp and forward in FromUpForward.
  qzMatrix m = Marked();
  qzMatrix::FromForwardUp(forward, up, m);
  EXPECT_EQ(qzVector3(m.m[2][0], m.m[2][1], m.m[2][2]), forward);
  ExpectOrthonormalRows(m);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(m.m[r][3], 7.0f);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[3][c], 7.0f);

  const qzVector3 level(0.6f, 0.0f, 0.8f);
  m = Marked();
  qzMatrix::FromUpForward(level, {0, 1, 0}, m);
  ExpectOrthonormalRows(m);
  // m is not marked again, so the check of row 3 below covers both FromUpForward calls.
  qzMatrix::FromUpForward(forward, up, m);
  EXPECT_EQ(qzVector3(m.m[1][0], m.m[1][1], m.m[1][2]), up);
  ExpectOrthonormalRows(m);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[3][c], 7.0f);
}
