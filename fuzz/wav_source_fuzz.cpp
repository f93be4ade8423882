// The WAV reader on arbitrary bytes: the header checks, a whole decode and
// looping, seeking reads as a stream does them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/files/read_stream.h"
#include "engine/log/log_hub.h"
#include "engine/sound/sound_system.h"
#include "engine/sound/sound_voice.h"
#include "engine/sound/wav_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  static const bool quiet = (g_logHub->SetLevel(0), true);
  (void)quiet;
  const qzWideString name = u"Audio\\FUZZ.WAV";
  auto* stream = new qzMemoryReadStream(name, data, static_cast<int32_t>(size));
  qzWavSoundSource source(name, stream);
  if (!source.IsValid()) return 0;
  if (source.DataSize() > size) __builtin_trap();  // the data must really be there
  std::unique_ptr<qzSoundSample> sample(qzSoundSystem::CreateSample(source, false));
  if (sample->frameCount * source.Format().blockAlign > static_cast<int64_t>(source.DataSize())) __builtin_trap();

  source.SetLoops(-1);
  source.Seek(source.Length() * 0.5f);
  std::vector<int16_t> ring(4096);
  for (int i = 0; i < 8; ++i) {
    if (ReadFrames16(source, ring.data(), 2048 / source.Format().channels) <= 0) __builtin_trap();
  }
  source.Tell();
  return 0;
}
