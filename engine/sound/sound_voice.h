// What the mixer plays: qzSoundSample, decoded PCM shared by the instances of
// one file, and qzSoundVoice, one playing use of a sample with its gain, pan,
// pitch, loop count and position.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// Samples are always signed 16-bit; 8-bit sources are widened when they are
// decoded, so the mixer has one sample format.
struct qzSoundSample {
  std::vector<int16_t> data;  // interleaved left, right when stereo
  int32_t frameCount = 0;
  int32_t rate = -1;  // Hz; -1 until filled
  int32_t useCount = 0;
  bool stereo = true;

  int BytesPerFrame() const { return stereo ? 4 : 2; }
  // Sets the frame count from the data.
  void UpdateFrameCount() { frameCount = static_cast<int32_t>(data.size() / (stereo ? 2 : 1)); }
};

enum class qzMixRoutine : uint8_t { Advance, MixStereo, MixMono };

// The mixer's full-scale gain: a sample value times 65535 / 65535 plays as is.
constexpr int32_t kFullGain = 65535;

class qzSoundVoice {
 public:
  // Stores gain and pan and derives the per-channel gains: a positive pan
  // lowers the left channel, a negative one the right; a gain of 0 or less
  // only keeps time.
  void SetGainPan(float gain, float pan);

  qzSoundSample* sample = nullptr;
  float gain = 1.0f;
  float pan = 0.0f;
  float priority = 0.0f;
  int32_t leftGain = kFullGain;
  int32_t rightGain = kFullGain;
  float pitch = 1.0f;
  // 1 plays once, n plays n times, any negative value forever.
  int32_t loopCount = 1;
  // Frames into the sample. Atomic because a stream's decode thread watches
  // it to refill the ring behind the voice.
  std::atomic<int32_t> position{0};
  // Times the position has wrapped to the sample's start while looping, so a
  // stream can tell how far the voice has played in all (mixer lock).
  int32_t laps = 0;
  qzMixRoutine routine = qzMixRoutine::Advance;
  std::atomic<bool> playing{false};
  bool fixedRate = false;
};
