// The engine's vectors and quaternions as glm's, for the tests that check
// positions and turns against glm's own arithmetic.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/maths/matrix.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

inline glm::vec3 Glm(const qzVector3& v) { return glm::vec3(v.x, v.y, v.z); }
inline glm::quat Glm(const qzQuaternion& q) { return glm::quat(q.w, q.x, q.y, q.z); }

// Our matrices turn row vectors and GLM's column vectors, and GLM keeps its
// columns where we keep rows: the same sixteen floats in the same places.
inline glm::mat4 Glm(const qzMatrix& m) {
  glm::mat4 g;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) g[r][c] = m.m[r][c];
  return g;
}
