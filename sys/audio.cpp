#include "sys/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

sysAudioRing::~sysAudioRing() { Close(); }

bool sysAudioRing::Open(int rate, int ringBytes) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
    return false;
  }
  subsystem_ = true;
  ring_.assign(static_cast<size_t>(std::max(ringBytes, 4)) & ~size_t{3}, 0);
  played_ = 0;

  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 512;  // 11.6 ms per callback, well inside the mixer's 40 ms lead
  want.callback = &sysAudioRing::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error_ = SDL_GetError();
    Close();
    return false;
  }
  deviceBufferBytes_ = static_cast<int>(have.size);
  return true;
}

void sysAudioRing::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

void sysAudioRing::Play() {
  if (device_) SDL_PauseAudioDevice(device_, 0);
}

void sysAudioRing::Stop() {
  if (device_) SDL_PauseAudioDevice(device_, 1);
}

void sysAudioRing::CopyIn(size_t at, const uint8_t* data, int bytes) {
  const size_t size = ring_.size();
  at %= size;
  size_t left = std::min(static_cast<size_t>(bytes), size);
  while (left > 0) {
    const size_t run = std::min(left, size - at);
    std::memcpy(ring_.data() + at, data, run);
    data += run;
    left -= run;
    at = (at + run) % size;
  }
}

uint64_t sysAudioRing::WriteAhead(uint64_t at, const uint8_t* data, int bytes) {
  if (ring_.empty() || bytes <= 0) return at;
  if (device_) SDL_LockAudioDevice(device_);
  // The callback cannot run meanwhile, so the device reads this block from
  // its first byte on, now or later, whatever held the writer up.
  at = std::max(at, played_.load(std::memory_order_relaxed));
  CopyIn(static_cast<size_t>(at % ring_.size()), data, bytes);
  if (device_) SDL_UnlockAudioDevice(device_);
  return at;
}

void sysAudioRing::Callback(void* self, uint8_t* stream, int length) {
  auto* ring = static_cast<sysAudioRing*>(self);
  const size_t size = ring->ring_.size();
  size_t at = static_cast<size_t>(ring->played_.load(std::memory_order_relaxed) % size);
  size_t left = static_cast<size_t>(std::max(length, 0));
  while (left > 0) {
    const size_t run = std::min(left, size - at);
    std::memcpy(stream, ring->ring_.data() + at, run);
    // Played once: a writer that falls behind leaves silence here, not the
    // ring's older turn, which would play its sounds a second time.
    std::memset(ring->ring_.data() + at, 0, run);
    stream += run;
    left -= run;
    at = (at + run) % size;
  }
  ring->played_.fetch_add(static_cast<uint64_t>(std::max(length, 0)), std::memory_order_acq_rel);
}
