#include "engine/sound/ds8_audio.h"

#include <algorithm>

#include "engine/core/timer.h"
#include "engine/log/log_hub.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_source.h"
#include "engine/sound/sound_stream.h"
#include "sys/audio.h"

namespace {

// The mixer renders 20 ms per pass into the ring, 40 ms ahead of its own
// cursor, which trails the device's play cursor.
constexpr uint32_t kBlockBytes = qzSoundMixer::kOutputBytesPerSecond / 100;
constexpr uint32_t kPassBytes = 2 * kBlockBytes;
constexpr uint32_t kLeadBytes = 4 * kBlockBytes;
constexpr uint32_t kHalfRing = DS8Audio::kStreamingBufferBytes / 2;

}  // namespace

DS8Audio::DS8Audio() {
  block_.resize(kPassBytes);
  for (LoaderSlot& slot : slots_) {
    slot.owner = this;
    // Idle from the start: a request made before the thread first waits is
    // kept by its auto-reset event.
    slot.idle = true;
    slot.thread.Start(&DS8Audio::LoaderThread, &slot, 0.5f);
  }
}

DS8Audio::~DS8Audio() {
  if (mixerRunning_.exchange(false)) {
    mixerEnded_.Wait();
    mixerThread_.Close();
  }
  if (output_) output_->Close();
  for (LoaderSlot& slot : slots_) {
    slot.quit = true;
    slot.event.Set();
    slot.ended.Wait();  // one busy with a request finishes it first
    slot.thread.Close();
  }
  // Whatever the game still holds goes now, so no decode thread outlives the
  // system it feeds.
  qzLockGuard hold(mainLock_);
  for (LoaderSlot& slot : slots_) {
    delete slot.instance;
    delete slot.source;
  }
  for (FireAndForget& entry : fireAndForget_) delete entry.instance;
  for (qzSoundInstance* instance : instances_) delete instance;
  for (CacheEntry& entry : cache_) delete entry.sample;
}

bool DS8Audio::Init(qzWindow*) {
  if (output_) return output_->IsOpen();
  output_ = std::make_unique<sysAudioRing>();
  if (!output_->Open(qzSoundMixer::kOutputRate, kStreamingBufferBytes)) {
    ConsolePrintf(g_logHub, "DS8Audio: Failed initing DirectSound");
    LogVerbose(g_logHub, "DS8Audio: %hs", output_->Error());
    return false;
  }
  LogVerbose(g_logHub, "DS8Audio: DirectSound inited");
  LogVerbose(g_logHub, "DS8Audio: Primary buffer created");
  LogVerbose(g_logHub, "DS8Audio: Primary buffer configured");
  LogVerbose(g_logHub, "DS8Audio: BufferSize = %d", output_->DeviceBufferBytes());
  mixerRunning_ = true;
  mixerThread_.Start(&DS8Audio::MixerThread, this, 1.0f);
  output_->Play();
  return true;
}

int32_t DS8Audio::MixerThread(qzThreadRecord*, void* parameter) {
  auto* audio = static_cast<DS8Audio*>(parameter);
  uint32_t cursor = 0;
  while (audio->mixerRunning_) {
    const uint32_t played = audio->output_->PlayCursor();
    // Due when the device has passed the cursor, or has wrapped round the
    // ring while the cursor is still in its upper half.
    const bool due = played > cursor || (cursor > kHalfRing && played < kHalfRing);
    if (!due) {
      SleepSeconds(0.0025f);
      continue;
    }
    audio->MixPass(cursor);
    cursor = (cursor + kPassBytes) % kStreamingBufferBytes;
    SleepSeconds(0.010f);
  }
  audio->mixerEnded_.Set();
  return 0;
}

void DS8Audio::MixPass(uint32_t cursor) {
  const uint32_t offset = (cursor + kLeadBytes) % kStreamingBufferBytes;
  const uint32_t first = std::min(kPassBytes, kStreamingBufferBytes - offset);
  const uint32_t regions[2][2] = {{offset, first}, {0, kPassBytes - first}};
  for (const auto& region : regions) {
    if (region[1] == 0) continue;
    mixer_.Mix(static_cast<int>(region[1]));
    mixer_.Write(block_.data());
    output_->Write(region[0], block_.data(), static_cast<int>(region[1]));
  }
}

