// Ambient sound emitters at points of the world: one looping positional
// sound when exactly one sample matches the emitter's name, else random
// one-shots while the camera is near.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/entity.h"
#include "engine/maths/vector3.h"
#include "engine/sound/sound_system.h"

class qzSoundInstance;

class qzAmbientSound : public qzEntity {
  QZ_DECLARE_TYPE(qzAmbientSound)
  QZ_DECLARE_DISPATCH(qzAmbientSound, qzEntity)

 public:
  qzAmbientSound();
  ~qzAmbientSound() override;
  // Lists "Audio\Ambient\<name>*.WAV"; exactly one file loops at the position.
  void Setup(const qzWideString& name);
  // The next one-shot may start 5 to 10 s after this one ended.
  void OnFinished();
  // Without a loop: once the pause is over and the camera is within the far
  // distance, one sample plays once at the position.
  int32_t Update(void* data);

  class Handle : public qzSoundHandle {
   public:
    explicit Handle(qzAmbientSound& owner) : owner_(owner) {}
    void OnFinished() override { owner_.OnFinished(); }

   private:
    qzAmbientSound& owner_;
  };

  Handle handle{*this};
  qzSoundInstance* loop = nullptr;
  std::vector<qzWideString> samples;
  qzVector3 position;
  float pause = 0.0f;
  float nearDistance = 0.0f;
  float farDistance = 0.0f;
};
