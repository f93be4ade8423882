#include "engine/sound/sound_instance.h"

#include <algorithm>

#include "engine/sound/ds8_audio.h"
#include "engine/sound/sound_source.h"
#include "engine/sound/sound_stream.h"

namespace {

// Like std::clamp, but NaN becomes the lower bound.
float ClampOrLow(float v, float low, float high) { return v >= low ? std::min(v, high) : low; }

}  // namespace

qzSoundInstance::qzSoundInstance(DS8Audio& system, qzSoundSample* sample) : system_(system) {
  if (sample) {
    qzLockGuard hold(system_.MainLock());
    ++sample->useCount;
  }
  voice_.sample = sample;
  voice_.SetGainPan(1.0f, 0.0f);
}

qzSoundInstance::~qzSoundInstance() {
  {
    qzLockGuard hold(system_.Mixer().Lock());
    StopVoice();
  }
  // Not under the mixer lock: the decode thread may need it to finish its pass.
  delete stream_;
  stream_ = nullptr;
  if (voice_.sample) {
    qzLockGuard hold(system_.MainLock());
    --voice_.sample->useCount;
  }
}

void qzSoundInstance::StartVoice() {
  if (voice_.playing) return;
  voice_.playing = true;
  system_.Apply3D(*this);
  system_.Mixer().AddVoice(&voice_);
}

void qzSoundInstance::StopVoice() {
  system_.Mixer().RemoveVoice(&voice_);
  voice_.playing = false;
}

void qzSoundInstance::SetVolume(float volume) {
  volume_ = ClampOrLow(volume, 0.0f, 1.0f);
  const float effective = parent_ ? parent_->GetVolume() * volume_ : volume_;
  // A loader thread reads the effective volume and the pitch when it starts
  // a fire-and-forget sound, under the mixer lock.
  qzLockGuard hold(system_.Mixer().Lock());
  effectiveVolume_ = effective;
  if (positional_) return;
  voice_.SetGainPan(effectiveVolume_, voice_.pan);
}

qzSoundInstance* qzSoundInstance::Clone() {
  auto* clone = new qzSoundInstance(system_, voice_.sample);
  if (positional_) clone->Enable3D();
  return clone;
}

void qzSoundInstance::Play(bool loop) {
  // The ring of a stream loops forever; its source decides where the sound
  // ends. Told through the stream, before the mixer lock (which must not
  // wait for a decoder), so a stream that already ran out loops on.
  if (stream_) stream_->SetLoops(loop ? -1 : 1);
  qzLockGuard hold(system_.Mixer().Lock());
  voice_.loopCount = stream_ || loop ? -1 : 1;
  stoppedBeforeStart_ = false;
  StartVoice();
}

void qzSoundInstance::Stop() {
  qzLockGuard hold(system_.Mixer().Lock());
  // A sound played through a loader has no sample until the loader starts
  // it; a stop meanwhile must not be undone by that start.
  if (!voice_.sample && !stream_) stoppedBeforeStart_ = true;
  StopVoice();
}

void qzSoundInstance::Rewind() {
  // Music starts again from its beginning, not from the start of its ring.
  if (stream_) {
    stream_->SetPosition(0.0f);
    return;
  }
  qzLockGuard hold(system_.Mixer().Lock());
  voice_.position = 0;
}

void qzSoundInstance::StopAndRewind() {
  Stop();
  Rewind();
}

void qzSoundInstance::SetPitch(float pitch) {
  qzLockGuard hold(system_.Mixer().Lock());
  pitch_ = ClampOrLow(pitch, 0.1f, 10.0f);
  if (positional_) return;  // Apply3D passes it on
  voice_.pitch = pitch_;
}

void qzSoundInstance::SetFixedRate(bool fixed) {
  qzLockGuard hold(system_.Mixer().Lock());
  voice_.fixedRate = fixed;
}

void qzSoundInstance::SetPriority(float priority) {
  qzLockGuard hold(system_.Mixer().Lock());
  voice_.priority = priority;
}

void qzSoundInstance::SetPosition(float seconds) {
  if (stream_) {
    stream_->SetPosition(seconds);
    return;
  }
  // The sample of a fire-and-forget sound comes from its loader thread,
  // under the mixer lock.
  qzLockGuard hold(system_.Mixer().Lock());
  const qzSoundSample* sample = voice_.sample;
  if (!sample || sample->rate <= 0) return;
  const float frames =
      ClampOrLow(static_cast<float>(sample->rate) * seconds, 0.0f, static_cast<float>(sample->frameCount));
  voice_.position = static_cast<int32_t>(frames);
}

float qzSoundInstance::GetPosition() {
  if (stream_) return stream_->Position();  // where the voice is, not the decoder
  qzLockGuard hold(system_.Mixer().Lock());
  const qzSoundSample* sample = voice_.sample;
  if (!sample || sample->rate <= 0) return 0.0f;
  return static_cast<float>(voice_.position) / static_cast<float>(sample->rate);
}

float qzSoundInstance::GetLength() {
  if (stream_) return stream_->Source().Length();
  qzLockGuard hold(system_.Mixer().Lock());
  const qzSoundSample* sample = voice_.sample;
  if (!sample || sample->rate <= 0) return 0.0f;
  return static_cast<float>(sample->frameCount) / static_cast<float>(sample->rate);
}

void qzSoundInstance::Disable3D() {
  qzLockGuard hold(system_.Mixer().Lock());
  positional_.reset();
}

void qzSoundInstance::Enable3D() {
  qzLockGuard hold(system_.Mixer().Lock());
  if (!positional_) positional_ = std::make_unique<qzSound3DState>();
}

void qzSoundInstance::SetPan(float pan) {
  pan = ClampOrLow(pan, -1.0f, 1.0f);
  if (positional_) return;
  qzLockGuard hold(system_.Mixer().Lock());
  voice_.SetGainPan(voice_.gain, pan);
}

void qzSoundInstance::Set3DRange(float minDistance, float maxDistance) {
  qzLockGuard hold(system_.Mixer().Lock());
  if (!positional_) return;
  positional_->minDistance = minDistance;
  positional_->maxDistance = maxDistance;
  positional_->maxDistanceSquared = maxDistance * maxDistance;
}

void qzSoundInstance::Get3DRange(float& minDistance, float& maxDistance) const {
  if (!positional_) return;
  minDistance = positional_->minDistance;
  maxDistance = positional_->maxDistance;
}

void qzSoundInstance::Set3DPosition(const qzVector3& position) {
  qzLockGuard hold(system_.Mixer().Lock());
  if (positional_) positional_->position = position;
}

void qzSoundInstance::Set3DVelocity(const qzVector3& velocity) {
  qzLockGuard hold(system_.Mixer().Lock());
  if (positional_) positional_->velocity = velocity;
}
