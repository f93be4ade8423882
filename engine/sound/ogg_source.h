// Ogg Vorbis sounds: qzOggSoundSource decodes with vorbisfile, reading the
// file through the engine's streams; qzOggLoader makes one for every ".OGG"
// name.
#pragma once

#include <memory>

#include "engine/files/read_stream.h"
#include "engine/sound/sound_source.h"

class qzOggSoundSource : public qzSoundSource {
 public:
  // Opens the name through the file system.
  explicit qzOggSoundSource(const qzWideString& name);
  // Decodes the given stream, which it takes.
  qzOggSoundSource(const qzWideString& name, qzReadStream* stream);
  ~qzOggSoundSource() override;

  int Read(void* buffer, int bytes) override;
  void Seek(float seconds) override;
  float Tell() override;
  float Length() override;

 private:
  friend struct qzOggStreamAccess;  // the decoder's reader callbacks
  struct Decoder;
  void Open();

  std::unique_ptr<qzReadStream> stream_;
  int32_t readPosition_ = 0;  // of the callbacks, in bytes into the file
  std::unique_ptr<Decoder> decoder_;
};

class qzOggLoader : public qzSoundLoader {
 public:
  qzOggLoader() { extensions.push_back(u".OGG"); }
  qzSoundSource* CreateSource(const qzSoundRequest& request) override;
};
