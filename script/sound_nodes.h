// Nodes that change what a mission sounds and looks like: qzCreateSound plays
// an effect once or keeps it looping (following an entity when attached),
// qzDestroySound stops the looping sounds of other nodes, qzPlayMusic plays a
// streamed track that may follow its listener and fades out when stopped, and
// qzLoadSky replaces the sky and lighting set. Each relays its trigger, so
// every machine hears and sees the same.
#pragma once

#include <cstdint>

#include "engine/core/wide_string.h"
#include "engine/maths/vector3.h"
#include "script/trigger.h"

class qzSoundInstance;

// Hands a create-sound node's looping instance to the asker, which releases
// it; payload: the instance pointer, written by the node.
QZ_MESSAGE(qzGetTriggerSound);

struct qzGetTriggerSound {
  qzSoundInstance* instance = nullptr;
};

class qzCreateSound : public qzTrigger {
  QZ_DECLARE_TYPE(qzCreateSound)
  QZ_DECLARE_DISPATCH(qzCreateSound, qzTrigger)

 public:
  qzCreateSound();
  ~qzCreateSound() override;
  void Release(uint8_t* unused) override;
  virtual void OnUpdate(float* stepTime);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerSound(qzGetTriggerSound* out);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // Where the sound plays: the position, turned and carried by the attached
  // entity when it answers.
  qzVector3 Place() const;
  qzSoundInstance* Held() const { return held_; }

  int32_t attachSource = 0;
  qzWideString soundName;  // a name or pattern below "Audio"
  uint8_t spatial = 0;
  qzVector3 position;
  float nearDistance = 100.0f;
  float farDistance = 1000.0f;
  uint8_t looped = 0;
  // A one-shot sound at the effects setting, untouched by fades of the
  // effects group.
  uint8_t specialVolume = 0;

 private:
  void ReleaseHeld();
  qzSoundInstance* held_ = nullptr;
};

// Its targets are the create-sound nodes whose sounds it stops: it never
// fires them.
class qzDestroySound : public qzTrigger {
  QZ_DECLARE_TYPE(qzDestroySound)
  QZ_DECLARE_DISPATCH(qzDestroySound, qzTrigger)

 public:
  qzDestroySound();
  virtual void OnTriggerMessage(int32_t* activator);
};

class qzPlayMusic : public qzTrigger {
  QZ_DECLARE_TYPE(qzPlayMusic)
  QZ_DECLARE_DISPATCH(qzPlayMusic, qzTrigger)

 public:
  qzPlayMusic();
  ~qzPlayMusic() override;
  void Release(uint8_t* unused) override;
  virtual void OnUpdate(float* stepTime);
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  qzSoundInstance* Instance() const { return instance_; }
  bool Playing() const { return playing_; }

  qzWideString musicName;
  float volume = 1.0f;
  // Not saved: a loaded node lets its track fade out.
  uint8_t immediateStop = 0;

 private:
  void ReleaseInstance();
  qzSoundInstance* instance_ = nullptr;
  bool playing_ = false;
  int32_t listener_ = 0;
};

class qzLoadSky : public qzTrigger {
  QZ_DECLARE_TYPE(qzLoadSky)
  QZ_DECLARE_DISPATCH(qzLoadSky, qzTrigger)

 public:
  qzLoadSky();
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // The session's sky set becomes the one of "Skies\<folder>", and the
  // reflection map is drawn again under it.
  static void Replace(const qzWideString& folder);

  qzWideString skyName;  // the folder below "Skies"
};
