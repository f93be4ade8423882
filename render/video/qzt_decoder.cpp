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
// 16384 halves to 1 in 14 steps, which with level 0 makes the 15 levels above, so the two
// constants must change together.
constexpr int32_t kMaxSide = 16384;

// Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 12 & 11 is 8.
// Zero and negative sizes are ruled out first.
bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// The shorter side of an oblong texture reaches 1 first and stays there: 256 x 64 at level 7 is 2
// x 1, since 64 >> 7 is 0.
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

// The static's initialiser runs on the first call alone, so later calls do not add the decoder to
// the factory again.
void RegisterTextureDecoders() {
  static const bool registered = [] {
    qzTextureFactory().AddDecoder(&QZTDecoder());
    return true;
  }();
  (void)registered;
}

// Every field is read in file order, so each read or skip must stay even where its value is
// unused. On false, out may be partly filled and must not be used.
bool ReadQZTHeader(qzReadStream& stream, const qzWideString& path, qzQZTHeader* out) {
  if (!stream.ReadTag("QZ2", 10)) {
    ConsolePrintf(g_logHub, "%s is not a valid texture%s", path, stream.Why());
    return false;
  }
  // Positions are taken before the reads so that a refusal can point at the field at fault rather
  // than at where the stream has got to.
  const int32_t kindAt = stream.Tell();
  const int32_t kind = stream.ReadInt();
  const int32_t frames = stream.ReadInt();
  if (kind != 2) {
    stream.RefuseAt(kindAt, "the file type is %d, a texture's is 2", kind);
    ConsolePrintf(g_logHub, "%s is not a valid texture%s", path, stream.Why());
    return false;
  }
  if (frames != 1) {
    stream.Refuse("the file holds %d frames", frames);
    LogWarning(g_logHub, "Multiframe texture %s is not supported%s", path, stream.Why());
    return false;
  }
  qzQZTHeader& h = *out;
  h.lodBias = stream.ReadFloat();
  stream.Skip(4);
  const int32_t imageAt = stream.Tell();
  h.imageWidth = stream.ReadInt();
  h.imageHeight = stream.ReadInt();
  stream.Skip(4);
  const uint8_t code = stream.ReadByte();
  // The code follows width, height and the 4 skipped bytes, so it lies 12 bytes after imageAt.
  const int32_t codeAt = imageAt + 12;
  const int32_t levelsAt = stream.Tell();
  h.levels = stream.ReadInt();
  h.width = stream.ReadInt();
  h.height = stream.ReadInt();
  // One test covers all the reads above, and it must come before any of the values is judged, as
  // those read past the end mean nothing.
  if (stream.Overrun()) {
    ConsolePrintf(g_logHub, "%s is not a valid texture%s", path, stream.Why());
    return false;
  }
  h.format = TextureFormatFromQZTCode(code);
  if (h.format == qzTextureFormatUnknown) {
    stream.RefuseAt(codeAt, "no format has the code %d", static_cast<int32_t>(code));
    LogWarning(g_logHub, "%s has the unknown texture format %d%s", path, static_cast<int32_t>(code), stream.Why());
    return false;
  }
  // Sizes and counts no device makes, or a picture larger than its texture,
  // say the header lies.
  const bool sound = [&] {
    if (h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide)
      return stream.RefuseAt(levelsAt + 4, "the texture is %d x %d, outside 1 to %d", h.width, h.height, kMaxSide);
    // A chain may stop early but not go on past 1 x 1. For 256 x 64, 9 levels pass because 256 >>
    // 8 is 1; with 10 both sides shift to 0 and the header is refused.
    if (h.levels <= 0 || h.levels > kMaxLevels ||
        ((h.width >> (h.levels - 1)) == 0 && (h.height >> (h.levels - 1)) == 0))
      return stream.RefuseAt(levelsAt, "%d levels do not fit a %d x %d chain", h.levels, h.width, h.height);
    if (h.imageWidth < 0 || h.imageHeight < 0 || h.imageWidth > h.width || h.imageHeight > h.height)
      return stream.RefuseAt(imageAt, "the picture is %d x %d, outside the %d x %d texture", h.imageWidth,
                             h.imageHeight, h.width, h.height);
    return true;
  }();
  if (!sound) LogWarning(g_logHub, "%s has a bad texture header%s", path, stream.Why());
  return sound;
}

