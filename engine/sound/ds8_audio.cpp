#include "engine/sound/ds8_audio.h"

#include <algorithm>

#include "engine/core/timer.h"
#include "engine/log/log_hub.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_source.h"
#include "engine/sound/sound_stream.h"
#include "sys/audio.h"
#include "sys/stepped_audio.h"

namespace {

// The mixer renders 20 ms per pass into the ring, 40 ms ahead of its own
// cursor, which trails the device's play cursor.
constexpr uint32_t kBlockBytes = qzSoundMixer::kOutputBytesPerSecond / 100;
constexpr uint32_t kPassBytes = 2 * kBlockBytes;
constexpr uint32_t kLeadBytes = 4 * kBlockBytes;
constexpr uint32_t kRingBytes = DS8Audio::kStreamingBufferBytes;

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
  if (stepped_) stepped_->Close();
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
  for (Request& request : waiting_) {
    delete request.instance;
    delete request.source;
  }
  for (FireAndForget& entry : fireAndForget_) delete entry.instance;
  for (qzSoundInstance* instance : instances_) delete instance;
  for (CacheEntry& entry : cache_) delete entry.sample;
}

void DS8Audio::UseSteppedOutput(std::unique_ptr<sysSteppedAudio> output) { stepped_ = std::move(output); }

bool DS8Audio::Init(qzWindow*) {
  if (stepped_) {
    if (stepped_->IsOpen()) return true;
    stepped_->Open(qzSoundMixer::kOutputRate, &DS8Audio::PullStepped, this);
    LogVerbose(g_logHub, "DS8Audio: DirectSound inited");
    LogVerbose(g_logHub, "DS8Audio: BufferSize = %d", stepped_->DeviceBufferBytes());
    return true;
  }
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
  // Counted in bytes of the whole stream the device plays, never wrapped,
  // so how far the device has run ahead is known whatever the ring's size.
  uint64_t cursor = 0;
  while (audio->mixerRunning_) {
    const uint64_t played = audio->output_->Played();
    if (played <= cursor) {  // due when the device has passed the cursor
      SleepSeconds(0.0025f);
      continue;
    }
    // Held up (a busy machine, a long lock) for longer than the lead: the
    // part of the ring this pass would fill has been played, and a sound
    // mixed there would be written over before the device came round. The
    // time missed is skipped instead; every voice goes on from where it
    // was, so a sound that started meanwhile is heard late, not lost.
    if (played > cursor + kLeadBytes) cursor = played;
    cursor = audio->MixPass(cursor + kLeadBytes) - kLeadBytes + kPassBytes;
    SleepSeconds(0.010f);
  }
  audio->mixerEnded_.Set();
  return 0;
}

uint64_t DS8Audio::MixPass(uint64_t at) {
  // Mixed in the one or two regions the pass covers in the ring.
  const uint32_t first = std::min(kPassBytes, kRingBytes - static_cast<uint32_t>(at % kRingBytes));
  uint32_t done = 0;
  for (const uint32_t bytes : {first, kPassBytes - first}) {
    if (bytes == 0) continue;
    mixer_.Mix(static_cast<int>(bytes));
    mixer_.Write(block_.data() + done);
    done += bytes;
  }
  // Held up again since the check, the pass still lands where the device
  // plays it.
  return output_->WriteAhead(at, block_.data(), static_cast<int>(kPassBytes));
}

void DS8Audio::PullStepped(void* self, uint8_t* out, int bytes) {
  auto* audio = static_cast<DS8Audio*>(self);
  // What the game played before this moment is heard from it on: no thread
  // decides how late.
  audio->WaitForLoaders();
  {
    qzLockGuard hold(audio->mainLock_);
    for (qzSoundInstance* instance : audio->instances_) {
      if (instance->stream_) instance->stream_->DecodePass();
    }
  }
  audio->mixer_.Mix(bytes);
  audio->mixer_.Write(out);
}

void DS8Audio::WaitForLoaders() {
  for (LoaderSlot& slot : slots_) {
    while (!slot.idle) slot.wentIdle.Wait();
  }
}

int32_t DS8Audio::LoaderThread(qzThreadRecord*, void* parameter) {
  auto* slot = static_cast<LoaderSlot*>(parameter);
  for (;;) {
    slot->event.Wait();
    if (slot->quit) break;
    slot->owner->Load(*slot);
    slot->wentIdle.Set();
  }
  slot->ended.Set();
  return 0;
}

void DS8Audio::Load(LoaderSlot& slot) {
  qzLockGuard hold(mainLock_);
  for (;;) {
    StartRequest(slot);
    if (waiting_.empty()) break;
    // A sound that found every loader busy goes to whichever is free first.
    const Request next = waiting_.front();
    waiting_.pop_front();
    slot.instance = next.instance;
    slot.source = next.source;
    slot.handle = next.handle;
  }
  slot.idle = true;
}

void DS8Audio::StartRequest(LoaderSlot& slot) {
  qzSoundSource* source = slot.source;
  qzSoundInstance* instance = slot.instance;
  if (!source || !instance) return;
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
  {
    // The game may already hold the instance through its handle: whatever
    // it set since PlayAsync returned (volume, pan, pitch, place, a stop) is
    // in the instance, and the start takes it from there. The start stays
    // inside the same hold of the mixer lock: once the sample is in, the
    // game's Stop no longer marks a stop before the start, so a stop between
    // this check and a later start was lost and the sound played anyway.
    qzLockGuard mixing(mixer_.Lock());
    instance->voice_.sample = sample;
    instance->voice_.SetGainPan(instance->effectiveVolume_, instance->voice_.pan);
    if (!instance->stoppedBeforeStart_) instance->Play(false);
  }
  fireAndForget_.push_back({instance, slot.handle});
  slot.instance = nullptr;
  slot.handle = nullptr;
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
    if (streamThreads_ && !stepped_) instance->stream_->Start();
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
  for (Request& request : waiting_) {
    if (request.instance == instance) return;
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
  // With every loader busy (on a busy machine, one not yet run counts) the
  // sound waits for one: heard late rather than never.
  if (!source || (!slot && waiting_.size() >= static_cast<size_t>(kMaxWaitingSounds))) {
    delete source;
    return;
  }
  auto* instance = new qzSoundInstance(*this, nullptr);
  instance->effectiveVolume_ = volume;
  if (position) {
    instance->Enable3D();
    instance->Set3DPosition(*position);
    instance->Set3DRange(minDistance, maxDistance);
  }
  if (handle) handle->instance = instance;
  if (!slot) {
    waiting_.push_back({instance, source, handle});
    return;
  }
  slot->instance = instance;
  slot->source = source;
  slot->handle = handle;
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
  for (Request& request : waiting_) {
    if (request.handle == handle) request.handle = nullptr;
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
