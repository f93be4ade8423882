// An engine clock for benchmarks: time moves only when the benchmark moves
// it, a frame at a time, and the engine's waits return at once.
#pragma once

#include <cstdint>

#include "engine/core/timer.h"

namespace benchrounds {

class FrameClock : public qzClockSource {
 public:
  uint32_t Milliseconds() override { return static_cast<uint32_t>(nanoseconds / 1000000); }
  bool HasCounter() override { return true; }
  int64_t Counter() override { return nanoseconds; }
  double CounterFrequency() override { return 1e9; }
  void Sleep(float) override {}
  // A frame of the given rate.
  void Advance(int framesPerSecond) { nanoseconds += 1000000000 / framesPerSecond; }

  int64_t nanoseconds = 1000000000;
};

}  // namespace benchrounds
