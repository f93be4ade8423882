// DS8Audio, the one sound system: a 44100 Hz 16-bit stereo output ring fed
// by the software mixer's own thread, four loader threads that decode
// fire-and-forget sounds away from the main thread, the sample cache and the
// instance lists. Lock order: the main lock, then the mixer lock.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "engine/core/lock.h"
#include "engine/core/thread.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_system.h"

class sysAudioRing;
class sysSteppedAudio;

class DS8Audio : public qzSoundSystem {
 public:
  static constexpr int kStreamingBufferBytes = 32768;
  static constexpr int kLoaderCount = 4;
  // Fire-and-forget sounds that find every loader busy wait for one, up to
  // as many as the mixer mixes at once; more could not all be heard.
  static constexpr int kMaxWaitingSounds = 64;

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
  // Before Init: Init opens this output in place of the sound card. No
  // mixer thread runs and streams get no decode thread; each Advance of the
  // output waits until the loaders have started every sound handed to them,
  // decodes the streams ahead and mixes exactly what it plays; so advance
  // it on the main thread, outside the system's calls. The output lives as
  // long as the system.
  void UseSteppedOutput(std::unique_ptr<sysSteppedAudio> output);
  sysSteppedAudio* SteppedOutput() const { return stepped_.get(); }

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
  struct Request {
    qzSoundInstance* instance;
    qzSoundSource* source;
    qzSoundHandle* handle;
  };
  struct LoaderSlot {
    DS8Audio* owner = nullptr;
    qzSoundInstance* instance = nullptr;
    qzSoundSource* source = nullptr;
    qzSoundHandle* handle = nullptr;
    qzEvent event{true};
    qzEvent ended{false};
    qzEvent wentIdle{true};         // set each time the thread has started its requests
    std::atomic<bool> idle{false};  // waiting for a request; the main thread clears it when it fills the slot
    std::atomic<bool> quit{false};
    qzThread thread;
  };

  static int32_t LoaderThread(qzThreadRecord* self, void* parameter);
  static int32_t MixerThread(qzThreadRecord* self, void* parameter);
  void Load(LoaderSlot& slot);
  // Starts the slot's request; under the main lock.
  void StartRequest(LoaderSlot& slot);
  void HandToLoader(qzSoundRequest& request, const qzVector3* position, float minDistance, float maxDistance,
                    float volume, qzSoundHandle* handle);
  // Mixes one pass for the device to play from the stream position `at`
  // on; returns where it went (later, when the device had got past it).
  uint64_t MixPass(uint64_t at);
  static void PullStepped(void* self, uint8_t* out, int bytes);
  // Waits until every loader waits for a request, the queue empty.
  void WaitForLoaders();
  // Both under the main lock.
  qzSoundSample* FindCached(const qzWideString& name);
  void FreeOneUnusedSample();

  std::vector<CacheEntry> cache_;
  std::vector<qzSoundInstance*> instances_;
  std::vector<FireAndForget> fireAndForget_;
  std::deque<Request> waiting_;  // for a loader, oldest first
  qzLock mainLock_;
  LoaderSlot slots_[kLoaderCount];
  std::atomic<bool> mixerRunning_{false};
  qzEvent mixerEnded_{false};
  qzThread mixerThread_;
  qzSoundMixer mixer_;
  std::unique_ptr<sysAudioRing> output_;
  std::unique_ptr<sysSteppedAudio> stepped_;
  bool streamThreads_ = true;
  std::vector<uint8_t> block_;
};
