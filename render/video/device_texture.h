// The device textures behind texture handles and the handle kinds of
// D3D9Video: 2-D, cube (with its faces), volume (with its slices) and plain
// surfaces. A device texture is shared by reference count and listed by its
// video, which releases and re-creates DEFAULT-pool ones across resets.
#pragma once

#include <memory>
#include <vector>

#include "render/video/texture.h"
#include "sys/video/device.h"

class D3D9Video;

// Keeps all that is needed to build a device texture, apart from its pixels, so the device object
// can go away and come back while handles still point to the same record. Handles own it jointly
// through the count, and its video pointer is borrowed.
class qzDeviceTexture {
 public:
  // Only stores values. The derived class's size fields start at zero and must be filled in before
  // Create is called.
  qzDeviceTexture(D3D9Video* video, uint32_t d3dFormat, uint32_t usage, uint32_t pool, int32_t levels)
      : video(video), d3dFormat(d3dFormat), usage(usage), pool(pool), levels(levels) {}
  virtual ~qzDeviceTexture();
  // Makes the device object from the kept fields; false (and a warning) on failure.
  virtual bool Create() = 0;
  // The other fields stay as they are, so Create can be called again afterwards.
  void Release() { device.reset(); }
  // Takes a reference; DropReference deletes the object at zero.
  void AddReference() { ++references; }
  void DropReference();
  // The video goes: the device object with it; handles keep the record.
  void Detach() {
    Release();
    video = nullptr;
  }

  // Null after Detach, so it must be checked before use.
  D3D9Video* video;
  uint32_t d3dFormat;
  uint32_t usage;
  uint32_t pool;
  // The requested count before Create, the count the device reports after it succeeds.
  int32_t levels;
  // Starts at zero and is raised by the handles, not by the creator. It isn't atomic, so handles
  // sharing a record must not be made or destroyed on several threads at once.
  int32_t references = 0;
  // Null before Create, after Release and after a failed creation; the handles test for that.
  std::unique_ptr<sysVideoTexture> device;
};

class qzDeviceTexture2D : public qzDeviceTexture {
 public:
  using qzDeviceTexture::qzDeviceTexture;
  bool Create() override;
  // The image size is what handles report through GetImageWidth and GetImageHeight. It may differ
  // from the texture size below, which is what Create allocates.
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  int32_t textureWidth = 0;
  int32_t textureHeight = 0;
};

class qzCubeFace;
class qzDeviceCubeTexture : public qzDeviceTexture {
 public:
  using qzDeviceTexture::qzDeviceTexture;
  // Defined in the .cpp because destroying faces needs the complete qzCubeFace, which is only
  // declared at this point.
  ~qzDeviceCubeTexture() override;
  bool Create() override;
  int32_t edge = 0;
  // Faces point back to this record without taking a reference. If they counted, the record would
  // keep itself alive and never be deleted.
  std::vector<std::unique_ptr<qzCubeFace>> faces;
};

class qzVolumeSlice;
class qzDeviceVolumeTexture : public qzDeviceTexture {
 public:
  using qzDeviceTexture::qzDeviceTexture;
  // Out of line for the same reason as the cube's: qzVolumeSlice is still incomplete here.
  ~qzDeviceVolumeTexture() override;
  bool Create() override;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  std::vector<std::unique_ptr<qzVolumeSlice>> slices;
};

// Level operations shared by 2-D handles and cube faces.
class qzLevelTexture : public qzTexture {
 public:
  // Takes no reference; that is left to the derived class, because 2-D handles share the record
  // while cube faces are owned by it.
  qzLevelTexture(qzTextureKind kind, qzDeviceTexture* record, uint32_t face)
      : qzTexture(kind), record_(record), face_(face) {}
  int32_t GetFormat() const override;
  qzLockedLevel LockLevel(const qzIntRect* rect, int32_t level) override;
  void UnlockLevel(int32_t level) override;
  void LoadLevelFromMemory(const qzIntRect& rect, int32_t level, const qzLockedLevel& source,
                           int32_t sourceFormat) override;
  void PreLoad() override;
  // Borrowed, and null while released. Create replaces the object, so don't keep this pointer
  // across a reset.
  sysVideoTexture* DeviceTexture() const override { return record_->device.get(); }
  sysVideoSurface* RenderSurface() const override { return Level(0); }
  qzDeviceTexture* Record() const { return record_; }

 protected:
  sysVideoSurface* Level(int32_t level) const;
  qzDeviceTexture* record_;
  // Passed to GetSurfaceLevel with each level lookup; 2-D handles use 0.
  uint32_t face_;
};

