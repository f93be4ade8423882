// qzVector3, the position and direction type of the whole system. Points
// transform as row vectors (p, 1) times a qzMatrix; the world's up is (0, 1, 0).
#pragma once

#include <cmath>

#include "engine/maths/scalar.h"

struct qzMatrix;

struct qzVector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  static const qzVector3 Zero;

  constexpr qzVector3() = default;
  constexpr qzVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  float Length() const { return std::sqrt(x * x + y * y + z * z); }

  constexpr qzVector3 operator+(const qzVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  constexpr qzVector3 operator-(const qzVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  constexpr qzVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  // One reciprocal and three products, as the game computes it.
  constexpr qzVector3 operator/(float s) const {
    const float r = 1.0f / s;
    return {x * r, y * r, z * r};
  }
  constexpr qzVector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr bool operator==(const qzVector3& v) const { return x == v.x && y == v.y && z == v.z; }
  constexpr bool operator!=(const qzVector3& v) const { return !(*this == v); }

  constexpr qzVector3 Negated() const { return {-x, -y, -z}; }

  // out = this x v; out may be this or v.
  void Cross(const qzVector3& v, qzVector3& out) const {
    out = qzVector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
  }

  // In place; a vector of length 0 becomes (0, 0, 1) so callers always get a direction.
  void Normalize();

  // The point this times m (w = 1, no divide) and the direction this times m's upper 3x3.
  qzVector3 Transform(const qzMatrix& m) const;
  qzVector3 TransformNormal(const qzMatrix& m) const;
};

inline constexpr qzVector3 qzVector3::Zero{};

// No component is NaN or infinite.
inline bool Finite(const qzVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// The vector as Normalize leaves it.
inline qzVector3 Normalised(qzVector3 v) {
  v.Normalize();
  return v;
}

constexpr float Dot(const qzVector3& a, const qzVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The square of the distance in the ground plane (x and z).
constexpr float HorizontalDistanceSq(const qzVector3& a, const qzVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// a + t (b - a) per component, t clamped to [0, 1].
constexpr qzVector3 Lerp(const qzVector3& a, const qzVector3& b, float t) { return a + (b - a) * Clamp(t, 0.0f, 1.0f); }
constexpr qzVector3 LerpClamped(const qzVector3& a, const qzVector3& b, float t) { return Lerp(a, b, t); }
