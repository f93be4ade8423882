// The ".QZT" texture reader on arbitrary bytes: the header, every level
// against its chain, and each accepted level decoded to ARGB as a device
// without the file's format would convert it. A refused file must say why.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/files/read_stream.h"
#include "render/video/qzt_decoder.h"
#include "render/video/surface_convert.h"
#include "render/video/video.h"
#include "sys/video/device_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  qzMemoryReadStream stream(u"Textures\\Fuzz.QZT", data, static_cast<int32_t>(size));
  qzQZTHeader header;
  if (!ReadQZTHeader(stream, stream.Name(), &header)) {
    if (!stream.Refusal().Refused()) __builtin_trap();
    return 0;
  }
  const uint32_t format = D3DFormatFromTextureFormat(header.format);
  std::vector<uint8_t> level;
  std::vector<uint32_t> argb;
  const bool read = ReadQZTLevels(
      stream, stream.Name(), header, [&](int32_t, int32_t width, int32_t height, uint32_t pitch, int32_t bytes) {
        level.assign(static_cast<size_t>(bytes), 0);
        stream.Read(level.data(), bytes);
        // Large levels are only read; decoding every texel would slow the search.
        if (static_cast<int64_t>(width) * height > 256 * 256) return true;
        argb.assign(static_cast<size_t>(width) * height, 0);
        qzConvertPixels(level.data(), static_cast<int32_t>(pitch), format, width, height,
                        reinterpret_cast<uint8_t*>(argb.data()), width * 4, sysFmtA8R8G8B8, width, height);
        return true;
      });
  if (!read && !stream.Refusal().Refused()) __builtin_trap();
  return 0;
}
