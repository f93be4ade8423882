#include "engine/sound/sound_stream.h"

#include <algorithm>

#include "engine/core/timer.h"
#include "engine/sound/ds8_audio.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_source.h"

namespace {

// The decoder waits until at least this much of the ring behind the voice is
// free, so it reads in useful pieces.
constexpr int32_t kMinRefillFrames = 2048;
constexpr int kReadsPerPass = 4;

}  // namespace

qzSoundStream::qzSoundStream(qzSoundInstance& instance, qzSoundSource* source) : instance_(instance), source_(source) {
  decodePosition_ = StartFrames();
}

qzSoundStream::~qzSoundStream() {
  if (running_.exchange(false)) {
    // The thread may be inside a decoder call: wait for it, however long.
    ended_.Wait();
    thread_.Close();
  }
  delete source_;
}

int32_t qzSoundStream::StartFrames() const {
  const qzSoundSample* sample = instance_.voice_.sample;
  return sample ? sample->frameCount / 4 : 0;
}

int32_t qzSoundStream::DecodedAhead() {
  qzLockGuard hold(lock_);
  const qzSoundSample* sample = instance_.voice_.sample;
  const int32_t ring = sample ? sample->frameCount : 0;
  if (ring <= 0) return 0;
  if (draining_) return ring;  // the rest is silence, and ready
  const int32_t ahead = (decodePosition_ - instance_.voice_.position + ring) % ring;
  return ahead == 0 ? ring : ahead;
}

void qzSoundStream::Start() {
  if (running_.exchange(true)) return;
  thread_.Start(&qzSoundStream::DecodeThread, this, 0.75f);
}

int32_t qzSoundStream::DecodeThread(qzThreadRecord*, void* parameter) {
  auto* stream = static_cast<qzSoundStream*>(parameter);
  while (stream->running_) {
    stream->DecodePass();
    // 1 ms while playing, 100 ms while not, in slices so that a release
    // never waits long for this thread.
    for (int slice = 0; slice < 10 && stream->running_; ++slice) {
      if (stream->instance_.IsPlaying()) {
        SleepSeconds(0.001f);
        break;
      }
      SleepSeconds(0.01f);
    }
  }
  stream->ended_.Set();  // the stream may be gone right after this
  return 0;
}

void qzSoundStream::SetPosition(float seconds) {
  qzLockGuard hold(lock_);
  source_->Seek(seconds);
  draining_ = false;
  if (!instance_.IsPlaying()) Restart();
}

void qzSoundStream::Restart() {
  qzSoundSample* sample = instance_.voice_.sample;
  {
    qzLockGuard hold(instance_.system_.Mixer().Lock());
    instance_.voice_.position = 0;
  }
  std::fill(sample->data.begin(), sample->data.end(), int16_t{0});
  decodePosition_ = StartFrames();
}

void qzSoundStream::DecodePass() {
  qzLockGuard hold(lock_);
  qzSoundSample* sample = instance_.voice_.sample;
  const int32_t ring = sample ? sample->frameCount : 0;
  if (ring <= 0) return;
  const int channels = sample->stereo ? 2 : 1;
  auto voicePosition = [&] { return std::clamp<int32_t>(instance_.voice_.position, 0, ring - 1); };

  for (int pass = 0; pass < kReadsPerPass; ++pass) {
    const int32_t played = voicePosition();
    int32_t frames;
    if (played < decodePosition_) {
      frames = ring - decodePosition_;
    } else {
      frames = played - decodePosition_;
      if (frames <= kMinRefillFrames) break;
    }
    const int got = ReadFrames16(*source_, sample->data.data() + decodePosition_ * channels, frames);
    if (got <= 0) {
      if (draining_) break;
      // The source has ended: the voice stops once it has played up to here,
      // and what lies behind it becomes silence for the moment it overshoots.
      draining_ = true;
      endFrame_ = decodePosition_;
      endDistance_ = (endFrame_ - played + ring) % ring;
      int16_t* data = sample->data.data();
      if (played >= endFrame_) {
        std::fill(data + endFrame_ * channels, data + played * channels, int16_t{0});
      } else {
        std::fill(data + endFrame_ * channels, data + ring * channels, int16_t{0});
        std::fill(data, data + played * channels, int16_t{0});
      }
      break;
    }
    decodePosition_ = (decodePosition_ + got) % ring;
    draining_ = false;  // told to loop again before the voice got there
  }

  if (!draining_) return;
  const int32_t distance = (endFrame_ - voicePosition() + ring) % ring;
  if (distance != 0 && distance <= endDistance_) {
    endDistance_ = distance;
    return;
  }
  // Played out: stop like a sample that reached its end, rewound, so Play
  // starts it again from the beginning.
  instance_.Stop();
  source_->Seek(0.0f);
  draining_ = false;
  Restart();
}
