// The sound output: an SDL audio device at a fixed rate, signed 16-bit
// stereo, that plays a looping ring of bytes the engine's mixer writes
// ahead of it. The position the device has consumed is the play cursor.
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
  // The byte offset in the ring the device reads next; everything from here
  // on may be written.
  uint32_t PlayCursor() const { return cursor_.load(std::memory_order_acquire); }
  // Copies bytes into the ring at offset (which wraps); the device waits
  // while it copies, so it never reads a half-written block.
  void Write(uint32_t offset, const uint8_t* data, int bytes);
  int RingBytes() const { return static_cast<int>(ring_.size()); }

 private:
  static void Callback(void* self, uint8_t* stream, int length);

  uint32_t device_ = 0;
  std::vector<uint8_t> ring_;
  std::atomic<uint32_t> cursor_{0};
  int deviceBufferBytes_ = 0;
  bool subsystem_ = false;
  std::string error_;
};
