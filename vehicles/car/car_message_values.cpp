// Conversions between a car's controls and state and its messages.
#include <algorithm>
#include <cmath>

#include "vehicles/car/car_messages.h"

namespace {

// v held to [low, high]; a NaN counts as low.
float Held(float v, float low, float high) {
  if (!(v >= low)) return low;
  if (!(v <= high)) return high;
  return v;
}

// Scaled into an unsigned byte, truncated.
uint8_t UnitByte(float v, float scale) { return static_cast<uint8_t>(Held(v, 0.0f, 1.0f) * scale); }

}  // namespace

int32_t ClampCarGear(int32_t gear, int32_t forwardGears) { return std::clamp(gear, -1, std::max(forwardGears, 0)); }

qzCarData MakeCarData(const qzCarDataValues& values, float maxHealth) {
  qzCarData data;
  data.position = values.position;
  data.rotation = values.rotation;
  data.velocity = values.velocity;
  data.angularVelocity = values.angularVelocity;
  data.throttle = UnitByte(values.throttle, 255.0f);
  data.brake = UnitByte(values.brake, 255.0f);
  data.handbrake = UnitByte(values.handbrake, 255.0f);
  data.steering = static_cast<int8_t>(Held(values.steering, -1.0f, 1.0f) * 127.0f);
  data.gear = static_cast<int8_t>(std::clamp(values.gear, -128, 127));
  // The rpm goes as a whole number in 15 bits: what does not fit is lost.
  const uint32_t rpm = static_cast<uint32_t>(Held(values.rpm, 0.0f, 65535.0f));
  data.rpmWord = static_cast<uint16_t>((rpm & 0x7FFFu) | (values.directSteering ? 0x8000u : 0u));
  // A health above the maximum must not reach the lights bit.
  const float share = maxHealth > 0.0f && std::isfinite(maxHealth) ? values.health / maxHealth : 0.0f;
  data.healthLights = static_cast<uint8_t>(UnitByte(share, 127.0f) | (values.lights ? 0x80u : 0u));
  data.boost = static_cast<uint8_t>((UnitByte(values.boostCharge, 127.0f) << 1) | (values.boostActive ? 1u : 0u));
  data.flags = static_cast<uint8_t>((values.driveable ? 1u : 0u) | (values.reset ? 2u : 0u));
  return data;
}

qzCarDataValues ReadCarData(const qzCarData& data, float maxHealth, int32_t forwardGears) {
  qzCarDataValues v;
  v.position = data.position;
  v.rotation = data.rotation;
  v.velocity = data.velocity;
  v.angularVelocity = data.angularVelocity;
  v.throttle = static_cast<float>(data.throttle) * 0.003921569f;
  v.brake = static_cast<float>(data.brake) * 0.003921569f;
  v.handbrake = static_cast<float>(data.handbrake) * 0.003921569f;
  v.steering = static_cast<float>(data.steering) * 0.007874016f;
  v.gear = ClampCarGear(data.gear, forwardGears);
  v.rpm = static_cast<float>(data.rpmWord & 0x7FFFu);
  v.directSteering = (data.rpmWord & 0x8000u) != 0;
  v.health = static_cast<float>(data.healthLights & 0x7Fu) / 127.0f * maxHealth;
  v.lights = (data.healthLights & 0x80u) != 0;
  v.boostActive = (data.boost & 1u) != 0;
  v.boostCharge = static_cast<float>(data.boost >> 1) / 127.0f;
  v.driveable = (data.flags & 1u) != 0;
  return v;
}

bool ReceiveCarInput(const void* data, int32_t size, int32_t forwardGears, qzCarInput& out) {
  qzCarInput input;
  if (!DecodeCarInput(data, size, input)) return false;
  // A client's input drives its car on the host: what lies outside the
  // controls' ranges would drive it harder than any pedal can.
  input.throttle = Held(input.throttle, 0.0f, 1.0f);
  input.brake = Held(input.brake, 0.0f, 1.0f);
  input.handbrake = Held(input.handbrake, 0.0f, 1.0f);
  input.steering = Held(input.steering, -1.0f, 1.0f);
  input.gear = ClampCarGear(input.gear, forwardGears);
  out = input;
  return true;
}

bool ReceiveCarData(const void* data, int32_t size, float maxHealth, int32_t forwardGears, qzCarDataValues& out) {
  qzCarData record;
  if (!DecodeCarData(data, size, record)) return false;
  out = ReadCarData(record, maxHealth, forwardGears);
  return true;
}
