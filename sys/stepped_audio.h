// A sound output with no device and no clock behind it, for tests: the
// program advances it frame by frame, and each Advance pulls exactly that
// many frames of 16-bit stereo from the sound system and keeps them, in
// memory and in a raw file as SDL's disk driver writes one. Nothing plays
// between two Advances, so where each sound begins is known to the frame,
// however busy the machine.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class sysSteppedAudio {
 public:
  // Fills bytes (whole frames: left, right, little-endian 16-bit) with what
  // plays next.
  using Source = void (*)(void* user, uint8_t* out, int bytes);
  // Frames pulled at a time, as the SDL output's buffer holds.
  static constexpr int kBufferFrames = 512;

  // Keeps what plays in memory, and in file (raw, as SDL's disk driver
  // writes it) unless file is empty.
  explicit sysSteppedAudio(const std::string& file = "");
  sysSteppedAudio(const sysSteppedAudio&) = delete;
  sysSteppedAudio& operator=(const sysSteppedAudio&) = delete;

  // From now on Advance pulls from source; until then, and after Close, the
  // output plays silence.
  void Open(int rate, Source source, void* user);
  void Close();
  bool IsOpen() const { return source_ != nullptr; }
  int Rate() const { return rate_; }
  int DeviceBufferBytes() const { return kBufferFrames * 4; }

  // Plays frames more frames, pulled in pieces of at most kBufferFrames.
  void Advance(int64_t frames);
  // Frames played so far, and the interleaved left, right samples.
  int64_t Frames() const { return static_cast<int64_t>(samples_.size() / 2); }
  const std::vector<int16_t>& Samples() const { return samples_; }

 private:
  Source source_ = nullptr;
  void* user_ = nullptr;
  int rate_ = 44100;
  std::vector<int16_t> samples_;
  std::vector<uint8_t> piece_;
  std::ofstream file_;
};
