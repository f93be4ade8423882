// D3D9Video's pixel read-back: the shown frame for screenshots and render
// targets for the tools that save them.
#include <cstring>

#include "render/video/d3d9_video.h"
#include "render/video/texture.h"
#include "render/video/video_window.h"

bool D3D9Video::ReadFrontBuffer(std::vector<uint32_t>& out) {
  out.clear();
  if (!device_) return false;
  sysDisplayMode mode;
  if (!sysSucceeded(adapter_->GetAdapterDisplayMode(&mode))) return false;
  std::unique_ptr<sysVideoSurface> surface;
  if (!sysSucceeded(
          device_->CreateOffscreenPlainSurface(mode.width, mode.height, sysFmtA8R8G8B8, sysPoolSystemMem, &surface)) ||
      !surface) {
    return false;
  }
  if (!sysSucceeded(device_->GetFrontBufferData(surface.get()))) return false;
  sysLockedRect locked;
  if (!sysSucceeded(surface->LockRect(&locked, nullptr, sysLockReadOnly))) return false;

  const qzVideoWindowFacts facts = ReadVideoWindowFacts(window_);
  const int32_t width = viewportWidth_;
  const int32_t height = viewportHeight_;
  const int64_t screenWidth = mode.width;
  const int64_t screenHeight = mode.height;
  // Where the device put the frame: the client origin, kept on the screen.
  int32_t left = facts.clientLeft, top = facts.clientTop;
  sysPlaceFrameOnScreen(left, top, width, height, screenWidth, screenHeight);
  out.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  // Only the region of a frame larger than the screen that lies on the captured
  // surface is copied; the rest stays black.
  for (int32_t y = 0; y < height; ++y) {
    const int64_t sy = static_cast<int64_t>(top) + y;
    if (sy < 0 || sy >= screenHeight) continue;
    const auto* row = static_cast<const uint8_t*>(locked.bits) + sy * locked.pitch;
    for (int32_t x = 0; x < width; ++x) {
      const int64_t sx = static_cast<int64_t>(left) + x;
      if (sx < 0 || sx >= screenWidth) continue;
      std::memcpy(&out[static_cast<size_t>(y) * width + x], row + sx * 4, 4);
    }
  }
  surface->UnlockRect();
  return true;
}

bool D3D9Video::ReadTexture(qzTexture* texture, std::vector<uint32_t>& out) {
  out.clear();
  if (!device_ || !texture) return false;
  const qzVector2 size = texture->GetImageSize();
  const int32_t w = static_cast<int32_t>(size.x);
  const int32_t h = static_cast<int32_t>(size.y);
  sysVideoSurface* level = texture->RenderSurface();
  if (!level || w <= 0 || h <= 0) return false;
  const uint32_t format = level->GetDesc().format;
  // The copy takes 32 bits a pixel: other formats would be read past their rows.
  if (sysFormatBitsPerPixel(format) != 32 || sysFormatIsBlockCompressed(format)) return false;
  std::unique_ptr<sysVideoSurface> surface;
  if (!sysSucceeded(device_->CreateOffscreenPlainSurface(static_cast<uint32_t>(w), static_cast<uint32_t>(h), format,
                                                         sysPoolSystemMem, &surface)) ||
      !surface || !sysSucceeded(device_->GetRenderTargetData(level, surface.get()))) {
    return false;
  }
  sysLockedRect locked;
  if (!sysSucceeded(surface->LockRect(&locked, nullptr, sysLockReadOnly))) return false;
  out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(&out[static_cast<size_t>(y) * w],
                static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch,
                static_cast<size_t>(w) * 4);
  }
  surface->UnlockRect();
  return true;
}
