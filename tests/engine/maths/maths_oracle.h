// GLM, in double precision, as the independent oracle for the maths tests.
// A row-vector qzMatrix holds the same 16 numbers as GLM's column-vector
// matrix of the same transform (m[r][c] is GLM's [column r][row c]), so
// our A x B (A first) is GLM's B * A.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/maths/matrix.h"

inline glm::dvec3 ToGlm(const qzVector3& v) { return {v.x, v.y, v.z}; }
inline glm::dquat ToGlm(const qzQuaternion& q) { return {q.w, q.x, q.y, q.z}; }
inline glm::dmat4 ToGlm(const qzMatrix& m) {
  glm::dmat4 g;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) g[r][c] = m.m[r][c];
  return g;
}
inline glm::dmat4 ToGlm(const qzMatrix3& m) {
  glm::dmat4 g(1.0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) g[r][c] = m.m[r][c];
  return g;
}

inline glm::dquat GlmAxisAngle(const qzVector3& axis, double angle) {
  // The axis as given, not normalised, as the engine's q(axis, angle).
  const double s = std::sin(angle / 2);
  return {std::cos(angle / 2), axis.x * s, axis.y * s, axis.z * s};
}

constexpr double kTolerance = 2e-5;

// Single precision against double: relative for large values, absolute near 0.
inline double Tolerance(double expected) { return kTolerance * std::max(1.0, std::fabs(expected)); }

inline void ExpectNear(const qzVector3& v, const glm::dvec3& g, const char* what = "") {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR((&v.x)[i], g[i], Tolerance(g[i])) << what << " component " << i;
}
inline void ExpectNear(const qzQuaternion& q, const glm::dquat& g, const char* what = "") {
  EXPECT_NEAR(q.x, g.x, kTolerance) << what;
  EXPECT_NEAR(q.y, g.y, kTolerance) << what;
  EXPECT_NEAR(q.z, g.z, kTolerance) << what;
  EXPECT_NEAR(q.w, g.w, kTolerance) << what;
}
// Rows 0 to rows - 1 of m against the same rows of g.
inline void ExpectNear(const qzMatrix& m, const glm::dmat4& g, const char* what = "", int rows = 4) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], g[r][c], Tolerance(g[r][c])) << what << " m" << r << c;
}

// A spread of unit quaternions, general enough that no element of their
// matrices is 0 or 1 and every branch of FromMatrix is taken.
inline std::vector<qzQuaternion> SampleRotations() {
  std::vector<qzQuaternion> out;
  const float raw[][4] = {{0.1f, 0.2f, 0.3f, 0.9f},  {0.7f, -0.2f, 0.1f, 0.3f}, {-0.2f, 0.8f, 0.3f, -0.1f},
                          {0.3f, 0.1f, -0.9f, 0.2f}, {-0.5f, 0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  for (const auto& r : raw) {
    qzQuaternion q(r[0], r[1], r[2], r[3]);
    q.Normalize();
    out.push_back(q);
  }
  return out;
}

// A rotation-plus-translation matrix from a sample rotation.
inline qzMatrix RigidMatrix(const qzQuaternion& q, const qzVector3& p) {
  qzMatrix m;
  m.FromQuaternionTranslation(q, p);
  return m;
}
