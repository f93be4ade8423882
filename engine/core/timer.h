// qzTimer, the frame timer: a high-resolution counter cross-checked against a
// millisecond clock, plus SleepSeconds. The clocks are injectable for tests.
#pragma once

#include <cstdint>

// The two time sources the timer reads. The default reads the monotonic clock.
class qzClockSource {
 public:
  virtual ~qzClockSource() = default;
  // Waits the given seconds, truncated to whole milliseconds, through
  // SleepMilliseconds; a test clock may only note either.
  virtual void Sleep(float seconds);
  // The system's wait; 0 only yields the processor.
  virtual void SleepMilliseconds(uint32_t milliseconds);
  virtual uint32_t Milliseconds() = 0;  // wraps after 49.7 days, like timeGetTime
  virtual bool HasCounter() = 0;
  virtual int64_t Counter() = 0;
  virtual double CounterFrequency() = 0;
};

qzClockSource& qzSystemClock();

class qzTimer {
 public:
  explicit qzTimer(qzClockSource& clock = qzSystemClock());
  void Reset();
  // Seconds since the previous Reset or Elapsed. The counter's reading wins
  // unless it disagrees with the millisecond clock by more than 0.05 s.
  float Elapsed();

 private:
  qzClockSource* clock_;
  uint32_t lastMilliseconds_ = 0;
  int64_t lastCounter_ = 0;
  double frequency_ = 0.0;
};

// Sleeps for the given seconds on the system clock, truncated to whole
// milliseconds.
void SleepSeconds(float seconds);
