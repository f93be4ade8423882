/*
 * Measures frame times and waits, on top of a clock source that can be replaced. The timer keeps
 * the last reading of each clock it uses, so one interval starts where the previous one ended.
 * Reset should come before the first Elapsed, because the stored readings start at 0.
 */
#include "engine/core/timer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

class SteadyClock : public qzClockSource {
 public:
  uint32_t Milliseconds() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
  bool HasCounter() override { return true; }
  int64_t Counter() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  }
  double CounterFrequency() override { return 1e9; }
};

}  // namespace

void qzClockSource::Sleep(float seconds) {
  // Negative and NaN waits only yield; the cast needs a value that fits.
  const float milliseconds = std::min(seconds * 1000.0f, 4294967040.0f);
  // 0.0025 s becomes 2.5 ms and waits 2; NaN fails the comparison and becomes 0.
  SleepMilliseconds(milliseconds >= 1.0f ? static_cast<uint32_t>(milliseconds) : 0u);
}

void qzClockSource::SleepMilliseconds(uint32_t milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  else std::this_thread::yield();
}

qzClockSource& qzSystemClock() {
  static SteadyClock clock;
  return clock;
}

qzTimer::qzTimer(qzClockSource& clock) : clock_(&clock) {
  // Without a counter frequency_ stays 0, which tells Reset and Elapsed to use milliseconds alone.
  if (clock_->HasCounter()) frequency_ = clock_->CounterFrequency();
}

void qzTimer::Reset() {
  lastMilliseconds_ = clock_->Milliseconds();
  if (frequency_ > 0.0) lastCounter_ = clock_->Counter();
}

float qzTimer::Elapsed() {
  const uint32_t now = clock_->Milliseconds();
  // From 4294967290 to 4 is 10 ms.
  const uint32_t ms = now - lastMilliseconds_;  // unsigned: survives the wrap
  lastMilliseconds_ = now;
  const float multimedia = static_cast<float>(ms) * 0.001f;
  if (frequency_ <= 0.0) return multimedia;
  const int64_t counter = clock_->Counter();
  const float precise = static_cast<float>(static_cast<double>(counter - lastCounter_) / frequency_);
  // Stored before the check below, so a rejected reading does not leak into the next interval.
  lastCounter_ = counter;
  if (std::fabs(precise - multimedia) > 0.05f) return multimedia;
  return precise;
}

void SleepSeconds(float seconds) { qzSystemClock().Sleep(seconds); }
