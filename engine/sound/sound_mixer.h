// qzSoundMixer: the software mixer that adds every playing voice, with its own
// gain, pan and playback rate, into one 44100 Hz 16-bit stereo block. The
// mixer thread of the sound system runs it; tests drive it directly.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/lock.h"
#include "engine/sound/sound_voice.h"

class qzSoundMixer {
 public:
  static constexpr int kOutputRate = 44100;
  static constexpr int kOutputBytesPerSecond = kOutputRate * 4;

  // Mixes bytes / 4 frames of every active voice into the accumulator and
  // retires the voices that ended; returns the frame count. Takes the mixer
  // lock itself.
  int Mix(int bytes);
  // Writes the accumulated block as interleaved little-endian 16-bit left,
  // right, clamped to the 16-bit range.
  void Write(uint8_t* out) const;

  // Both under the mixer lock, which the caller holds.
  void AddVoice(qzSoundVoice* voice);
  void RemoveVoice(qzSoundVoice* voice);

  void SetMaxVoices(int count);
  void SetRateScale(float scale);
  void SetMuted(bool muted);

  qzLock& Lock() { return lock_; }
  const std::vector<qzSoundVoice*>& Active() const { return active_; }

 private:
  struct Frame {
    int32_t left, right;
  };
  // Each returns true when the voice reached the end of its last loop.
  bool MixVoice(qzSoundVoice& voice, bool audible);
  static bool WrapLoop(qzSoundVoice& voice);
  void RankVoices();

  std::vector<Frame> accumulator_;
  int frames_ = 0;
  std::vector<qzSoundVoice*> finished_;
  std::vector<qzSoundVoice*> active_;  // in the order they started
  qzLock lock_;
  int maxVoices_ = 64;
  float rateScale_ = 1.0f;
  bool muted_ = false;
};
