// The four car message decoders on arbitrary payloads; the first byte picks
// the record, the rest is the payload. What a decoder accepts is finite,
// encodes back to the same bytes, and converts to a gear the car has and
// controls within their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vehicles/car/car_messages.h"

namespace {

template <size_t N>
void SameBytes(const std::array<uint8_t, N>& encoded, const uint8_t* payload, size_t size) {
  if (size != N || std::memcmp(encoded.data(), payload, N) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 256) return 0;
  const uint8_t* payload = data + 1;
  const int32_t length = static_cast<int32_t>(size - 1);
  const int32_t forwardGears = data[0] >> 2;
  switch (data[0] & 3) {
    case 0: {
      qzCarInput input;
      if (!DecodeCarInput(payload, length, input)) return 0;
      if (!std::isfinite(input.throttle) || !std::isfinite(input.aim.direction.z)) __builtin_trap();
      qzCarInputBytes bytes = EncodeCarInput(input);
      // The last word is not read; it is written 0.
      std::memcpy(bytes.data() + 52, payload + 52, 4);
      SameBytes(bytes, payload, static_cast<size_t>(length));
      qzCarInput taken;
      if (!ReceiveCarInput(payload, length, forwardGears, taken)) __builtin_trap();
      if (taken.gear < -1 || taken.gear > forwardGears) __builtin_trap();
      for (float pedal : {taken.throttle, taken.brake, taken.handbrake})
        if (!(pedal >= 0.0f && pedal <= 1.0f)) __builtin_trap();
      if (!(taken.steering >= -1.0f && taken.steering <= 1.0f)) __builtin_trap();
      break;
    }
    case 1: {
      qzCarData record;
      if (!DecodeCarData(payload, length, record)) return 0;
      qzCarDataBytes bytes = EncodeCarData(record);
      bytes[57] = payload[57];  // unused bytes are written 0
      bytes[63] = payload[63];
      SameBytes(bytes, payload, static_cast<size_t>(length));
      const qzCarDataValues values = ReadCarData(record, 500.0f, forwardGears);
      if (values.gear < -1 || values.gear > forwardGears) __builtin_trap();
      if (!(values.health >= 0.0f && values.health <= 500.0f)) __builtin_trap();
      // What a car sends of those values decodes again.
      const qzCarDataBytes again = EncodeCarData(MakeCarData(values, 500.0f));
      if (!DecodeCarData(again.data(), kCarDataSize, record)) __builtin_trap();
      break;
    }
    case 2: {
      qzCarInit init;
      if (!DecodeCarInit(payload, length, init)) return 0;
      SameBytes(EncodeCarInit(init), payload, static_cast<size_t>(length));
      break;
    }
    default: {
      qzCarSetWeapon weapon;
      if (!DecodeCarSetWeapon(payload, length, weapon)) return 0;
      if (weapon.weaponType == -1 && weapon.weaponId != 0) __builtin_trap();
      if (weapon.weaponType != -1) SameBytes(EncodeCarSetWeapon(weapon), payload, static_cast<size_t>(length));
      break;
    }
  }
  return 0;
}
