// Reading ".QZT" files: the header, then each mip level as width, height,
// byte count and tightly packed texels (rows of 4 x 4 blocks for DXT).
#include "render/video/qzt_decoder.h"

#include <memory>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "render/video/video.h"
#include "sys/video/device_values.h"

namespace {

// Levels of a full chain for the largest side a device makes (16384).
constexpr int32_t kMaxLevels = 15;
constexpr int32_t kMaxSide = 16384;

bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

int32_t LevelSide(int32_t size, int32_t level) {
  const int32_t side = size >> level;
  return side > 0 ? side : 1;
}

struct StreamCloser {
  void operator()(qzReadStream* stream) const { delete stream; }
};

}  // namespace

int32_t TextureFormatFromQZTCode(uint8_t code) {
  switch (code) {
    case 0: return qzTextureFormatA8R8G8B8;
    case 5: return qzTextureFormatR8G8B8;
    case 8: return qzTextureFormatDXT1;
    case 9: return qzTextureFormatDXT3;
    case 10: return qzTextureFormatDXT5;
    default: return qzTextureFormatUnknown;
  }
}

qzQZTDecoder& QZTDecoder() {
  static qzQZTDecoder decoder;
  return decoder;
}

void RegisterTextureDecoders() {
  static const bool registered = [] {
    qzTextureFactory().AddDecoder(&QZTDecoder());
    return true;
  }();
  (void)registered;
}

qzTexture* qzQZTDecoder::Load(const qzWideString& path, qzVideo* video) {
  std::unique_ptr<qzReadStream, StreamCloser> stream(qzFileSystem::Open(path));
  char magic[3] = {};
  if (stream->Size() < 10 || stream->Read(magic, 3) != 3 || magic[0] != 'Q' || magic[1] != 'Z' ||
      magic[2] != '2') {
    ConsolePrintf(g_logHub, "%s is not a valid texture", path);
    return nullptr;
  }
  const int32_t kind = stream->ReadInt();
  const int32_t frames = stream->ReadInt();
  if (kind != 2) {
    ConsolePrintf(g_logHub, "%s is not a valid texture", path);
    return nullptr;
  }
  if (frames != 1) {
    LogWarning(g_logHub, "Multiframe texture %s is not supported", path);
    return nullptr;
  }
  const float bias = stream->ReadFloat();
  stream->Skip(4);
  const int32_t imageWidth = stream->ReadInt();
  const int32_t imageHeight = stream->ReadInt();
  stream->Skip(4);
  const uint8_t code = stream->ReadByte();
  const int32_t levels = stream->ReadInt();
  const int32_t width = stream->ReadInt();
  const int32_t height = stream->ReadInt();
  if (stream->Overrun()) {
    ConsolePrintf(g_logHub, "%s is not a valid texture", path);
    return nullptr;
  }
  const int32_t format = TextureFormatFromQZTCode(code);
  if (format == qzTextureFormatUnknown) {
    LogWarning(g_logHub, "%s has the unknown texture format %d", path, static_cast<int32_t>(code));
    return nullptr;
  }
  // Sizes and counts no device makes, or a picture larger than its texture,
  // say the header lies.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || levels <= 0 ||
      levels > kMaxLevels || (levels > 1 && (width >> (levels - 1)) == 0 && (height >> (levels - 1)) == 0) ||
      imageWidth < 0 || imageHeight < 0 || imageWidth > width || imageHeight > height) {
    LogWarning(g_logHub, "%s has a bad texture header", path);
    return nullptr;
  }

  qzTextureDesc desc;
  desc.format = format;
  desc.type = 0;
  desc.width = imageWidth;
  desc.height = imageHeight;
  desc.textureWidth = width;
  desc.textureHeight = height;
  desc.levels = levels;
  std::unique_ptr<qzTexture> texture(video->CreateTexture(&desc));
  if (!texture || !texture->IsValid() || texture->GetLevelCount() != levels) {
    LogWarning(g_logHub, "%s: no texture of its format could be made", path);
    return nullptr;
  }
  texture->SetName(path);
  texture->SetLODBias(bias);
  if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) {
    texture->SetAddressU(3);
    texture->SetAddressV(3);
    texture->SetMipFilter(false);
  }

  const uint32_t fileFormat = D3DFormatFromTextureFormat(format);
  const bool direct = texture->GetFormat() == format;
  std::vector<uint8_t> buffer;
  int32_t levelWidth = width;
  int32_t levelHeight = height;
  for (int32_t level = 0; level < levels; ++level) {
    const int32_t bytes = stream->ReadInt();
    const uint32_t pitch = sysFormatRowPitch(fileFormat, static_cast<uint32_t>(levelWidth));
    const uint64_t expected =
        static_cast<uint64_t>(pitch) * sysFormatRowCount(fileFormat, static_cast<uint32_t>(levelHeight));
    // Each level must be the size the chain gives it, hold exactly its
    // texels, and be in the file.
    if (stream->Overrun() || levelWidth != LevelSide(width, level) ||
        levelHeight != LevelSide(height, level) || bytes < 0 ||
        static_cast<uint64_t>(bytes) != expected || bytes > stream->Remaining()) {
      LogWarning(g_logHub, "%s: level %d does not match its size or is cut short", path, level);
      return nullptr;
    }
    const qzIntRect rect{0, 0, levelWidth, levelHeight};
    if (direct) {
      const qzLockedLevel locked = texture->LockLevel(&rect, level);
      if (!locked.bits) {
        LogWarning(g_logHub, "%s: level %d cannot be filled", path, level);
        return nullptr;
      }
      const uint32_t rows = sysFormatRowCount(fileFormat, static_cast<uint32_t>(levelHeight));
      if (static_cast<uint32_t>(locked.pitch) == pitch) {
        stream->Read(locked.bits, bytes);
      } else {
        for (uint32_t row = 0; row < rows; ++row) {
        stream->Read(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(row) * locked.pitch,
                       static_cast<int32_t>(pitch));
        }
      }
      texture->UnlockLevel(level);
    } else {
      buffer.assign(static_cast<size_t>(bytes), 0);
      stream->Read(buffer.data(), bytes);
      texture->LoadLevelFromMemory(rect, level, {buffer.data(), static_cast<int32_t>(pitch)}, format);
    }
    if (level + 1 < levels) {
      levelWidth = stream->ReadInt();
      levelHeight = stream->ReadInt();
    }
  }
  return texture.release();
}