// Relies on a header that ReadQZTHeader has accepted: its sides are positive and its level count
// is within the chain.
bool ReadQZTLevels(qzReadStream& stream, const qzWideString& path, const qzQZTHeader& header,
                   const qzQZTLevelFill& fill) {
  const uint32_t format = D3DFormatFromTextureFormat(header.format);
  int32_t width = header.width;
  int32_t height = header.height;
  // Level 0 is compared with the header it was copied from, so its size test cannot fail and this
  // -1 is never reported as a position.
  int32_t sizeAt = -1;  // level 0's size is the header's own
  for (int32_t level = 0; level < header.levels; ++level) {
    const int32_t bytesAt = stream.Tell();
    const int32_t bytes = stream.ReadInt();
    const uint32_t pitch = sysFormatRowPitch(format, static_cast<uint32_t>(width));
    // From level 1 on, width and height are still unchecked file values here, so this figure
    // counts only once the size test below has passed. A 5 x 5 level of 3-byte texels takes 15 * 5
    // = 75 bytes.
    const uint64_t expected = static_cast<uint64_t>(pitch) * sysFormatRowCount(format, static_cast<uint32_t>(height));
    // The reader trusts no count: each level must be the size the chain gives
    // it, hold exactly its texels, and be in the file.
    const bool sound = [&] {
      if (stream.Overrun()) return false;  // the stream has noted where the file ends
      if (width != LevelSide(header.width, level) || height != LevelSide(header.height, level))
        return stream.RefuseAt(sizeAt, "level %d is %d x %d, the chain makes it %d x %d", level, width, height,
                               LevelSide(header.width, level), LevelSide(header.height, level));
      if (bytes < 0 || static_cast<uint64_t>(bytes) != expected)
        return stream.RefuseAt(bytesAt, "level %d says %d bytes, its texels take %d", level, bytes, expected);
      // With this held, fill can read its bytes without testing for the end of the file.
      if (bytes > stream.Remaining())
        return stream.RefuseAt(bytesAt, "level %d's %d bytes run past the end of the file", level, bytes);
      return true;
    }();
    if (!sound) {
      LogWarning(g_logHub, "%s: level %d does not match its size or is cut short%s", path, level, stream.Why());
      return false;
    }
    // fill must consume exactly bytes bytes, because the next level's width is read from wherever
    // it leaves the stream. Nothing is logged here when it fails, so fill has to do that itself.
    if (!fill(level, width, height, pitch, bytes)) return false;
    // The last level has no size after it; reading one would take bytes that belong to no level.
    if (level + 1 < header.levels) {
      sizeAt = stream.Tell();
      width = stream.ReadInt();
      height = stream.ReadInt();
    }
  }
  return true;
}

qzTexture* qzQZTDecoder::Load(const qzWideString& path, qzVideo* video) {
  // The stream is deleted on every way out, early returns included.
  std::unique_ptr<qzReadStream, StreamCloser> stream(qzFileSystem::Open(path));
  qzQZTHeader header;
  if (!ReadQZTHeader(*stream, path, &header)) return nullptr;

  qzTextureDesc desc;
  desc.format = header.format;
  desc.type = 0;
  // The picture may be smaller than the texture that holds it, so the two sizes are passed
  // separately.
  desc.width = header.imageWidth;
  desc.height = header.imageHeight;
  desc.textureWidth = header.width;
  desc.textureHeight = header.height;
  desc.levels = header.levels;
  std::unique_ptr<qzTexture> texture(video->CreateTexture(&desc));
  // The level count must agree because the file's levels are filled one for one by index. On
  // failure the unique_ptr deletes the texture.
  if (!texture || !texture->IsValid() || texture->GetLevelCount() != header.levels) {
    LogWarning(g_logHub, "%s: no texture of its format could be made", path);
    return nullptr;
  }
  texture->SetName(path);
  texture->SetLODBias(header.lodBias);
  // One side that is not a power of two is enough, as in 640 x 512, and mip filtering then goes
  // off even if the file holds several levels.
  if (!IsPowerOfTwo(header.width) || !IsPowerOfTwo(header.height)) {
    texture->SetAddressU(3);
    texture->SetAddressV(3);
    texture->SetMipFilter(false);
  }

  // Levels in the device's format are read straight into the locked level;
  // others go through memory and are converted.
  const bool direct = texture->GetFormat() == header.format;
  // Kept outside the lambda so that the later, smaller levels reuse the memory taken for level 0.
  std::vector<uint8_t> buffer;
  const bool read = ReadQZTLevels(
      *stream, path, header, [&](int32_t level, int32_t width, int32_t height, uint32_t pitch, int32_t bytes) {
        const qzIntRect rect{0, 0, width, height};
        if (!direct) {
          buffer.assign(static_cast<size_t>(bytes), 0);
          stream->Read(buffer.data(), bytes);
          texture->LoadLevelFromMemory(rect, level, {buffer.data(), static_cast<int32_t>(pitch)}, header.format);
          return true;
        }
        const qzLockedLevel locked = texture->LockLevel(&rect, level);
        if (!locked.bits) {
          LogWarning(g_logHub, "%s: level %d cannot be filled", path, level);
          return false;
        }
        // A locked level may have longer rows than the file. One read is right only when the
        // pitches agree; otherwise each row must start at its own multiple of the locked pitch.
        if (static_cast<uint32_t>(locked.pitch) == pitch) {
          stream->Read(locked.bits, bytes);
        } else {
          // This counts rows of blocks for DXT: a 256 x 256 DXT1 level has 32768 bytes at a pitch
          // of 512, so 64 rows. The division is exact, as bytes was checked to be pitch times
          // rows.
          const uint32_t rows = static_cast<uint32_t>(bytes) / pitch;
          for (uint32_t row = 0; row < rows; ++row) {
            stream->Read(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(row) * locked.pitch,
                         static_cast<int32_t>(pitch));
          }
        }
        texture->UnlockLevel(level);
        return true;
      });
  // The caller takes ownership of a complete texture; one filled only in part is deleted here.
  return read ? texture.release() : nullptr;
}
