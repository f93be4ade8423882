// The small value types of the screen and of bounds: 2-D points, float and
// integer rectangles, colours, planes and centre-plus-half-extent boxes.
#pragma once

#include <cstdint>

#include "engine/maths/scalar.h"
#include "engine/maths/vector3.h"

struct qzIntPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct qzVector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr qzIntPoint ToPoint() const { return {TruncateToInt(x), TruncateToInt(y)}; }
};

struct qzIntRect;

// A screen rectangle in pixels; the right and bottom edges lie outside it.
struct qzRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  constexpr bool Contains(const qzVector2& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
  constexpr qzIntRect ToIntRect() const;
};

struct qzIntRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  constexpr bool Contains(const qzIntPoint& p) const {
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
  }
  constexpr qzRect ToRect() const {
    return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right), static_cast<float>(bottom)};
  }
};

constexpr qzIntRect qzRect::ToIntRect() const {
  return {TruncateToInt(left), TruncateToInt(top), TruncateToInt(right), TruncateToInt(bottom)};
}

// (right - left, bottom - top).
constexpr qzVector2 RectExtent(const qzRect& rect) { return {rect.right - rect.left, rect.bottom - rect.top}; }

// Colour components, 1.0 = full.
struct qzColour {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  // r, g, b as 0-255 are scaled by 1/255; a is stored as given.
  static constexpr qzColour FromBytes(int r, int g, int b, float a) {
    constexpr float k = 1.0f / 255.0f;
    return {static_cast<float>(r) * k, static_cast<float>(g) * k, static_cast<float>(b) * k, a};
  }

  // Component-wise product (tinting).
  constexpr qzColour operator*(const qzColour& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }

  static const qzColour White;
};

inline constexpr qzColour qzColour::White{1.0f, 1.0f, 1.0f, 1.0f};

// The points p with normal . p = d.
struct qzPlane {
  qzVector3 normal;
  float d = 0.0f;

  static constexpr qzPlane FromNormalPoint(const qzVector3& point, const qzVector3& normal) {
    return {normal, Dot(normal, point)};
  }
};

// Axis-aligned bounds.
struct qzBox {
  qzVector3 centre;
  qzVector3 halfExtents;
};
