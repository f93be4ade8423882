/*
 * Sizes and serves a block of bytes laid out row after row and slice after slice. The constructor
 * works out the pitches and the storage; a refused size leaves the bytes empty, which is how later
 * locks, fills and blits know to turn away. Both kinds of lock hand out pointers into the block
 * and share one flag, while Fill and Blit write pixels directly without consulting it.
 */
#include "sys/video/memory_surface.h"

#include <algorithm>
#include <cstring>

sysMemorySurface::sysMemorySurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool, uint32_t usage,
                                   uint32_t depth)
    : sysMemorySurface(width, height, format, pool, usage, depth, {}, true) {}

sysMemorySurface::sysMemorySurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool, uint32_t usage,
                                   uint32_t depth, sysSurfaceBytes&& storage, bool zeroed) {
  desc_.format = format;
  desc_.usage = usage;
  desc_.pool = pool;
  desc_.width = width;
  desc_.height = height;
  desc_.depth = depth;
  const uint32_t pitch = sysFormatRowPitch(format, width);
  const uint32_t rows = sysFormatRowCount(format, height);
  // The description is already filled in, so GetDesc still reports the refused size while IsValid
  // is false.
  if (pitch == 0 || width == 0 || height == 0 || depth == 0 || width > sysMaxSurfaceSide ||
      height > sysMaxSurfaceSide || depth > sysMaxSurfaceSide) {
    return;
  }
  bytesPerPixel_ = sysFormatIsBlockCompressed(format) ? 0 : sysFormatBitsPerPixel(format) / 8;
  pitch_ = static_cast<int32_t>(pitch);
  slicePitch_ = static_cast<int32_t>(pitch * rows);
  const size_t size = static_cast<size_t>(slicePitch_) * depth;
  // Storage without capacity takes the path that relies on zeroed memory, whatever the zeroed flag
  // says.
  if (storage.capacity() == 0) {
    bytes_.resize(size);  // fresh from calloc: zero already
    return;
  }
  bytes_ = std::move(storage);
  // Without zeroing, the old bytes stay: storage of 100 bytes cut to 64 keeps its first 64 as they
  // were.
  if (zeroed) bytes_.assign(size, 0);
  else bytes_.resize(size);
}

sysResult sysMemorySurface::LockRect(sysLockedRect* out, const sysRect* rect, uint32_t) {
  if (!out || !IsValid() || locked_) return sysErrInvalidCall;
  sysRect r{0, 0, static_cast<int32_t>(desc_.width), static_cast<int32_t>(desc_.height)};
  if (rect) {
    // Right and bottom are exclusive, so an empty rectangle is refused too.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        rect->right > r.right || rect->bottom > r.bottom) {
      return sysErrInvalidCall;
    }
    r = *rect;
  }
  size_t offset;
  if (bytesPerPixel_ == 0) {
    if (r.left % 4 != 0 || r.top % 4 != 0) return sysErrInvalidCall;
    // Offsets count in blocks: with 16-byte blocks, pixel (8, 4) lies one pitch plus 32 bytes in.
    offset =
        static_cast<size_t>(r.top / 4) * pitch_ + static_cast<size_t>(r.left / 4) * sysFormatBlockBytes(desc_.format);
  } else {
    offset = static_cast<size_t>(r.top) * pitch_ + static_cast<size_t>(r.left) * bytesPerPixel_;
  }
  locked_ = true;
  out->pitch = pitch_;
  out->bits = bytes_.data() + offset;
  return sysOk;
}

sysResult sysMemorySurface::LockBox(sysLockedBox* out) {
  if (!out || !IsValid() || locked_) return sysErrInvalidCall;
  locked_ = true;
  out->rowPitch = pitch_;
  out->slicePitch = slicePitch_;
  out->bits = bytes_.data();
  return sysOk;
}

sysResult sysMemorySurface::UnlockRect() {
  if (!locked_) return sysErrInvalidCall;
  locked_ = false;
  return sysOk;
}

void sysMemorySurface::Fill(const sysRect& rect, uint32_t value) {
  if (!IsValid() || bytesPerPixel_ == 0) return;
  const int32_t left = std::max(rect.left, 0);
  const int32_t top = std::max(rect.top, 0);
  const int32_t right = std::min<int32_t>(rect.right, static_cast<int32_t>(desc_.width));
  const int32_t bottom = std::min<int32_t>(rect.bottom, static_cast<int32_t>(desc_.height));
  for (int32_t y = top; y < bottom; ++y) {
    uint8_t* row = Row(static_cast<uint32_t>(y));
    for (int32_t x = left; x < right; ++x) {
      std::memcpy(row + static_cast<size_t>(x) * bytesPerPixel_, &value,
                  static_cast<size_t>(std::min(bytesPerPixel_, 4)));
    }
  }
}

void sysMemorySurface::Blit(const sysMemorySurface& src, int32_t left, int32_t top) {
  if (!IsValid() || !src.IsValid() || src.desc_.format != desc_.format || bytesPerPixel_ == 0) {
    return;
  }
  const int32_t x0 = std::max(left, 0);
  const int32_t y0 = std::max(top, 0);
  // The sum is taken in 64 bits so a large left cannot wrap. With left -10, a 64-wide source and a
  // 100-wide target, columns 0 to 53 are written from source columns 10 to 63.
  const int32_t x1 = std::min<int64_t>(static_cast<int64_t>(left) + src.desc_.width, desc_.width);
  const int32_t y1 = std::min<int64_t>(static_cast<int64_t>(top) + src.desc_.height, desc_.height);
  // Without this exit a negative width could turn into a huge size_t in memcpy.
  if (x0 >= x1 || y0 >= y1) return;
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* from =
        src.bytes_.data() + static_cast<size_t>(y - top) * src.pitch_ + static_cast<size_t>(x0 - left) * bytesPerPixel_;
    std::memcpy(Row(static_cast<uint32_t>(y)) + static_cast<size_t>(x0) * bytesPerPixel_, from,
                static_cast<size_t>(x1 - x0) * bytesPerPixel_);
  }
}
