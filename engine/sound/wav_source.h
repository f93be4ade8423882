// Uncompressed RIFF WAVE sounds: qzWavSoundSource reads 8- or 16-bit PCM,
// mono or stereo, straight from the file's data chunk; qzWavLoader makes one
// for every ".WAV" name.
#pragma once

#include <memory>

#include "engine/files/read_stream.h"
#include "engine/sound/sound_source.h"

class qzWavSoundSource : public qzSoundSource {
 public:
  // Opens the name through the file system.
  explicit qzWavSoundSource(const qzWideString& name);
  // Reads the given stream, which it takes.
  qzWavSoundSource(const qzWideString& name, qzReadStream* stream);

  int Read(void* buffer, int bytes) override;
  // Lands on whole frames.
  void Seek(float seconds) override;
  float Tell() override;
  float Length() override;

 private:
  void ReadHeader();
  bool ExpectTag(const char* tag);
  void SeekData(uint32_t offset);

  std::unique_ptr<qzReadStream> stream_;
  int32_t dataStart_ = 0;
  uint32_t readPosition_ = 0;
};

class qzWavLoader : public qzSoundLoader {
 public:
  qzWavLoader() { extensions.push_back(u".WAV"); }
  qzSoundSource* CreateSource(const qzSoundRequest& request) override;
};
