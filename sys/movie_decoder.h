// Intro movies decoded with FFmpeg: the pictures as 32-bit frames with their
// times, and the sound as 44100 Hz 16-bit stereo PCM for the sound system.
// The movie player opens one decoder for the pictures and one for the sound,
// since the sound is read on the sound system's stream thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class sysMovieDecoder {
 public:
  enum Kind { kPictures, kSound };

  // The file's first video stream (kPictures) or first audio stream (kSound);
  // null when the file cannot be opened or has no such stream.
  static std::unique_ptr<sysMovieDecoder> Open(const std::string& hostPath, Kind kind);
  ~sysMovieDecoder();
  sysMovieDecoder(const sysMovieDecoder&) = delete;
  sysMovieDecoder& operator=(const sysMovieDecoder&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Seconds; 0 when the file does not say.
  double Duration() const { return duration_; }

  // The next picture as 0xAARRGGBB pixels, Width x Height, top row first,
  // and the time it is due from the movie's start; false at the end.
  bool NextFrame(std::vector<uint32_t>& pixels, double& seconds);
  // Up to bytes of 44100 Hz 16-bit stereo PCM; fewer (0) at the end.
  int ReadSound(uint8_t* out, int bytes);
  // Back to the start.
  void Rewind();

 private:
  struct Inside;
  sysMovieDecoder();
  bool Decode();

  std::unique_ptr<Inside> inside_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  double duration_ = 0.0;
};
