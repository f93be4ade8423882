// qzMovieClock, which says how far a playing movie's pictures have got. A
// streamed sound starts with a quarter second of silence in its ring, so the
// clock waits for the movie's first sound to reach the output before it
// runs; pictures and sound then start together.
#pragma once

#include "engine/core/timer.h"

class qzSoundInstance;

class qzMovieClock {
 public:
  // Without sound reaching the output by then, the pictures go on alone.
  static constexpr double kLongestWaitForSound = 0.5;

  explicit qzMovieClock(qzClockSource& clock) : clock_(clock) {}

  // Called as the movie starts playing, with its sound (a streamed instance
  // already playing) or none.
  void Start(qzSoundInstance* sound);
  // The movie's time in seconds: 0 until the clock runs.
  double Elapsed();
  bool Running();
  // The clock source's time in seconds.
  double Now();
  qzClockSource& Source() { return clock_; }

 private:
  qzClockSource& clock_;
  qzSoundInstance* sound_ = nullptr;
  double startedAt_ = 0.0;  // when Start was called
  double zero_ = 0.0;       // the time at which the movie's time was 0
  bool running_ = false;
};
