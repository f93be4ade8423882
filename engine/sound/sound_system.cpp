#include "engine/sound/sound_system.h"

#include <algorithm>
#include <cmath>

#include "engine/sound/ds8_audio.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_source.h"
#include "engine/sound/sound_voice.h"
#include "sys/memory.h"

namespace {

// Non-streamed sources are decoded in pieces of this many frames, so a source
// that claims more data than it holds costs only what it really decodes.
constexpr int kDecodeChunkFrames = 16384;
constexpr size_t kReserveFramesAtMost = size_t{1} << 23;  // about three minutes at 44100 Hz
constexpr size_t kPrepareSamples = size_t{2} << 20;       // 4 MB of 16-bit samples

}  // namespace

qzSoundRequest::~qzSoundRequest() {
  if (!keepSource) delete source;
}

void qzSoundSystem::UseDefaultRequest(qzSoundRequest& request) {
  request.name = u"Default";
  if (!request.keepSource) delete request.source;
  request.keepSource = false;
  request.reserved = false;
  request.source = new qzDefaultSoundSource;
}

qzSoundSample* qzSoundSystem::CreateSample(qzSoundSource& source, bool streamed) {
  const qzSoundFormat& format = source.Format();
  auto* sample = new qzSoundSample;
  sample->rate = static_cast<int32_t>(format.sampleRate);
  sample->stereo = format.channels == 2;
  const size_t channels = sample->stereo ? 2 : 1;
  if (streamed) {
    sample->data.assign(format.sampleRate * channels, 0);  // one second
  } else if (format.blockAlign > 0) {
    // Decoded through a small buffer and appended: the claimed size only
    // sets how much room is reserved up front, within a bound.
    const size_t claimed = source.DataSize() / format.blockAlign;
    std::vector<int16_t>& data = sample->data;
    data.reserve(std::min<size_t>(claimed, kReserveFramesAtMost) * channels);
    std::vector<int16_t> chunk(static_cast<size_t>(kDecodeChunkFrames) * channels);
    size_t frames = 0, prepared = 0;
    while (frames < claimed) {
      const int want = static_cast<int>(std::min<size_t>(claimed - frames, kDecodeChunkFrames));
      const int got = ReadFrames16(source, chunk.data(), want);
      if (got <= 0) break;
      const size_t count = static_cast<size_t>(got) * channels;
      // The reserved room is made present a few megabytes ahead of the
      // decoding, not page by page as it is written, and only as far as
      // the decoding really goes.
      if (data.size() + count > prepared && data.capacity() >= data.size() + count) {
        const size_t ahead = std::min(data.capacity(), std::max(data.size() + count, prepared + kPrepareSamples));
        sysPrepareFreshMemory(data.data() + prepared, (ahead - prepared) * sizeof(int16_t));
        prepared = ahead;
      }
      data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(count));
      frames += static_cast<size_t>(got);
    }
  }
  sample->UpdateFrameCount();
  return sample;
}

void qzSoundListener::SetPosition(const qzVector3& position) {
  qzLockGuard hold(lock_);
  place_.position = position;
}

void qzSoundListener::SetOrientation(const qzQuaternion& orientation) {
  qzMatrix rotation;
  orientation.ToMatrix(rotation);
  qzLockGuard hold(lock_);
  place_.rotation = rotation;
}

void qzSoundListener::SetVelocity(const qzVector3& velocity) {
  qzLockGuard hold(lock_);
  velocity_ = velocity;
}

qzSoundListener::Place qzSoundListener::Snapshot() {
  qzLockGuard hold(lock_);
  return place_;
}

void qzSoundSystem::Apply3D(qzSoundInstance& instance) {
  const qzSound3DState* state = instance.Positional();
  if (!state) return;
  const qzSoundListener::Place listener = listener_.Snapshot();
  const qzVector3 d = state->position - listener.position;
  const float squared = Dot(d, d);
  float gain = 0.0f, pan = 0.0f;
  if (!(squared > state->maxDistanceSquared)) {
    const float distance = std::sqrt(squared);
    const float range = state->maxDistance - state->minDistance;
    // A range that is empty or reversed plays at full gain inside the maximum.
    const float t = range > 0.0f ? (distance - state->minDistance) / range : 0.0f;
    gain = (1.0f - std::clamp(t, 0.0f, 1.0f)) * instance.EffectiveVolume();
    const qzVector3 r = d.TransformNormal(listener.rotation);
    pan = distance > 0.0f ? r.x / distance : 0.0f;
  }
  qzSoundVoice& voice = instance.Voice();
  voice.SetGainPan(gain, pan);
  voice.pitch = instance.Pitch();
}

qzSoundSystem* CreateSoundSystem() { return new DS8Audio; }
