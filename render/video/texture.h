// Texture handles (qzTexture) and their descriptors: what renderers hold,
// bind and draw with. Behind a 2-D, cube or volume handle stands a device
// texture that the video object lists and re-creates across resets
// (device_texture.h); face, slice and surface handles reach parts of them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/files/resource_factory.h"
#include "engine/maths/small_types.h"

class qzVideo;
class sysVideoTexture;
class sysVideoSurface;

struct qzTextureDesc {
  int32_t format = 0;         // a qzTextureFormat number
  int32_t type = 0;           // 0 2-D, 1 cube, 2 volume
  int32_t width = 0;          // 2-D: image width; cube: edge; volume: width
  int32_t height = 0;         // 2-D: image height; volume: height
  int32_t textureWidth = 0;   // 2-D: width of the device texture; volume: depth
  int32_t textureHeight = 0;  // 2-D: height of the device texture
  int32_t levels = 0;
  uint8_t dynamic = 0;
  uint8_t renderTarget = 0;
  uint8_t generateMips = 0;
};

// A locked level: the first texel of the locked rectangle and the bytes from
// one row (of 4 x 4 blocks for DXT) to the next.
struct qzLockedLevel {
  void* bits = nullptr;
  int32_t pitch = 0;
};

enum qzTextureKind : int32_t {
  qzTextureKind2D = 0,
  qzTextureKindCube = 1,
  qzTextureKindVolume = 2,
  qzTextureKindCubeFace = 3,
  qzTextureKindVolumeSlice = 4,
  qzTextureKindSurface = 5,
};

class qzTexture {
 public:
  explicit qzTexture(qzTextureKind kind) : kind_(kind) {}
  virtual ~qzTexture();
  qzTexture(const qzTexture&) = delete;
  qzTexture& operator=(const qzTexture&) = delete;

  // The handle to bind; a multi-frame texture gives its current frame.
  virtual qzTexture* Resolve() { return this; }
  virtual float GetWidth() const { return 0.0f; }
  virtual float GetHeight() const { return 0.0f; }
  qzVector2 GetSize() const { return {GetWidth(), GetHeight()}; }
  virtual float GetImageWidth() const { return 0.0f; }
  virtual float GetImageHeight() const { return 0.0f; }
  virtual qzVector2 GetImageSize() const { return {GetImageWidth(), GetImageHeight()}; }
  // (0, 0, image width, image height): the source rectangle of a sprite that
  // draws the whole picture.
  qzRect GetFullRect() const {
    const qzVector2 size = GetImageSize();
    return qzRect{0.0f, 0.0f, size.x, size.y};
  }
  virtual int32_t GetLevelCount() const { return 1; }
  virtual void SetAddressU(uint32_t mode) { addressU = mode; }
  virtual void SetAddressV(uint32_t mode) { addressV = mode; }
  virtual void SetAddressW(uint32_t mode) { addressW = mode; }
  // true: linear (2); false: none (0).
  virtual void SetMipFilter(bool linear) { mipFilter = linear ? 2 : 0; }
  // The bias kept is b - 1.5: the engine's textures lean towards sharper levels.
  virtual void SetLODBias(float b) { lodBias = b - 1.5f; }
  virtual void PreLoad() {}
  // true: min and mag linear (2); false: point (1).
  virtual void SetFilter(bool linear) { minFilter = magFilter = linear ? 2 : 1; }
  // qzTextureFormat of the device texture; 13 when unknown.
  virtual int32_t GetFormat() const { return 13; }
  // rect null locks the whole level.
  virtual qzLockedLevel LockLevel(const qzIntRect* rect, int32_t level) {
    (void)rect;
    (void)level;
    return {};
  }
  virtual void UnlockLevel(int32_t level) { (void)level; }
  // Fills a level from memory, converting from the source's qzTextureFormat;
  // rect is the part of the source to take.
  virtual void LoadLevelFromMemory(const qzIntRect& rect, int32_t level, const qzLockedLevel& source,
                                   int32_t sourceFormat) {
    (void)rect;
    (void)level;
    (void)source;
    (void)sourceFormat;
  }
  // A new handle on the same device texture, with default sampler settings.
  virtual qzTexture* Clone() { return this; }
  virtual bool IsValid() const { return true; }
  // 2-D: level 0's image as a BMP file.
  virtual bool SaveToFile(const qzWideString& fileName) {
    (void)fileName;
    return false;
  }
  // Cube: one of the six faces; volume: depth and slices.
  virtual qzTexture* GetFace(int32_t index) {
    (void)index;
    return nullptr;
  }
  virtual int32_t GetDepth() const { return 0; }
  virtual qzTexture* GetSlice(int32_t index) {
    (void)index;
    return nullptr;
  }

  // What binding and render-target selection need of a handle.
  virtual sysVideoTexture* DeviceTexture() const { return nullptr; }
  // The surface a render target binds: level 0, a cube face, a surface handle's own.
  virtual sysVideoSurface* RenderSurface() const { return nullptr; }

  qzTextureKind Kind() const { return kind_; }
  const qzWideString& Name() const { return name_; }
  void SetName(const qzWideString& name) {
    if (&name != &name_) name_ = name;
  }

  // Sampler settings, Direct3D numbers (address 1 wrap, 3 clamp; filters 0
  // none, 1 point, 2 linear).
  uint32_t addressU = 1;
  uint32_t addressV = 1;
  uint32_t addressW = 1;
  uint32_t minFilter = 2;
  uint32_t magFilter = 2;
  uint32_t mipFilter = 2;
  float lodBias = -1.5f;
  uint32_t maxAnisotropy = 1;

 private:
  qzTextureKind kind_;
  qzWideString name_;
};

// Decoders of texture files: the texture factory picks one by extension.
class qzTextureDecoder : public qzResourceDecoder {
 public:
  // A handle or null; failures are logged naming the file.
  virtual qzTexture* Load(const qzWideString& path, qzVideo* video) = 0;
};
