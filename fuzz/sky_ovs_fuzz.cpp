// The sky folders' ".OVS" reader on arbitrary bytes; the first byte picks the
// file (flare, lighting, dynamic lighting). Whatever the bytes, the six
// lights stay reachable, and a whole file as the writers make it (235 bytes
// of version 1, a flare of 19 bytes with the writers' mark) writes back to
// exactly the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "world/environment/sky_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const auto kind = static_cast<qzSkyFile>(data[0] % 3);
  const std::vector<uint8_t> bytes(data + 1, data + size);
  qzSkySet set;
  const bool whole = ReadSkyFile(set, kind, bytes, u"Skies\\Fuzz\\Settings.OVS");
  for (int i = 0; i < 6; ++i)
    if (!set.Light(i)) std::abort();
  if (!whole) return 0;
  const auto int32At = [&](size_t at) {
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                static_cast<uint32_t>(bytes[at + 3]) << 24);
  };
  switch (kind) {
    case qzSkyFile::Flare:
      if (!set.flarePresent) std::abort();
      if (bytes.size() == qzSkySet::kFlareFileBytes && int32At(3) == 0x10000000 && set.FlareFileBytes() != bytes)
        std::abort();
      break;
    case qzSkyFile::Lighting:
      if (bytes.size() == qzSkySet::kLightingFileBytes && int32At(3) == 1 && set.LightingFileBytes(false) != bytes)
        std::abort();
      break;
    case qzSkyFile::DynamicLighting:
      if (bytes.size() < 3 + 4 + 3 * 68) std::abort();
      break;
  }
  return 0;
}
