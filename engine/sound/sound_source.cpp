#include "engine/sound/sound_source.h"

#include <algorithm>
#include <cstring>

qzSoundSource::qzSoundSource(const qzWideString& name) : name_(name) {}

void qzSoundSource::SetLoops(int count) {
  qzLockGuard hold(lock_);
  loopCount_ = count;
}

bool qzSoundSource::IsPlayableFormat(const qzSoundFormat& f) {
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.sampleRate < 1000 || f.sampleRate > 192000) return false;
  // 16-bit stereo must give 2 * 16 / 8 = 4, and at 44100 Hz a byte rate of 176400.
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
  return f.avgBytesPerSecond == f.sampleRate * f.blockAlign;
}

qzDefaultSoundSource::qzDefaultSoundSource() : qzSoundSource(u"Default") {
  format_ = {1, 1, 22050, 44100, 2, 16};
  dataSize_ = 44100;
  valid_ = true;
}

// A positive request is met in full, so only dataSize_ ends a whole decode, after 44100 / 2 =
// 22050 frames.
int qzDefaultSoundSource::Read(void* buffer, int bytes) {
  if (bytes <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(bytes));
  return bytes;
}

int ReadFrames16(qzSoundSource& source, int16_t* out, int frames) {
  const qzSoundFormat& format = source.Format();
  const int channels = format.channels == 2 ? 2 : 1;
  if (frames <= 0) return 0;
  int done = 0;
  if (format.bitsPerSample != 8) {
    // 16-bit little-endian PCM is the host's own layout.
    const int bytes = source.Read(out, frames * channels * 2);
    // The division drops a trailing partial frame.
    done = bytes > 0 ? std::min(bytes / (channels * 2), frames) : 0;
  } else {
    uint8_t chunk[4096];
    while (done < frames) {
      const int want = std::min(frames - done, static_cast<int>(sizeof(chunk)) / channels);
      const int got = std::min(source.Read(chunk, want * channels) / channels, want);
      if (got <= 0) break;
      for (int i = 0; i < got * channels; ++i) {
        // Maps 0 to -32768, 128 to 0 and 255 to 32512.
        out[done * channels + i] = static_cast<int16_t>((chunk[i] - 128) * 256);
      }
      done += got;
      // A short read ends the call with what has been gathered; callers ask again if they want
      // more.
      if (got < want) break;
    }
  }
  return done;
}
