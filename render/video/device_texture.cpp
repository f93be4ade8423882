// Device textures and the texture handle kinds of D3D9Video: creation from
// the kept fields, level locks, loading levels from memory, clones, release.
#include "render/video/device_texture.h"

#include <algorithm>

#include "engine/log/log_hub.h"
#include "render/video/d3d9_video.h"
#include "render/video/surface_convert.h"

qzTexture::~qzTexture() = default;

qzDeviceTexture::~qzDeviceTexture() = default;

// May delete the object, so the caller must not touch the record afterwards. It also erases from
// the video's list, which invalidates iterators: don't drop references while walking
// DeviceTextures().
void qzDeviceTexture::DropReference() {
  if (--references > 0) return;
  // After Detach there is no video, and so no list to leave.
  if (video) {
    auto& list = video->DeviceTextures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  delete this;
}

namespace {

// A failed creation leaves the record without a device texture; the levels
// it reports are the ones the device made.
bool Finish(qzDeviceTexture* record, sysResult result, const char* failed, const char* created) {
  // Success without an object counts as failure too, since the level count below is read through
  // device.
  if (!sysSucceeded(result) || !record->device) {
    record->device.reset();
    LogWarning(g_logHub, failed);
    return false;
  }
  // Overwrites the requested count, so a later Create asks for the real one. In D3D9 a request of
  // 0 means the full chain: a 256x256 texture then records 9.
  record->levels = static_cast<int32_t>(record->device->LevelCount());
  LogVerbose(g_logHub, created);
  return true;
}

// Negative sizes become 0; a plain cast would turn -1 into 4294967295.
uint32_t Side(int32_t v) { return v > 0 ? static_cast<uint32_t>(v) : 0u; }
uint32_t Levels(int32_t v) { return v > 0 ? static_cast<uint32_t>(v) : 0u; }

}  // namespace

bool qzDeviceTexture2D::Create() {
  // The old texture goes first, so the old and new ones never take memory together and an early
  // return leaves the record empty. With no video or device the call fails without a warning.
  device.reset();
  if (!video || !video->Device()) return false;
  // DEFAULT-pool memory is taken before managed textures come back.
  if (pool == sysPoolDefault) video->Device()->EvictManagedResources();
  // Built from the texture size; the image size plays no part here.
  const sysResult result = video->Device()->CreateTexture(Side(textureWidth), Side(textureHeight), Levels(levels),
                                                          usage, d3dFormat, pool, &device);
  return Finish(this, result, "D3D9Video: Failed creating texture", "D3D9Video: Texture created");
}

qzDeviceCubeTexture::~qzDeviceCubeTexture() = default;

// Works like the 2-D version, but doesn't evict managed textures first. One edge length serves for
// both sides of the faces.
bool qzDeviceCubeTexture::Create() {
  device.reset();
  if (!video || !video->Device()) return false;
  const sysResult result =
      video->Device()->CreateCubeTexture(Side(edge), Levels(levels), usage, d3dFormat, pool, &device);
  return Finish(this, result, "D3D9Video: Failed creating cube texture", "D3D9Video: Cube texture created");
}

qzDeviceVolumeTexture::~qzDeviceVolumeTexture() = default;

bool qzDeviceVolumeTexture::Create() {
  device.reset();
  if (!video || !video->Device()) return false;
  const sysResult result = video->Device()->CreateVolumeTexture(Side(width), Side(height), Side(depth), Levels(levels),
                                                                usage, d3dFormat, pool, &device);
  return Finish(this, result, "D3D9Video: Failed creating volume texture", "D3D9Video: Volume texture created");
}

// Negative levels are refused before the cast to unsigned would make them huge; levels past the
// end are left for the device to refuse. Callers here use the surface as borrowed and don't free
// it.
sysVideoSurface* qzLevelTexture::Level(int32_t level) const {
  sysVideoSurface* surface = nullptr;
  if (!record_->device || level < 0 ||
      !sysSucceeded(record_->device->GetSurfaceLevel(face_, static_cast<uint32_t>(level), &surface))) {
    return nullptr;
  }
  return surface;
}

// Asks the device texture, not the kept d3dFormat, so the answer is unknown while the texture is
// released.
int32_t qzLevelTexture::GetFormat() const {
  return record_->device ? TextureFormatFromD3DFormat(record_->device->Format()) : qzTextureFormatUnknown;
}

// A null rect locks the whole level. Failure gives an empty result, and no UnlockLevel is due for
// it. Step between rows by pitch, since D3D9 may pad them beyond the width.
qzLockedLevel qzLevelTexture::LockLevel(const qzIntRect* rect, int32_t level) {
  sysVideoSurface* surface = Level(level);
  if (!surface) return {};
  sysRect r;
  if (rect) r = sysRect{rect->left, rect->top, rect->right, rect->bottom};
  sysLockedRect locked;
  if (!sysSucceeded(surface->LockRect(&locked, rect ? &r : nullptr, 0))) return {};
  return {locked.bits, locked.pitch};
}

// Looks the surface up again, so it needs the same level number that was locked.
void qzLevelTexture::UnlockLevel(int32_t level) {
  if (sysVideoSurface* surface = Level(level)) surface->UnlockRect();
}

// The rectangle picks the part of the source to read; the destination is the full level. Bad input
// returns silently. The size of the source isn't passed in, so the caller must make sure the
// memory covers the rectangle.
void qzLevelTexture::LoadLevelFromMemory(const qzIntRect& rect, int32_t level, const qzLockedLevel& source,
                                         int32_t sourceFormat) {
  sysVideoSurface* surface = Level(level);
  const uint32_t from = D3DFormatFromTextureFormat(sourceFormat);
  if (!surface || !source.bits || from == sysFmtUnknown || rect.left < 0 || rect.top < 0 || rect.right <= rect.left ||
      rect.bottom <= rect.top) {
    return;
  }
  // The rectangle starts on a texel (a block corner for DXT) of the source.
  const bool blocks = sysFormatIsBlockCompressed(from);
  // A compressed 4x4 block can't be entered partway, so the start has to be a multiple of 4.
  if (blocks && (rect.left % 4 != 0 || rect.top % 4 != 0)) return;
  // Byte position of the rectangle's corner. For DXT1, with 8 bytes a block, left 8, top 4 and
  // pitch 512 give 1 * 512 + 2 * 8 = 528. For 32-bit texels, left 10, top 2 and pitch 1024 give
  // 2048 + 40 = 2088.
  const size_t offset = blocks ? static_cast<size_t>(rect.top / 4) * source.pitch +
                                     static_cast<size_t>(rect.left / 4) * sysFormatBlockBytes(from)
                               : static_cast<size_t>(rect.top) * source.pitch +
                                     static_cast<size_t>(rect.left) * (sysFormatBitsPerPixel(from) / 8);
  const sysSurfaceDesc desc = surface->GetDesc();
  // The whole level in its own format needs no conversion: straight to the
  // device where it can take it.
  if (from == desc.format && !blocks && rect.left == 0 && rect.top == 0 &&
      rect.right == static_cast<int32_t>(desc.width) && rect.bottom == static_cast<int32_t>(desc.height) &&
      sysSucceeded(surface->WriteWhole(source.bits, source.pitch)))
    return;
  // Also reached when WriteWhole declined the data, so that path is only a shortcut. Discarding
  // the old contents fits because the conversion is given the full level as its target.
  sysLockedRect locked;
  if (!sysSucceeded(surface->LockRect(&locked, nullptr, sysLockDiscard))) return;
  qzConvertPixels(static_cast<const uint8_t*>(source.bits) + offset, source.pitch, from, rect.right - rect.left,
                  rect.bottom - rect.top, static_cast<uint8_t*>(locked.bits), locked.pitch, desc.format,
                  static_cast<int32_t>(desc.width), static_cast<int32_t>(desc.height));
  surface->UnlockRect();
}

void qzLevelTexture::PreLoad() {
  if (record_->device) record_->device->PreLoad();
}

// A new record starts with zero references, so its first handle brings the count to one.
qzTexture2D::qzTexture2D(qzDeviceTexture2D* record) : qzLevelTexture(qzTextureKind2D, record, 0) {
  record->AddReference();
}

// The video must forget the handle before the reference is dropped, because DropReference may
// delete the record that record_->video is read from. After Detach only the reference is left to
// give back.
qzTexture2D::~qzTexture2D() {
  if (record_->video) {
    record_->video->ForgetCachedTexture(this);
    record_->video->ForgetTexture(this);
  }
  record_->DropReference();
}

// The clone shares the record and its pixels, so a write through one handle shows in the other,
// and the device texture lives until both are gone. Only the name is copied here. The caller gets
// a separate handle to delete.
qzTexture* qzTexture2D::Clone() {
  auto* clone = new qzTexture2D(Record2D());
  clone->SetName(Name());
  return clone;
}

// The cast holds because the constructor accepts only a cube record.
qzVector2 qzCubeFace::GetImageSize() const {
  const float edge = static_cast<float>(static_cast<qzDeviceCubeTexture*>(record_)->edge);
  return {edge, edge};
}

qzCubeTexture::qzCubeTexture(qzDeviceCubeTexture* record) : qzTexture(qzTextureKindCube), record_(record) {
  record->AddReference();
}

// Same order as for 2-D handles: leave the video first, then drop the reference.
qzCubeTexture::~qzCubeTexture() {
  if (record_->video) record_->video->ForgetTexture(this);
  record_->DropReference();
}

qzVector2 qzCubeTexture::GetImageSize() const {
  return {static_cast<float>(record_->edge), static_cast<float>(record_->edge)};
}

int32_t qzCubeTexture::GetFormat() const {
  return record_->device ? TextureFormatFromD3DFormat(record_->device->Format()) : qzTextureFormatUnknown;
}

void qzCubeTexture::PreLoad() {
  if (record_->device) record_->device->PreLoad();
}

// The face belongs to the record and must not be deleted by the caller; it is valid only while the
// record lives. The bound is the real vector size, so a record without faces returns null.
qzTexture* qzCubeTexture::GetFace(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(record_->faces.size())) return nullptr;
  return record_->faces[static_cast<size_t>(index)].get();
}

