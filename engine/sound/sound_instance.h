// qzSoundInstance: one sound the game keeps (an engine loop, music, a looping
// ambience) with its voice in the mixer, its place in a volume tree and, when
// positional, its position and range against the listener.
#pragma once

#include <memory>

#include "engine/maths/vector3.h"
#include "engine/sound/sound_voice.h"
#include "engine/sound/volume_group.h"

class DS8Audio;
class qzSoundStream;

struct qzSound3DState {
  qzVector3 position;
  qzVector3 velocity;  // kept, not used
  float minDistance = 0.0f;
  float maxDistance = 1.0f;
  float maxDistanceSquared = 1.0f;
};

class qzSoundInstance : public qzVolumeNode {
 public:
  // Starts on the sample (its use count taken) at gain 1, pan 0, pitch 1;
  // the sample may come later (fire-and-forget plays).
  qzSoundInstance(DS8Audio& system, qzSoundSample* sample);
  // Stops the voice, ends a stream's decode thread, gives the sample back.
  ~qzSoundInstance() override;

  // Clamped to [0, 1]; the effective volume includes the parent groups.
  void SetVolume(float volume) override;
  float GetVolume() override { return volume_; }

  // A new, unlisted instance of the same sample; released like any other.
  qzSoundInstance* Clone();
  // Loops forever when loop, else plays once; an instance already playing
  // only changes its looping.
  void Play(bool loop);
  void Stop();  // keeps the position
  void Rewind();
  void StopAndRewind();
  void SetPitch(float pitch);  // clamped to [0.1, 10]
  void SetFixedRate(bool fixed);
  void SetPriority(float priority);
  void SetPosition(float seconds);
  // Seconds into the data: for a stream, where its voice is, not its decoder.
  float GetPosition();
  float GetLength();
  bool IsPlaying() const { return voice_.playing; }
  void Disable3D();
  void Enable3D();
  void SetPan(float pan);  // clamped to [-1, 1]
  void Set3DRange(float minDistance, float maxDistance);
  void Get3DRange(float& minDistance, float& maxDistance) const;
  void Set3DPosition(const qzVector3& position);
  void Set3DVelocity(const qzVector3& velocity);

  float EffectiveVolume() const { return effectiveVolume_; }
  float Pitch() const { return pitch_; }
  const qzSound3DState* Positional() const { return positional_.get(); }
  qzSoundVoice& Voice() { return voice_; }
  qzSoundStream* Stream() const { return stream_; }

 private:
  friend class DS8Audio;
  friend class qzSoundStream;
  // Both under the mixer lock.
  void StartVoice();
  void StopVoice();

  DS8Audio& system_;
  qzSoundVoice voice_;
  qzSoundStream* stream_ = nullptr;
  float effectiveVolume_ = 1.0f;
  float pitch_ = 1.0f;
  // Stopped through its handle before its loader started it: the loader
  // leaves it silent. Under the mixer lock.
  bool stoppedBeforeStart_ = false;
  std::unique_ptr<qzSound3DState> positional_;
};
