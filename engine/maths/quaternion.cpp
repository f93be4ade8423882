// qzQuaternion products, conversions to and from matrices, and slerp.
#include "engine/maths/quaternion.h"

#include <cmath>

#include "engine/maths/matrix.h"

// Converts rotations between axis-angle, matrix and quaternion form, and combines or blends them.
// The rotate methods build a quaternion from the axis and angle and pass it to Multiply, where the
// operand order decides which turn comes first. Multiply computes all four components before
// storing them, which lets those methods write back into their own operand.
qzQuaternion qzQuaternion::FromAxisAngle(const qzVector3& axis, float angle) {
  const float s = std::sin(angle * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

void qzQuaternion::Multiply(const qzQuaternion& o, qzQuaternion& out) const {
  out = qzQuaternion(o.w * x + w * o.x + z * o.y - y * o.z, o.w * y + w * o.y + x * o.z - z * o.x,
                     o.w * z + w * o.z + y * o.x - x * o.y, o.w * w - x * o.x - y * o.y - z * o.z);
}

void qzQuaternion::RotateAboutFixedAxis(const qzVector3& axis, float angle) {
  Multiply(FromAxisAngle(axis, angle), *this);
}

void qzQuaternion::RotateAxisAngle(const qzVector3& axis, float angle) {
  FromAxisAngle(axis, angle).Multiply(*this, *this);
}

void qzQuaternion::Normalize() {
  const float length = std::sqrt(x * x + y * y + z * z + w * w);
  x /= length;
  y /= length;
  z /= length;
  w /= length;
}

void qzQuaternion::FromMatrix(const qzMatrix& matrix) {
  const auto& m = matrix.m;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  // For a rotation, trace + 1 is 4w squared, so s is 2w. The identity has trace 3, s = 2 and w =
  // 1. A trace of at least 0 keeps s at 1 or more, so the division is well scaled.
  if (trace >= 0.0f) {
    const float s = std::sqrt(trace + 1.0f);
    const float r = 0.5f / s;
    *this = qzQuaternion(r * (m[1][2] - m[2][1]), r * (m[2][0] - m[0][2]), r * (m[0][1] - m[1][0]), s * 0.5f);
    return;
  }
  // Build from the largest diagonal element; ties go to the earlier axis.
  int axis = m[1][1] > m[0][0] ? 1 : 0;
  if (m[2][2] > m[axis][axis]) axis = 2;
  if (axis == 0) {
    // Here s is twice x. A half turn about x has diagonal (1, -1, -1), giving s = 2, x = 1 and w =
    // 0.
    const float s = std::sqrt(m[0][0] - (m[1][1] + m[2][2]) + 1.0f);
    const float r = 0.5f / s;
    *this = qzQuaternion(s * 0.5f, r * (m[1][0] + m[0][1]), r * (m[2][0] + m[0][2]), r * (m[1][2] - m[2][1]));
  } else if (axis == 1) {
    const float s = std::sqrt(m[1][1] - (m[2][2] + m[0][0]) + 1.0f);
    const float r = 0.5f / s;
    *this = qzQuaternion(r * (m[1][0] + m[0][1]), s * 0.5f, r * (m[2][1] + m[1][2]), r * (m[2][0] - m[0][2]));
  } else {
    const float s = std::sqrt(m[2][2] - (m[1][1] + m[0][0]) + 1.0f);
    const float r = 0.5f / s;
    *this = qzQuaternion(r * (m[2][0] + m[0][2]), r * (m[2][1] + m[1][2]), s * 0.5f, r * (m[0][1] - m[1][0]));
  }
}

void qzQuaternion::Slerp(const qzQuaternion& o, float t, qzQuaternion& out) const {
  t = Clamp(t, 0.0f, 1.0f);
  float from = 1.0f - t;
  float to = t;
  float cosine = x * o.x + y * o.y + z * o.z + w * o.w;
  // q and -q are the same rotation: go the shorter way round, as D3DX does.
  if (cosine < 0.0f) {
    // Negating one weight is enough, since sine is odd and carries the sign through the division
    // below.
    to = -to;
    cosine = -cosine;
  }
  // Nearly parallel quaternions blend linearly; sin(theta) would vanish.
  if (1.0f - cosine > 0.001f) {
    const float theta = std::acos(cosine);
    const float sine = std::sin(theta);
    // Halfway from the identity to a quarter turn about z, both weights are 0.3827 / 0.7071 =
    // 0.541, which yields a 45 degree turn.
    from = std::sin(theta * from) / sine;
    to = std::sin(theta * to) / sine;
  }
  out = qzQuaternion(from * x + to * o.x, from * y + to * o.y, from * z + to * o.z, from * w + to * o.w);
  // The linear blend falls slightly short of unit length, and this restores it.
  out.Normalize();
}

void qzQuaternion::ToMatrix(qzMatrix& out) const {
  // SetRotation doesn't write row 3, so the identity supplies the zero translation and m33 = 1.
  out = qzMatrix::Identity;
  out.SetRotation(*this);
}
