// What the boss classes share: handlers that pass the payload with its size,
// the session's roles and safe directions and rotations.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/maths/matrix.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "world/session/game_session.h"

namespace qzboss {

// Passes the payload and its size to one virtual operation.
template <class T, int32_t (T::*Operation)(void*, int32_t)>
int32_t Sized(T& object, void* data, int32_t size, int32_t) {
  return (object.*Operation)(data, size);
}

// Every machine but a network client steers its bosses itself.
inline bool LocalControl() { return !(g_gameSession && g_gameSession->IsClient()); }

// v scaled to unit length (in double, so huge and tiny vectors keep their
// direction); zero when it has none.
inline qzVector3 Unit(const qzVector3& v) {
  const double x = v.x, y = v.y, z = v.z;
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 0.0) || !std::isfinite(length)) return qzVector3();
  return qzVector3(static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length));
}

// The rotation whose forward axis is the direction; false when the direction
// is zero or upright and so gives no heading.
inline bool Facing(const qzVector3& direction, qzQuaternion& out) {
  qzMatrix m;
  qzMatrix::FromForward(direction, m);
  qzQuaternion q;
  q.FromMatrix(m);
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) return false;
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(length > 0.5f)) return false;
  out = q;
  return true;
}

// The quaternion brought back to unit length; false (q untouched) for one
// too short to say a rotation.
inline bool Normalized(qzQuaternion& q) {
  const double length = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
  if (!(length > 1e-6) || !std::isfinite(length)) return false;
  q = qzQuaternion(float(q.x / length), float(q.y / length), float(q.z / length), float(q.w / length));
  return true;
}

}  // namespace qzboss
