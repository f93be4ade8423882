/*
 * Measures a movie's time from zero_, which Start sets to the present and Running moves once, when
 * sound is heard or the wait is over. Nothing runs in the background: the clock starts only when
 * Running or Elapsed is called.
 */
#include "framework/core/movie_clock.h"

#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_stream.h"

double qzMovieClock::Now() {
  if (clock_.HasCounter() && clock_.CounterFrequency() > 0.0)
    return static_cast<double>(clock_.Counter()) / clock_.CounterFrequency();
  return static_cast<double>(clock_.Milliseconds()) * 0.001;
}

void qzMovieClock::Start(qzSoundInstance* sound) {
  // Running divides by the sample rate, so a sound without a usable one counts as none.
  sound_ = sound && sound->Stream() && sound->Voice().sample && sound->Voice().sample->rate > 0 ? sound : nullptr;
  startedAt_ = zero_ = Now();
  running_ = sound_ == nullptr;
}

bool qzMovieClock::Running() {
  if (running_) return true;
  const double now = Now();
  qzSoundStream* stream = sound_->Stream();
  const int64_t heard = stream->PlayedFrames() - stream->StartFrames();
  if (heard > 0) {
    // The sound began this long ago, as far as the mixer has got.
    zero_ = now - static_cast<double>(heard) / static_cast<double>(sound_->Voice().sample->rate);
    running_ = true;
  } else if (now - startedAt_ >= kLongestWaitForSound) {
    // Counts from the end of the wait, so a late call loses no time.
    zero_ = startedAt_ + kLongestWaitForSound;
    running_ = true;
  }
  return running_;
}

double qzMovieClock::Elapsed() {
  if (!Running()) return 0.0;
  const double elapsed = Now() - zero_;
  return elapsed > 0.0 ? elapsed : 0.0;
}
