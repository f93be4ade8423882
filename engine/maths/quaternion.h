// qzQuaternion, a rotation stored x, y, z, w. Products follow the D3DX order:
// Multiply(a, b) is the rotation a followed by b (the Hamilton product b a).
#pragma once

#include "engine/maths/vector3.h"

struct qzMatrix;

struct qzQuaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  static const qzQuaternion Identity;

  constexpr qzQuaternion() = default;
  constexpr qzQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  // (axis sin(angle/2), cos(angle/2)); the axis is used as given, not normalised.
  static qzQuaternion FromAxisAngle(const qzVector3& axis, float angle);

  constexpr bool operator==(const qzQuaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
  constexpr bool operator!=(const qzQuaternion& q) const { return !(*this == q); }

  // out = this followed by o; out may be this or o.
  void Multiply(const qzQuaternion& o, qzQuaternion& out) const;
  void MultiplyBy(const qzQuaternion& o) { Multiply(o, *this); }

  // The new rotation is applied after the existing one.
  void RotateAboutFixedAxis(const qzVector3& axis, float angle);
  void RotateAboutFixedY(float angle) { RotateAboutFixedAxis(qzVector3(0.0f, 1.0f, 0.0f), angle); }
  void RotateAboutZ(float angle) { RotateAboutFixedAxis(qzVector3(0.0f, 0.0f, 1.0f), angle); }
  void RotateAboutNegX(float angle) { RotateAboutFixedAxis(qzVector3(-1.0f, 0.0f, 0.0f), angle); }
  // The new rotation is applied before the existing one.
  void RotateAxisAngle(const qzVector3& axis, float angle);

  void Conjugate(qzQuaternion& out) const { out = qzQuaternion(-x, -y, -z, w); }
  // Divides by the length; a zero quaternion is never passed.
  void Normalize();

  // this = the rotation of m's upper 3x3 (row vectors).
  void FromMatrix(const qzMatrix& m);
  // t clamped to [0, 1]; D3DX spherical interpolation along the shorter arc, then normalised.
  void Slerp(const qzQuaternion& o, float t, qzQuaternion& out) const;
  // Rotation rows of this, zero translation, m33 = 1.
  void ToMatrix(qzMatrix& out) const;
};

inline constexpr qzQuaternion qzQuaternion::Identity{};
