// The ".QZC" car definition reader on arbitrary bytes: whatever it accepts has
// the gear ratios its forward gears index and a torque entry, and writes back
// to bytes it reads the same again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/files/read_stream.h"
#include "vehicles/car/car_messages.h"
#include "vehicles/car/car_type.h"

namespace {

// Bit for bit: a NaN read is a NaN written.
bool SameFloats(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  qzMemoryReadStream stream(u"Vehicles\\Fuzz.QZC", data, static_cast<int32_t>(size));
  qzCarFileValues values;
  if (!ReadCarFile(stream, values)) return 0;
  if (values.forwardGears < 1 || values.gearRatios.size() != static_cast<size_t>(values.forwardGears) + 2)
    __builtin_trap();
  if (values.torqueCurve.empty()) __builtin_trap();
  // Every gear a car can be handed indexes a ratio.
  for (int32_t gear : {-1000, -1, 0, values.forwardGears, 1000})
    (void)values.gearRatios.at(static_cast<size_t>(ClampCarGear(gear, values.forwardGears) + 1));
  const std::vector<uint8_t> written = WriteCarFile(values);
  qzMemoryReadStream again(u"Vehicles\\Again.QZC", written.data(), static_cast<int32_t>(written.size()));
  qzCarFileValues back;
  if (!ReadCarFile(again, back) || !SameFloats(back.gearRatios, values.gearRatios) ||
      !SameFloats(back.torqueCurve, values.torqueCurve))
    __builtin_trap();
  return 0;
}
