// The sound output: an SDL audio device at a fixed rate, signed 16-bit
// stereo, that plays a looping ring of bytes the engine's mixer writes
// ahead of it. The bytes the device has consumed are the play cursor; it
// leaves silence behind it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class sysAudioRing {
 public:
  sysAudioRing() = default;
  ~sysAudioRing();
  sysAudioRing(const sysAudioRing&) = delete;
  sysAudioRing& operator=(const sysAudioRing&) = delete;

  // Opens the default device with a silent ring of ringBytes (a multiple of
  // 4); the device starts paused. False, with Error() set, when there is none.
  bool Open(int rate, int ringBytes);
  void Close();
  bool IsOpen() const { return device_ != 0; }
  const std::string& Error() const { return error_; }
  // The device's own buffer in bytes, once open.
  int DeviceBufferBytes() const { return deviceBufferBytes_; }

  void Play();
  void Stop();
  // The bytes the device has consumed since it opened, never wrapped: the
  // play cursor as a position in the whole stream of sound. Everything from
  // here on may be written.
  uint64_t Played() const { return played_.load(std::memory_order_acquire); }
  // Copies bytes for the device to play from the stream position `at` on
  // (the ring wraps); the device waits while it copies, so it never reads a
  // half-written block. A block the device has got past meanwhile is moved
  // up to where it reads next: heard late, rather than written behind it
  // and overwritten before the device comes round. Returns where it went.
  uint64_t WriteAhead(uint64_t at, const uint8_t* data, int bytes);
  int RingBytes() const { return static_cast<int>(ring_.size()); }

 private:
  static void Callback(void* self, uint8_t* stream, int length);
  void CopyIn(size_t at, const uint8_t* data, int bytes);

  uint32_t device_ = 0;
  std::vector<uint8_t> ring_;
  std::atomic<uint64_t> played_{0};
  int deviceBufferBytes_ = 0;
  bool subsystem_ = false;
  std::string error_;
};
