// The four messages that carry a car's controls and state between drivers,
// the host and network clients: qzCarInput, qzCarData, qzCarInit and
// qzCarSetWeapon. They cross the network, so they travel as their wire bytes
// (written field by field, little-endian) and are decoded on arrival; equal
// records always give equal bytes. Also the conversions the car's handlers
// use between its controls and state and those records.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/type_record.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

QZ_MESSAGE(qzCarInput);
QZ_MESSAGE(qzCarData);
QZ_MESSAGE(qzCarInit);
QZ_MESSAGE(qzCarSetWeapon);

constexpr int32_t kCarInputSize = 56;
constexpr int32_t kCarDataSize = 64;
constexpr int32_t kCarInitSize = 4;
constexpr int32_t kCarSetWeaponSize = 8;

// Button bits of qzCarInput.
enum : uint32_t {
  qzCarButtonWeaponHeld = 1u << 0,
  qzCarButtonWeaponReleased = 1u << 1,
  qzCarButtonWeaponPressed = 1u << 2,
  qzCarButtonSpecialHeld = 1u << 3,
  qzCarButtonSpecialPressed = 1u << 4,
  qzCarButtonBoost = 1u << 5,
  qzCarButtonLights = 1u << 6,  // each record with it set flips the lights
  qzCarButtonDirectSteering = 1u << 7,
};

// What a weapon aims by; a car with a weapon hands it to its driver.
struct qzCarAim {
  qzVector3 origin;
  qzVector3 direction;
  int32_t target = 0;  // entity ID
};

struct qzCarInput {
  float throttle = 0.0f;   // 0..1
  float brake = 0.0f;      // 0..1
  float steering = 0.0f;   // -1..1
  float handbrake = 0.0f;  // 0..1
  int32_t gear = 0;        // -1 reverse, 0 neutral, 1..n
  uint32_t buttons = 0;
  qzCarAim aim;
};

// The state the host sends each client every frame, as it travels: controls
// scaled into bytes, rpm and flags packed.
struct qzCarData {
  qzVector3 position;
  qzQuaternion rotation;
  qzVector3 velocity;
  qzVector3 angularVelocity;
  uint8_t throttle = 0;   // x 255
  uint8_t brake = 0;      // x 255
  uint8_t handbrake = 0;  // x 255
  int8_t steering = 0;    // x 127
  int8_t gear = 0;
  uint16_t rpmWord = 0;      // bits 0-14 rpm, bit 15 direct steering
  uint8_t healthLights = 0;  // bits 0-6 health / maximum x 127, bit 7 lights
  uint8_t boost = 0;         // bit 0 active, bits 1-7 charge x 127
  uint8_t flags = 0;         // bit 0 driveable, bit 1 reset by a respawn
};

struct qzCarInit {
  int32_t specialId = 0;  // the entity ID of the car's special
};

struct qzCarSetWeapon {
  int32_t weaponType = -1;  // the weapon's class ID; -1 for none
  int32_t weaponId = 0;     // its entity ID on the host; 0 without a weapon
};

using qzCarInputBytes = std::array<uint8_t, kCarInputSize>;
using qzCarDataBytes = std::array<uint8_t, kCarDataSize>;
using qzCarInitBytes = std::array<uint8_t, kCarInitSize>;
using qzCarSetWeaponBytes = std::array<uint8_t, kCarSetWeaponSize>;

// Encoders write every byte, unused ones 0; the first call enters the four
// message names in the ID-to-name map, before anything is sent.
qzCarInputBytes EncodeCarInput(const qzCarInput& input);
qzCarDataBytes EncodeCarData(const qzCarData& data);
qzCarInitBytes EncodeCarInit(const qzCarInit& init);
qzCarSetWeaponBytes EncodeCarSetWeapon(const qzCarSetWeapon& weapon);

// Decoders refuse (false, out untouched) a payload of another size, one the
// reader overran, and one holding a float that is not finite.
bool DecodeCarInput(const void* data, int32_t size, qzCarInput& out);
bool DecodeCarData(const void* data, int32_t size, qzCarData& out);
bool DecodeCarInit(const void* data, int32_t size, qzCarInit& out);
bool DecodeCarSetWeapon(const void* data, int32_t size, qzCarSetWeapon& out);

// A gear a car can take: -1 (reverse) to its forward gears. Gears arrive
// from the network and index the car's gear ratios.
int32_t ClampCarGear(int32_t gear, int32_t forwardGears);

// What a car's state handler and its sender deal in.
struct qzCarDataValues {
  qzVector3 position;
  qzQuaternion rotation;
  qzVector3 velocity;
  qzVector3 angularVelocity;
  float throttle = 0.0f;
  float brake = 0.0f;
  float handbrake = 0.0f;
  float steering = 0.0f;
  int32_t gear = 0;
  float rpm = 0.0f;
  bool directSteering = false;
  float health = 0.0f;
  bool lights = false;
  bool boostActive = false;
  float boostCharge = 0.0f;  // 0..1
  bool driveable = false;
  bool reset = false;  // sent only; a client does not read it back
};

// The record a car sends of itself. Each value is clamped to its field's
// range before it is scaled and truncated; the rpm keeps only its low 15
// bits, and a maximum health of 0 sends health 0.
qzCarData MakeCarData(const qzCarDataValues& values, float maxHealth);
// The values a client car takes from a record: controls unscaled, gear
// clamped to the car's gears, health out of the car's maximum.
qzCarDataValues ReadCarData(const qzCarData& data, float maxHealth, int32_t forwardGears);

// The controls a car takes from a received qzCarInput payload: decoded, and
// the gear clamped to the car's gears. False for a refused payload.
bool ReceiveCarInput(const void* data, int32_t size, int32_t forwardGears, qzCarInput& out);
// The values a client car takes from a received qzCarData payload.
bool ReceiveCarData(const void* data, int32_t size, float maxHealth, int32_t forwardGears, qzCarDataValues& out);

// Enters the four names in the ID-to-name map once.
void RegisterCarMessageNames();
