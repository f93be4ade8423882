// DS8Audio, the one sound system: a 44100 Hz 16-bit stereo output ring fed
// by the software mixer's own thread, four loader threads that decode
// fire-and-forget sounds away from the main thread, the sample cache and the
// instance lists. Lock order: the main lock, then the mixer lock.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "engine/core/lock.h"
#include "engine/core/thread.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_system.h"

class sysAudioRing;

class DS8Audio : public qzSoundSystem {
 public:
  static constexpr int kStreamingBufferBytes = 32768;
  static constexpr int kLoaderCount = 4;

  DS8Audio();
  ~DS8Audio() override;

  bool Init(qzWindow* window) override;
  void Update(float frameTime) override;
  void SetMaxVoices(int count) override;
  qzSoundInstance* CreateInstance(qzSoundRequest& request) override;
  void ReleaseInstance(qzSoundInstance* instance) override;
  void PlayAsyncAt(qzSoundRequest& request, const qzVector3& position, float minDistance, float maxDistance,
                   float volume, qzSoundHandle* handle) override;
  void PlayAsync(qzSoundRequest& request, float volume, qzSoundHandle* handle) override;
  void ForgetHandle(qzSoundHandle* handle) override;
  void SetFocusVolume(float volume) override;
  void SetRateScale(float scale) override;
  void PreloadSound(const qzWideString& name) override;

  qzSoundMixer& Mixer() { return mixer_; }
  qzLock& MainLock() { return mainLock_; }

  // What tests and the console can see of the shared state (main lock held inside).
  int CachedSampleCount();
  int PendingFireAndForgetCount();
  // True when every loader thread is waiting for a request.
  bool LoadersIdle();
  // Off, streams created from now on get no decode thread: tests run their
  // decode passes by hand, as they run the mixer.
  void SetStreamThreads(bool run) { streamThreads_ = run; }

 private:
  friend class qzSoundInstance;

  struct CacheEntry {
    qzWideString name;
    qzSoundSample* sample;
  };
  struct FireAndForget {
    qzSoundInstance* instance;
    qzSoundHandle* handle;
  };
  struct LoaderSlot {
    DS8Audio* owner = nullptr;
    qzSoundInstance* instance = nullptr;
    qzSoundSource* source = nullptr;
    qzSoundHandle* handle = nullptr;
    qzEvent event{true};
    qzEvent ended{false};
    std::atomic<bool> idle{false};  // waiting for a request; the main thread clears it when it fills the slot
    std::atomic<bool> quit{false};
    qzThread thread;
  };

  static int32_t LoaderThread(qzThreadRecord* self, void* parameter);
  static int32_t MixerThread(qzThreadRecord* self, void* parameter);
  void Load(LoaderSlot& slot);
  void HandToLoader(qzSoundRequest& request, const qzVector3* position, float minDistance, float maxDistance,
                    float volume, qzSoundHandle* handle);
  void MixPass(uint32_t cursor);
  // Both under the main lock.
  qzSoundSample* FindCached(const qzWideString& name);
  void FreeOneUnusedSample();

  std::vector<CacheEntry> cache_;
  std::vector<qzSoundInstance*> instances_;
  std::vector<FireAndForget> fireAndForget_;
  qzLock mainLock_;
  LoaderSlot slots_[kLoaderCount];
  std::atomic<bool> mixerRunning_{false};
  qzEvent mixerEnded_{false};
  qzThread mixerThread_;
  qzSoundMixer mixer_;
  std::unique_ptr<sysAudioRing> output_;
  bool streamThreads_ = true;
  std::vector<uint8_t> block_;
};
