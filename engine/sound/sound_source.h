// qzSoundSource: a decoded sound file handing out PCM on demand (read, loop,
// seek, tell, length), qzSoundLoader: what makes sources for one kind of file,
// and qzDefaultSoundSource, the second of silence that stands in for a sound
// that cannot be loaded.
#pragma once

#include <cstdint>

#include "engine/core/lock.h"
#include "engine/core/wide_string.h"
#include "engine/files/resource_factory.h"

struct qzSoundRequest;

// The PCM format of a source, as in a WAVE header.
struct qzSoundFormat {
  uint16_t formatTag = 0;  // 1 = PCM
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t avgBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};

class qzSoundSource {
 public:
  explicit qzSoundSource(const qzWideString& name);
  virtual ~qzSoundSource() = default;
  qzSoundSource(const qzSoundSource&) = delete;
  qzSoundSource& operator=(const qzSoundSource&) = delete;

  // Fills the buffer with little-endian PCM and returns the bytes delivered,
  // those after a wrap to the beginning included; past the end of the last
  // loop the buffer is zero.
  virtual int Read(void* buffer, int bytes) = 0;
  // 1 plays the data once, n plays it n times, -1 forever.
  virtual void SetLoops(int count);
  virtual void Seek(float seconds) = 0;
  virtual float Tell() = 0;
  virtual float Length() = 0;

  // False when the file failed its checks: such a source is not played.
  bool IsValid() const { return valid_; }
  const qzWideString& Name() const { return name_; }
  const qzSoundFormat& Format() const { return format_; }
  uint32_t DataSize() const { return dataSize_; }

 protected:
  // The format fields the mixer depends on: 1 or 2 channels, 8 or 16 bits, a
  // rate the resampler can step through, and a block align and byte rate that
  // agree with them.
  static bool IsPlayableFormat(const qzSoundFormat& format);

  qzWideString name_;
  qzLock lock_;  // serialises the decoder between its stream thread and the main thread
  int32_t loopCount_ = 1;
  qzSoundFormat format_;
  uint32_t dataSize_ = 0;
  bool valid_ = false;
};

// Registered with the sound factory, which picks one by file extension.
class qzSoundLoader : public qzResourceDecoder {
 public:
  // A new source for the request's (resolved) name; check IsValid.
  virtual qzSoundSource* CreateSource(const qzSoundRequest& request) = 0;
};

// Registers the WAV loader, then the OGG loader, with the sound factory.
void RegisterSoundDecoders();

// One second of 22050 Hz 16-bit mono silence.
class qzDefaultSoundSource : public qzSoundSource {
 public:
  qzDefaultSoundSource();
  int Read(void* buffer, int bytes) override;
  void SetLoops(int) override {}
  void Seek(float) override {}
  float Tell() override { return 0.0f; }
  float Length() override { return 1.0f; }
};

// Reads up to frames frames of the source as signed 16-bit samples (8-bit
// data, unsigned around 128, is widened) and returns the frames delivered;
// frames not delivered are left as they were.
int ReadFrames16(qzSoundSource& source, int16_t* out, int frames);
