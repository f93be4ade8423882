// A surface held in process memory: the plain system-memory surfaces of both
// devices, every image of the recording device and the staging copies of the
// OpenGL device's texture levels. Volume levels keep their slices one below
// the other.
#pragma once

#include <cstdlib>
#include <new>
#include <vector>

#include "sys/video/device.h"

// Storage for surface bytes that comes zeroed from calloc, which hands large
// blocks over as fresh pages without writing them: a new surface costs no
// pass over its bytes, and a level that is written whole right away (a glyph
// page, a texture being loaded) touches its memory once instead of twice.
// Growing within a vector's capacity does not zero again, so a surface that
// reuses storage zeroes it itself.
template <class T>
struct sysZeroedAllocator {
  using value_type = T;
  sysZeroedAllocator() = default;
  template <class U>
  sysZeroedAllocator(const sysZeroedAllocator<U>&) {}
  T* allocate(size_t count) {
    if (void* p = std::calloc(count, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) { std::free(p); }
  // Value-initialising an element of fresh storage would write the zero
  // calloc already gave it.
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Arguments>
  void construct(U* p, Arguments&&... arguments) {
    ::new (static_cast<void*>(p)) U(std::forward<Arguments>(arguments)...);
  }
  template <class U>
  bool operator==(const sysZeroedAllocator<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const sysZeroedAllocator<U>&) const {
    return false;
  }
};
using sysSurfaceBytes = std::vector<uint8_t, sysZeroedAllocator<uint8_t>>;

class sysMemorySurface : public sysVideoSurface {
 public:
  // Formats with a whole number of bytes per pixel and the DXT formats; see IsValid.
  sysMemorySurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool, uint32_t usage, uint32_t depth = 1);
  // The same over storage that a finished surface gave up (ReleaseBytes), so
  // no fresh memory is faulted in; zeroed, or left as it was when the caller
  // fills every byte itself.
  sysMemorySurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool, uint32_t usage, uint32_t depth,
                   sysSurfaceBytes&& storage, bool zeroed);
  bool IsValid() const { return !bytes_.empty(); }
  // The bytes, for another surface to reuse; this one is left empty.
  sysSurfaceBytes ReleaseBytes() { return std::move(bytes_); }

  sysSurfaceDesc GetDesc() const override { return desc_; }
  // A DXT rectangle starts on a block corner.
  sysResult LockRect(sysLockedRect* out, const sysRect* rect, uint32_t flags) override;
  sysResult UnlockRect() override;
  // The whole surface as a volume.
  sysResult LockBox(sysLockedBox* out);
  bool IsLocked() const { return locked_; }

  uint8_t* Row(uint32_t y) { return bytes_.data() + static_cast<size_t>(y) * pitch_; }
  uint8_t* Bytes() { return bytes_.data(); }
  const uint8_t* Bytes() const { return bytes_.data(); }
  size_t ByteSize() const { return bytes_.size(); }
  int32_t Pitch() const { return pitch_; }
  int32_t SlicePitch() const { return slicePitch_; }
  // 0 for DXT formats.
  int BytesPerPixel() const { return bytesPerPixel_; }
  // Writes one 32-bit value per pixel of the rectangle (clipped to the surface).
  void Fill(const sysRect& rect, uint32_t value);
  // Copies src's pixels in, src's top-left at (left, top), clipped; both
  // surfaces must share a format.
  void Blit(const sysMemorySurface& src, int32_t left, int32_t top);

 private:
  sysSurfaceDesc desc_;
  int bytesPerPixel_ = 0;
  int32_t pitch_ = 0;
  int32_t slicePitch_ = 0;
  sysSurfaceBytes bytes_;
  bool locked_ = false;
};

// The largest side the devices accept for a surface.
constexpr uint32_t sysMaxSurfaceSide = 16384;
