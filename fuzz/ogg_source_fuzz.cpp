// The Ogg Vorbis reader on arbitrary bytes: opening through the engine's
// stream callbacks, a whole decode, and looping, seeking reads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/files/read_stream.h"
#include "engine/log/log_hub.h"
#include "engine/sound/ogg_source.h"
#include "engine/sound/sound_system.h"
#include "engine/sound/sound_voice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Vorbis packets of a byte or two can decode to thousands of samples;
  // small inputs keep each run quick.
  if (size > 8192) return 0;
  static const bool quiet = (g_logHub->SetLevel(0), true);
  (void)quiet;
  const qzWideString name = u"Audio\\FUZZ.OGG";
  qzOggSoundSource source(name, new qzMemoryReadStream(name, data, static_cast<int32_t>(size)));
  if (!source.IsValid()) return 0;
  std::unique_ptr<qzSoundSample> sample(qzSoundSystem::CreateSample(source, false));
  if (sample->frameCount * source.Format().blockAlign > static_cast<int64_t>(source.DataSize())) __builtin_trap();

  source.SetLoops(-1);
  source.Seek(source.Length() * 0.5f);
  std::vector<int16_t> ring(4096);
  for (int i = 0; i < 8; ++i) ReadFrames16(source, ring.data(), 2048 / source.Format().channels);
  source.Seek(-1.0f);
  source.Tell();
  return 0;
}