class qzTexture2D : public qzLevelTexture {
 public:
  explicit qzTexture2D(qzDeviceTexture2D* record);
  ~qzTexture2D() override;
  // With an image 300 wide in a texture 512 wide, this returns 512 and GetImageWidth returns 300.
  float GetWidth() const override { return static_cast<float>(Record2D()->textureWidth); }
  float GetHeight() const override { return static_cast<float>(Record2D()->textureHeight); }
  float GetImageWidth() const override { return static_cast<float>(Record2D()->imageWidth); }
  float GetImageHeight() const override { return static_cast<float>(Record2D()->imageHeight); }
  int32_t GetLevelCount() const override { return record_->levels; }
  qzTexture* Clone() override;
  // A handle outlives its device texture, so this can turn false after a Release and true again
  // after a successful Create.
  bool IsValid() const override { return record_->device != nullptr; }
  bool SaveToFile(const qzWideString& fileName) override;

 private:
  // Unchecked, but the only constructor takes a qzDeviceTexture2D.
  qzDeviceTexture2D* Record2D() const { return static_cast<qzDeviceTexture2D*>(record_); }
};

class qzCubeFace : public qzLevelTexture {
 public:
  qzCubeFace(qzDeviceCubeTexture* cube, uint32_t face) : qzLevelTexture(qzTextureKindCubeFace, cube, face) {}
  qzVector2 GetImageSize() const override;
  int32_t GetLevelCount() const override { return record_->levels; }
  sysVideoSurface* RenderSurface() const override { return Level(0); }
  uint32_t FaceIndex() const { return face_; }
};

class qzCubeTexture : public qzTexture {
 public:
  explicit qzCubeTexture(qzDeviceCubeTexture* record);
  ~qzCubeTexture() override;
  qzVector2 GetImageSize() const override;
  int32_t GetLevelCount() const override { return record_->levels; }
  int32_t GetFormat() const override;
  void PreLoad() override;
  qzTexture* GetFace(int32_t index) override;
  sysVideoTexture* DeviceTexture() const override { return record_->device.get(); }

 private:
  // Kept alive by the reference taken in the constructor, so the getters use it without a null
  // check.
  qzDeviceCubeTexture* record_;
};

class qzVolumeSlice : public qzTexture {
 public:
  // Takes no reference, since the volume's record owns its slices.
  qzVolumeSlice(qzDeviceVolumeTexture* volume, int32_t index)
      : qzTexture(qzTextureKindVolumeSlice), volume_(volume), index_(index) {}
  float GetImageWidth() const override { return static_cast<float>(volume_->width); }
  float GetImageHeight() const override { return static_cast<float>(volume_->height); }
  // The depth of the whole volume, not of this one slice.
  int32_t GetDepth() const override { return volume_->depth; }
  int32_t Index() const { return index_; }

 private:
  qzDeviceVolumeTexture* volume_;
  int32_t index_;
};

class qzVolumeTexture : public qzTexture {
 public:
  explicit qzVolumeTexture(qzDeviceVolumeTexture* record);
  ~qzVolumeTexture() override;
  float GetImageWidth() const override { return static_cast<float>(record_->width); }
  float GetImageHeight() const override { return static_cast<float>(record_->height); }
  int32_t GetDepth() const override { return record_->depth; }
  int32_t GetFormat() const override;
  void PreLoad() override;
  qzTexture* GetSlice(int32_t index) override;
  sysVideoTexture* DeviceTexture() const override { return record_->device.get(); }
  // Volume levels are locked as boxes.
  bool LockBox(int32_t level, sysLockedBox* out);
  // Call only after LockBox returned true for the same level.
  void UnlockBox(int32_t level);

 private:
  qzDeviceVolumeTexture* record_;
};

// Kind 5: a render-target surface, or a back buffer the device owns.
class qzSurfaceTexture : public qzTexture {
 public:
  // Reading owned_ after the move works because members are initialised in declaration order:
  // owned_ must stay declared before surface_. A borrowed surface is used only when owned is null,
  // and it must outlive the handle.
  qzSurfaceTexture(std::unique_ptr<sysVideoSurface> owned, sysVideoSurface* borrowed)
      : qzTexture(qzTextureKindSurface), owned_(std::move(owned)), surface_(owned_ ? owned_.get() : borrowed) {}
  int32_t GetFormat() const override;
  // Read-only.
  qzLockedLevel LockLevel(const qzIntRect* rect, int32_t level) override;
  void UnlockLevel(int32_t level) override;
  bool IsValid() const override { return surface_ != nullptr; }
  sysVideoSurface* RenderSurface() const override { return surface_; }

 private:
  std::unique_ptr<sysVideoSurface> owned_;
  // The pointer the methods use; it is the owned surface or the borrowed one, and null if neither
  // was given.
  sysVideoSurface* surface_;
};
