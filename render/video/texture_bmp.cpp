// Saving level 0 of a 2-D texture as a BMP file: 32 bits a pixel (blue,
// green, red, alpha), rows bottom-up as the format stores them.
#include <vector>

#include "engine/files/write_stream.h"
#include "render/video/device_texture.h"
#include "render/video/surface_convert.h"

bool qzTexture2D::SaveToFile(const qzWideString& fileName) {
  const int32_t width = static_cast<int32_t>(GetImageWidth());
  const int32_t height = static_cast<int32_t>(GetImageHeight());
  sysVideoSurface* level = Level(0);
  if (!level || width <= 0 || height <= 0) return false;
  const sysSurfaceDesc desc = level->GetDesc();
  if (static_cast<uint32_t>(width) > desc.width || static_cast<uint32_t>(height) > desc.height) {
    return false;
  }
  sysLockedRect locked;
  if (!sysSucceeded(level->LockRect(&locked, nullptr, sysLockReadOnly))) return false;
  // The whole level is converted; the image is its top-left part.
  std::vector<uint32_t> pixels(static_cast<size_t>(desc.width) * desc.height);
  const bool converted =
      qzConvertPixels(static_cast<const uint8_t*>(locked.bits), locked.pitch, desc.format,
                      static_cast<int32_t>(desc.width), static_cast<int32_t>(desc.height),
                      reinterpret_cast<uint8_t*>(pixels.data()), static_cast<int32_t>(desc.width) * 4, sysFmtA8R8G8B8,
                      static_cast<int32_t>(desc.width), static_cast<int32_t>(desc.height));
  level->UnlockRect();
  if (!converted) return false;

  qzFileWriteStream file(fileName);
  if (!file.IsOpen()) return false;
  const uint32_t imageBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
  file.WriteByte('B');
  file.WriteByte('M');
  file.WriteUInt(14 + 40 + imageBytes);
  file.WriteUInt(0);
  file.WriteUInt(14 + 40);
  file.WriteUInt(40);
  file.WriteInt(width);
  file.WriteInt(height);
  file.WriteShort(1);
  file.WriteShort(32);
  file.WriteUInt(0);  // no compression
  file.WriteUInt(imageBytes);
  file.WriteInt(2835);  // 72 dots per inch
  file.WriteInt(2835);
  file.WriteUInt(0);
  file.WriteUInt(0);
  for (int32_t y = height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < width; ++x) file.WriteUInt(pixels[static_cast<size_t>(y) * desc.width + x]);
  }
  return true;
}