int32_t DS8Audio::LoaderThread(qzThreadRecord*, void* parameter) {
  auto* slot = static_cast<LoaderSlot*>(parameter);
  for (;;) {
    slot->event.Wait();
    if (slot->quit) break;
    slot->owner->Load(*slot);
  }
  slot->ended.Set();
  return 0;
}

void DS8Audio::Load(LoaderSlot& slot) {
  qzLockGuard hold(mainLock_);
  qzSoundSource* source = slot.source;
  qzSoundInstance* instance = slot.instance;
  if (!source || !instance) {
    slot.idle = true;
    return;
  }
  const qzWideString name = source->Name();
  qzSoundSample* sample = FindCached(name);
  if (!sample) {
    // Decoded without the main lock, so the game and the other loaders go
    // on meanwhile; a copy cached by then wins and this one is dropped.
    mainLock_.Leave();
    qzSoundSample* decoded = CreateSample(*source, false);
    mainLock_.Enter();
    sample = FindCached(name);
    if (sample) {
      delete decoded;
    } else {
      cache_.push_back({name, decoded});
      sample = decoded;
    }
  }
  delete source;
  slot.source = nullptr;

  ++sample->useCount;
  bool stopped = false;
  {
    // The game may already hold the instance through its handle: whatever
    // it set since PlayAsync returned (volume, pan, pitch, place, a stop) is
    // in the instance, and the start below takes it from there.
    qzLockGuard mixing(mixer_.Lock());
    instance->voice_.sample = sample;
    instance->voice_.SetGainPan(instance->effectiveVolume_, instance->voice_.pan);
    stopped = instance->stoppedBeforeStart_;
  }
  if (!stopped) instance->Play(false);
  fireAndForget_.push_back({instance, slot.handle});
  slot.instance = nullptr;
  slot.handle = nullptr;
  slot.idle = true;
}

qzSoundSample* DS8Audio::FindCached(const qzWideString& name) {
  for (CacheEntry& entry : cache_) {
    if (entry.name == name) return entry.sample;
  }
  return nullptr;
}

void DS8Audio::FreeOneUnusedSample() {
  const auto unused =
      std::find_if(cache_.begin(), cache_.end(), [](const CacheEntry& e) { return e.sample->useCount == 0; });
  if (unused == cache_.end()) return;
  delete unused->sample;
  cache_.erase(unused);
}

qzSoundInstance* DS8Audio::CreateInstance(qzSoundRequest& request) {
  if (!request.source) UseDefaultRequest(request);
  const bool streamed = request.keepSource;
  qzSoundInstance* instance;
  {
    qzLockGuard hold(mainLock_);
    qzSoundSample* sample = streamed ? nullptr : FindCached(request.name);
    if (!sample) {
      mainLock_.Leave();  // a file is decoded without holding up the loaders
      qzSoundSample* decoded = CreateSample(*request.source, streamed);
      mainLock_.Enter();
      sample = streamed ? nullptr : FindCached(request.name);
      if (sample) {
        delete decoded;
      } else {
        cache_.push_back({request.name, decoded});
        sample = decoded;
      }
    }
    instance = new qzSoundInstance(*this, sample);
    instances_.push_back(instance);
  }
  if (streamed) {
    instance->stream_ = new qzSoundStream(*instance, request.source);
    request.source = nullptr;
    if (streamThreads_) instance->stream_->Start();
  }
  if (request.positional) instance->Enable3D();
  return instance;
}

void DS8Audio::PreloadSound(const qzWideString& name) {
  qzSoundRequest request;
  if (!LoadRequest(name, request)) return;
  {
    qzLockGuard hold(mainLock_);
    if (FindCached(request.name)) return;
  }
  qzSoundSample* decoded = CreateSample(*request.source, false);
  qzLockGuard hold(mainLock_);
  // A loader may have cached the same file meanwhile.
  if (FindCached(request.name)) {
    delete decoded;
    return;
  }
  cache_.push_back({request.name, decoded});
}

