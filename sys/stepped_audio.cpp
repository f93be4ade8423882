/*
 * Plays a sound source without a device: each Advance pulls the requested frames from the source
 * set by Open, keeps them as 16-bit samples in memory and, when a file was named, writes the same
 * bytes there.
 */
#include "sys/stepped_audio.h"

#include <algorithm>

// A frame is four bytes, two 16-bit samples.
sysSteppedAudio::sysSteppedAudio(const std::string& file) : piece_(kBufferFrames * 4) {
  if (!file.empty()) file_.open(file, std::ios::binary | std::ios::trunc);
}

void sysSteppedAudio::Open(int rate, Source source, void* user) {
  rate_ = rate;
  source_ = source;
  user_ = user;
}

void sysSteppedAudio::Close() {
  source_ = nullptr;
  user_ = nullptr;
}

void sysSteppedAudio::Advance(int64_t frames) {
  while (frames > 0) {
    const int n = static_cast<int>(std::min<int64_t>(frames, kBufferFrames));
    const int bytes = n * 4;
    // Cleared first, so a closed source, or one that fills only part of the piece, leaves silence
    // instead of the previous piece.
    std::fill(piece_.begin(), piece_.begin() + bytes, uint8_t{0});
    if (source_) source_(user_, piece_.data(), bytes);
    // Joins two bytes into a sample, low byte first.
    for (int i = 0; i < bytes; i += 2)
      samples_.push_back(
          static_cast<int16_t>(piece_[static_cast<size_t>(i)] | (piece_[static_cast<size_t>(i) + 1] << 8)));
    if (file_.is_open()) file_.write(reinterpret_cast<const char*>(piece_.data()), bytes);
    frames -= n;
  }
  // Readers of the file (sox, the tests) see everything played so far.
  if (file_.is_open()) file_.flush();
}
