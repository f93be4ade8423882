// The OpenGL device's resources: textures with their level surfaces, vertex
// and index buffers, vertex declarations. Shared by the files of the OpenGL
// device only; the draw code binds what the device's Set calls recorded.
#pragma once

#include <memory>
#include <vector>

#include "sys/video/gl_adapter.h"
#include "sys/video/gl_formats.h"
#include "sys/video/memory_surface.h"

class sysVertexInputMap;

class sysGLTexture;

// One level of one face of a 2-D or cube texture. Locking copies the level
// into process memory (unless nothing was ever written to it, or the lock
// discards); unlocking sends the whole level back.
class sysGLTextureLevel : public sysGLSurface {
 public:
  sysGLTextureLevel(sysGLTexture* owner, uint32_t face, uint32_t level, GLenum target);
  ~sysGLTextureLevel() override;
  sysResult LockRect(sysLockedRect* out, const sysRect* rect, uint32_t flags) override;
  sysResult UnlockRect() override;
  // Straight to OpenGL, with no copy in process memory on the way.
  sysResult WriteWhole(const void* bits, int32_t pitch) override;

  sysGLTexture* owner;
  uint32_t face;
  uint32_t level;
  GLenum target;  // GL_TEXTURE_2D or the face's cube target

 private:
  void ReleaseStaging();

  std::unique_ptr<sysMemorySurface> staging_;
  bool readOnly_ = false;
};

class sysGLTexture : public sysVideoTexture {
 public:
  sysGLTexture(sysGLDevice* device, uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
               uint32_t usage, uint32_t format, uint32_t pool);
  ~sysGLTexture() override;
  // Allocates every level; false when OpenGL refused.
  bool Init();

  sysResult GetSurfaceLevel(uint32_t face, uint32_t level, sysVideoSurface** out) override;
  sysResult LockBox(uint32_t level, sysLockedBox* out, uint32_t flags) override;
  sysResult UnlockBox(uint32_t level) override;
  void PreLoad() override {}

  // Level contents through process memory, for locks.
  void Download(GLenum target, uint32_t level, sysMemorySurface& to);
  void Upload(GLenum target, uint32_t level, const sysMemorySurface& from);
  // A whole uncompressed 2-D level from rows pitch bytes apart.
  void UploadRows(GLenum target, uint32_t level, const void* bits, int32_t pitch);
  // Set once a level may hold something other than zeros.
  bool Written(uint32_t face, uint32_t level) const { return written_[face * LevelCount() + level]; }
  void MarkWritten(uint32_t face, uint32_t level) { written_[face * LevelCount() + level] = true; }
  // After rendering into level 0 every level counts as written.
  void MarkAllWritten() { written_.assign(written_.size(), true); }

  sysGLDevice* device;
  GLuint name = 0;
  GLenum bindTarget = GL_TEXTURE_2D;
  const sysGLFormat* glFormat = nullptr;

 private:
  std::vector<std::unique_ptr<sysGLTextureLevel>> levels_;
  std::vector<std::unique_ptr<sysMemorySurface>> boxes_;  // locked volume levels
  std::vector<bool> written_;
};

// Buffers keep their bytes in process memory too, so that a lock can hand
// out memory the engine may read back; Unlock sends the locked range.
class sysGLBufferData {
 public:
  // A DEFAULT-pool buffer's store may come from, and go back to, the
  // device's spares (sysGLDevice::ParkBuffer).
  sysGLBufferData(sysGLDevice* device, GLenum target, uint32_t length, bool dynamic, bool defaultPool);
  ~sysGLBufferData();
  bool IsValid() const { return name != 0; }
  sysResult Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags);
  sysResult Unlock();
  // Direct3D reads the fourth component of UDEC3 and DEC3N elements as 1 and
  // ignores the top two bits of their words; OpenGL reads the component from
  // those bits. A draw with such elements reads this copy of the buffer, in
  // which the top bits of the words at these byte offsets (from offset, every
  // stride bytes) say 1. Made again only when the contents or the layout change.
  GLuint WithUnitW(uint32_t offset, uint32_t stride, const std::vector<uint32_t>& words);

  sysGLDevice* device;
  GLenum target;
  GLuint name = 0;

 private:
  // Calloc'd: a buffer made (at every device reset too) costs no pass over
  // its bytes, and pages never written are never touched.
  sysSurfaceBytes bytes_;
  uint32_t version_ = 0;  // counts unlocks that may have changed the bytes
  GLuint unitW_ = 0;
  uint32_t unitWVersion_ = 0;
  uint32_t unitWOffset_ = 0;
  uint32_t unitWStride_ = 0;
  std::vector<uint32_t> unitWWords_;
  bool dynamic_;
  bool defaultPool_;
  bool locked_ = false;
  bool discard_ = false;
  uint32_t lockOffset_ = 0;
  uint32_t lockSize_ = 0;
};

class sysGLVertexBuffer : public sysVertexBuffer {
 public:
  sysGLVertexBuffer(sysGLDevice* device, uint32_t length, uint32_t usage, uint32_t pool)
      : sysVertexBuffer(length, usage, pool),
        data(device, GL_ARRAY_BUFFER, length, (usage & sysUsageDynamic) != 0, pool == sysPoolDefault) {}
  ~sysGLVertexBuffer() override { data.device->Forget(this); }
  sysResult Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override {
    return data.Lock(offset, size, out, flags);
  }
  sysResult Unlock() override { return data.Unlock(); }
  sysGLBufferData data;
};

class sysGLIndexBuffer : public sysIndexBuffer {
 public:
  sysGLIndexBuffer(sysGLDevice* device, uint32_t length, uint32_t usage, uint32_t format, uint32_t pool)
      : sysIndexBuffer(length, usage, format, pool),
        data(device, GL_ELEMENT_ARRAY_BUFFER, length, (usage & sysUsageDynamic) != 0, pool == sysPoolDefault) {}
  ~sysGLIndexBuffer() override { data.device->Forget(this); }
  sysResult Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override {
    return data.Lock(offset, size, out, flags);
  }
  sysResult Unlock() override { return data.Unlock(); }
  sysGLBufferData data;
};

// A vertex stream as SetStreamSource left it.
struct sysGLStream {
  sysGLVertexBuffer* buffer = nullptr;
  uint32_t offset = 0;
  uint32_t stride = 0;
};

class sysGLVertexDeclaration : public sysVertexDeclaration {
 public:
  sysGLVertexDeclaration(sysGLDevice* device, std::vector<sysVertexElement> elements)
      : sysVertexDeclaration(std::move(elements)), device_(device) {}
  ~sysGLVertexDeclaration() override { device_->Forget(this); }
  // Points each element's attribute at its stream, at the location the
  // draw's program reads its usage and usage index from (an element it does
  // not read is left out). Returns the attributes enabled, one bit per
  // location below 32.
  uint32_t Apply(const sysGLFunctions& gl, const sysGLStream* streams, uint32_t streamCount,
                 const sysVertexInputMap& inputs) const;

 private:
  sysGLDevice* device_;
};
