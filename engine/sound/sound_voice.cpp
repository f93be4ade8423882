#include "engine/sound/sound_voice.h"

#include <algorithm>

namespace {

// Group volumes are not clamped, so a gain may exceed 1; the mixer multiplies
// in 64 bits, and this bound keeps the conversion and the 32-bit sums of 64
// voices in range.
constexpr float kMaxGainFactor = 8.0f;

int32_t ScaledGain(float factor) {
  return static_cast<int32_t>(std::min(std::max(factor, 0.0f), kMaxGainFactor) * kFullGain);
}

}  // namespace

void qzSoundVoice::SetGainPan(float g, float p) {
  gain = g;
  pan = p;
  if (!(g > 0.0f) || !sample) {  // also refuses NaN
    routine = qzMixRoutine::Advance;
    return;
  }
  if (!(p >= -1.0f)) p = p < -1.0f ? -1.0f : 0.0f;
  if (p > 1.0f) p = 1.0f;
  leftGain = ScaledGain(p > 0.0f ? g * (1.0f - p) : g);
  rightGain = ScaledGain(p > 0.0f ? g : g * (1.0f + p));
  routine = sample->stereo ? qzMixRoutine::MixStereo : qzMixRoutine::MixMono;
}