void DS8Audio::ReleaseInstance(qzSoundInstance* instance) {
  if (!instance) return;
  qzLockGuard hold(mainLock_);
  // A fire-and-forget sound belongs to the system: stopping it lets the
  // next Update reap it.
  for (FireAndForget& entry : fireAndForget_) {
    if (entry.instance == instance) {
      instance->Stop();
      return;
    }
  }
  for (LoaderSlot& slot : slots_) {
    if (slot.instance == instance) return;
  }
  instances_.erase(std::remove(instances_.begin(), instances_.end(), instance), instances_.end());
  delete instance;
  FreeOneUnusedSample();
}

void DS8Audio::PlayAsync(qzSoundRequest& request, float volume, qzSoundHandle* handle) {
  HandToLoader(request, nullptr, 0.0f, 0.0f, volume, handle);
}

void DS8Audio::PlayAsyncAt(qzSoundRequest& request, const qzVector3& position, float minDistance, float maxDistance,
                           float volume, qzSoundHandle* handle) {
  HandToLoader(request, &position, minDistance, maxDistance, volume, handle);
}

void DS8Audio::HandToLoader(qzSoundRequest& request, const qzVector3* position, float minDistance, float maxDistance,
                            float volume, qzSoundHandle* handle) {
  qzLockGuard hold(mainLock_);
  // The source is handed on (or dropped) here in every case.
  qzSoundSource* source = request.source;
  request.source = nullptr;
  LoaderSlot* slot = nullptr;
  for (LoaderSlot& candidate : slots_) {
    if (candidate.idle) {
      slot = &candidate;
      break;
    }
  }
  if (!slot || !source) {
    delete source;  // every loader is busy: the request is dropped
    return;
  }
  auto* instance = new qzSoundInstance(*this, nullptr);
  instance->effectiveVolume_ = volume;
  if (position) {
    instance->Enable3D();
    instance->Set3DPosition(*position);
    instance->Set3DRange(minDistance, maxDistance);
  }
  slot->instance = instance;
  slot->source = source;
  slot->handle = handle;
  if (handle) handle->instance = instance;
  slot->idle = false;
  slot->event.Set();
}

void DS8Audio::ForgetHandle(qzSoundHandle* handle) {
  qzLockGuard hold(mainLock_);
  for (FireAndForget& entry : fireAndForget_) {
    if (entry.handle == handle) entry.handle = nullptr;
  }
  // A request still waiting for its loader must not call the handle later.
  for (LoaderSlot& slot : slots_) {
    if (slot.handle == handle) slot.handle = nullptr;
  }
}

void DS8Audio::Update(float) {
  qzLockGuard hold(mainLock_);
  {
    // Fire-and-forget sounds too: a pitch, volume or place the game gives
    // one through its handle after its loader started it is heard from the
    // next frame on, as for a kept instance, and it follows the listener.
    qzLockGuard mixing(mixer_.Lock());
    for (qzSoundInstance* instance : instances_) {
      if (instance->IsPlaying()) Apply3D(*instance);
    }
    for (const FireAndForget& entry : fireAndForget_) {
      if (entry.instance->IsPlaying()) Apply3D(*entry.instance);
    }
  }
  const auto done = std::find_if(fireAndForget_.begin(), fireAndForget_.end(),
                                 [](const FireAndForget& e) { return !e.instance->IsPlaying(); });
  if (done == fireAndForget_.end()) return;
  const FireAndForget entry = *done;
  fireAndForget_.erase(done);
  if (entry.handle) {
    entry.handle->OnFinished();
    entry.handle->instance = nullptr;
  }
  delete entry.instance;
  FreeOneUnusedSample();
}

void DS8Audio::SetMaxVoices(int count) { mixer_.SetMaxVoices(count); }

void DS8Audio::SetFocusVolume(float volume) { mixer_.SetMuted(volume == 0.0f); }

void DS8Audio::SetRateScale(float scale) { mixer_.SetRateScale(scale); }

int DS8Audio::CachedSampleCount() {
  qzLockGuard hold(mainLock_);
  return static_cast<int>(cache_.size());
}

int DS8Audio::PendingFireAndForgetCount() {
  qzLockGuard hold(mainLock_);
  return static_cast<int>(fireAndForget_.size());
}

bool DS8Audio::LoadersIdle() {
  qzLockGuard hold(mainLock_);
  return std::all_of(std::begin(slots_), std::end(slots_), [](const LoaderSlot& s) { return s.idle.load(); });
}