qzVolumeTexture::qzVolumeTexture(qzDeviceVolumeTexture* record) : qzTexture(qzTextureKindVolume), record_(record) {
  record->AddReference();
}

qzVolumeTexture::~qzVolumeTexture() {
  if (record_->video) record_->video->ForgetTexture(this);
  record_->DropReference();
}

int32_t qzVolumeTexture::GetFormat() const {
  return record_->device ? TextureFormatFromD3DFormat(record_->device->Format()) : qzTextureFormatUnknown;
}

void qzVolumeTexture::PreLoad() {
  if (record_->device) record_->device->PreLoad();
}

// Follows GetFace: the slice stays owned by the record, and an index outside the vector returns
// null.
qzTexture* qzVolumeTexture::GetSlice(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(record_->slices.size())) return nullptr;
  return record_->slices[static_cast<size_t>(index)].get();
}

// Locks the entire level. Without a device, or with a negative level, out is left untouched, so
// read it only after true; each success needs an UnlockBox for the same level.
bool qzVolumeTexture::LockBox(int32_t level, sysLockedBox* out) {
  return record_->device && level >= 0 && sysSucceeded(record_->device->LockBox(static_cast<uint32_t>(level), out, 0));
}

void qzVolumeTexture::UnlockBox(int32_t level) {
  if (record_->device && level >= 0) record_->device->UnlockBox(static_cast<uint32_t>(level));
}

int32_t qzSurfaceTexture::GetFormat() const {
  return surface_ ? TextureFormatFromD3DFormat(surface_->GetDesc().format) : qzTextureFormatUnknown;
}

// A surface has a single level, so the level argument is ignored. The lock is read-only, and
// callers must not write through the returned bits.
qzLockedLevel qzSurfaceTexture::LockLevel(const qzIntRect* rect, int32_t) {
  if (!surface_) return {};
  sysRect r;
  if (rect) r = sysRect{rect->left, rect->top, rect->right, rect->bottom};
  sysLockedRect locked;
  if (!sysSucceeded(surface_->LockRect(&locked, rect ? &r : nullptr, sysLockReadOnly))) return {};
  return {locked.bits, locked.pitch};
}

void qzSurfaceTexture::UnlockLevel(int32_t) {
  if (surface_) surface_->UnlockRect();
}
