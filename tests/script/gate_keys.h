// The keys a player presses to drive a car through its gates, as the career
// tests feed them to the human driver: the car is never moved by hand, so a
// mission won this way is won through the key bindings the player has.
#pragma once

#include <cmath>
#include <cstdint>
#include <set>

#include "engine/maths/matrix.h"
#include "vehicles/car/car.h"

// The key codes of the five actions a driver at the wheel uses.
struct qzGateKeyCodes {
  int32_t up = -1, down = -1, left = -1, right = -1, boost = -1;
};

// Where a point lies from the car's nose, and how fast the car goes.
struct qzGateSight {
  float off = 0.0f;    // radians, positive to the car's right
  float speed = 0.0f;  // forward, units a second
  float distance = 0.0f;
};

inline qzGateSight SightOf(const qzCar& car, const qzVector3& point) {
  qzVector3 at, velocity;
  qzQuaternion rotation;
  car.GetPosition(at);
  car.GetVelocity(velocity);
  car.GetOrientation(rotation);
  qzMatrix axes;
  rotation.ToMatrix(axes);
  // The car faces its negative z axis in the world's left-handed axes, so
  // its right is its negative x axis.
  const qzVector3 to(point.x - at.x, 0.0f, point.z - at.z);
  qzGateSight sight;
  sight.off = std::atan2(-Dot(to, MatrixRow(axes, 0)), -Dot(to, MatrixRow(axes, 2)));
  sight.speed = -Dot(velocity, MatrixRow(axes, 2));
  sight.distance = to.Length();
  return sight;
}

// A player at the keys, one step at a time: Up and boost held, Left or
// Right while the gate lies more than a few degrees off the nose. Where the
// road turns at the gate (the gate after it lies well off the way in), the
// player lets go of the boost and brakes with Down late, to a speed that
// falls to a corner's at the gate; where the gate lies far off the nose, to
// the corner's speed at once. The boost waits while the car leans in a turn
// or a slide. A car that stands nose to a wall backs off it for half a
// second, steering the other way.
class qzGateDriver {
 public:
  explicit qzGateDriver(const qzGateKeyCodes& codes) : codes_(codes) {}

  // `after` is the gate the active one arms next, null for the last.
  std::set<int32_t> Keys(const qzCar& car, const qzVector3& gate, const qzVector3* after, float dt) {
    const qzGateSight sight = SightOf(car, gate);
    std::set<int32_t> keys;
    if (backing_ > 0.0f) {
      backing_ -= dt;
      keys.insert(codes_.down);
      if (sight.off > kAhead) keys.insert(codes_.left);
      if (sight.off < -kAhead) keys.insert(codes_.right);
      return keys;
    }
    // Up while rolling backwards keeps the reverse gear: the player lets the
    // car come to a stop first.
    if (sight.speed < -kStandstill) return keys;
    if (sight.off > kAhead) keys.insert(codes_.right);
    if (sight.off < -kAhead) keys.insert(codes_.left);
    const float off = std::fabs(sight.off);
    bool corner = off > kSharp;
    if (after && sight.distance < kCornerReach) {
      qzVector3 at;
      car.GetPosition(at);
      const float in = std::atan2(gate.x - at.x, gate.z - at.z);
      const float out = std::atan2(after->x - gate.x, after->z - gate.z);
      corner |= std::fabs(std::remainder(out - in, 6.2831855f)) > kTurn;
    }
    // Braking hard late takes the corner sooner than crawling up to it, and
    // a car crawling ahead of the computer racers is rammed from behind.
    const float cornerSpeed =
        off > kSharp ? kCornerSpeed : std::sqrt(kCornerSpeed * kCornerSpeed + 2.0f * kBraking * sight.distance);
    if (corner && sight.speed > cornerSpeed) {
      keys.insert(codes_.down);
    } else {
      keys.insert(codes_.up);
      // The car tilts with the boost and leans into a slide: both at once
      // turn it over, so the boost waits until the car sits level.
      const bool level = std::fabs(car.lean) < kLevel;
      if (off < kSlight && !corner && level && sight.speed < kBoostTop) keys.insert(codes_.boost);
    }
    stuck_ = std::fabs(sight.speed) < kStandstill && !keys.count(codes_.down) ? stuck_ + dt : 0.0f;
    if (stuck_ > kStuckFor) {
      stuck_ = 0.0f;
      backing_ = kBackFor;
    }
    return keys;
  }

 private:
  static constexpr float kAhead = 0.05f;         // about 3 degrees: steering wobbles inside it
  static constexpr float kSlight = 0.35f;        // 20 degrees: boosting into it leaves the road
  static constexpr float kSharp = 0.7f;          // 40 degrees off the nose: taken at a corner's speed
  static constexpr float kTurn = 0.8f;           // 45 degrees: the road turns at the gate
  static constexpr float kCornerReach = 260.0f;  // braking for the turn starts this far off
  static constexpr float kCornerSpeed = 150.0f;
  static constexpr float kBraking = 300.0f;  // units a second each second, well inside what the brakes do
  static constexpr float kLevel = 0.3f;      // of the lean's full tilt
  static constexpr float kStandstill = 15.0f;
  static constexpr float kStuckFor = 1.0f, kBackFor = 0.5f;
  // Boost at the top speed rolled the car over at the cross street's
  // junction.
  static constexpr float kBoostTop = 450.0f;

  qzGateKeyCodes codes_;
  float stuck_ = 0.0f, backing_ = 0.0f;
};
