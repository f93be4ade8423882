// qzSoundSystem, the game's interface to sound: instances created by name
// and kept by the caller, fire-and-forget plays, the listener that positional
// sounds are heard from, and the shared helpers of its one implementation
// (DS8Audio, the software mixer on the SDL output).
#pragma once

#include <cstdint>

#include "engine/core/lock.h"
#include "engine/core/wide_string.h"
#include "engine/maths/matrix.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

class qzSoundInstance;
class qzSoundSource;
class qzWindow;
struct qzSoundSample;

// A load in progress, built on the caller's stack. Owns its source unless
// keepSource says it was handed on (or, for CreateSound, that it is streamed).
struct qzSoundRequest {
  qzSoundRequest() = default;
  ~qzSoundRequest();
  qzSoundRequest(const qzSoundRequest&) = delete;
  qzSoundRequest& operator=(const qzSoundRequest&) = delete;

  qzWideString name;  // the sample name, then the resolved path
  bool positional = false;
  bool keepSource = false;
  bool reserved = false;
  qzSoundSource* source = nullptr;
};

// Given to fire-and-forget plays: holds the playing instance, and hears when
// the sound has finished (just before the instance is dropped).
class qzSoundHandle {
 public:
  virtual void OnFinished() {}
  virtual ~qzSoundHandle() = default;
  qzSoundInstance* instance = nullptr;
};

// Where positional sounds are heard from; the camera sets it every frame.
// The loader threads read it too when they start a positional sound, so it
// is set and read under its own lock.
class qzSoundListener {
 public:
  struct Place {
    qzVector3 position;
    qzMatrix rotation;
  };

  void SetPosition(const qzVector3& position);
  void SetOrientation(const qzQuaternion& orientation);
  void SetVelocity(const qzVector3& velocity);  // kept, not used

  // Position and rotation as they stand, taken together.
  Place Snapshot();

 private:
  qzLock lock_;
  Place place_;
  qzVector3 velocity_;
};

class qzSoundSystem {
 public:
  virtual ~qzSoundSystem() = default;
  // Opens the output device and starts mixing; false when there is no
  // device (sounds are still accepted, nothing is heard).
  virtual bool Init(qzWindow* window) = 0;
  virtual void PreRender() {}
  // Once per engine frame: positional gains, and at most one finished
  // fire-and-forget sound reaped.
  virtual void Update(float frameTime) = 0;
  virtual void PostRender() {}
  virtual void SetMaxVoices(int count) = 0;
  virtual qzSoundInstance* CreateInstance(qzSoundRequest& request) = 0;
  virtual void ReleaseInstance(qzSoundInstance* instance) = 0;
  virtual void PlayAsyncAt(qzSoundRequest& request, const qzVector3& position, float minDistance, float maxDistance,
                           float volume, qzSoundHandle* handle) = 0;
  virtual void PlayAsync(qzSoundRequest& request, float volume, qzSoundHandle* handle) = 0;
  // The handle is never called or written again.
  virtual void ForgetHandle(qzSoundHandle* handle) = 0;
  // 0 mutes all mixing (voices still advance); anything else unmutes.
  virtual void SetFocusVolume(float volume) = 0;
  // The playback-rate factor of every voice not marked fixed-rate.
  virtual void SetRateScale(float scale) = 0;
  // Decodes a sample into the cache ahead of its first use, so the first
  // instance of it starts without a decode; nothing when it is cached or
  // cannot be loaded.
  virtual void PreloadSound(const qzWideString& name) { (void)name; }

  // Never null: a sound that cannot be loaded becomes a silent second.
  qzSoundInstance* CreateSound(const qzWideString& name, bool positional, bool streamed, bool reserved);
  // Fire and forget; nothing when volume <= 0 or the file cannot be loaded.
  void PlaySound(const qzWideString& name, float volume, qzSoundHandle* handle = nullptr);
  void PlaySoundAt(const qzWideString& name, const qzVector3& position, float minDistance, float maxDistance,
                   float volume, qzSoundHandle* handle = nullptr);
  // Resolves the name through the sound factory and decodes it; false when
  // the file is missing, has no decoder or fails the decoder's checks.
  bool LoadRequest(const qzWideString& name, qzSoundRequest& request);
  static void UseDefaultRequest(qzSoundRequest& request);

  // A streamed sample is a silent one-second ring the stream refills; any
  // other is the whole source, decoded now.
  static qzSoundSample* CreateSample(qzSoundSource& source, bool streamed);

  // Gain and pan of a positional instance from its distance and direction to
  // the listener; other instances are left alone. Caller holds the mixer lock.
  void Apply3D(qzSoundInstance& instance);

  qzSoundListener& Listener() { return listener_; }

 private:
  qzSoundListener listener_;
};

// The engine's one sound system.
qzSoundSystem* CreateSoundSystem();
