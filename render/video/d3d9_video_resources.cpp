// D3D9Video's resources: creating textures, render-target surfaces, depth
// surfaces, buffers and vertex formats, the format fallbacks, and releasing
// and re-creating DEFAULT-pool objects around a reset.
#include <algorithm>

#include "engine/log/log_hub.h"
#include "render/video/buffers.h"
#include "render/video/d3d9_video.h"
#include "render/video/depth_stencil.h"
#include "render/video/device_texture.h"

namespace {

// The formats tried, in order, for a requested colour format.
std::vector<uint32_t> Fallbacks(uint32_t format) {
  // The choosers take the first entry the device accepts, so the order within a list is the order
  // of preference. A format without a case gives an empty list, which both choosers turn into 0.
  switch (format) {
    case sysFmtR8G8B8: return {sysFmtR8G8B8, sysFmtX8R8G8B8, sysFmtDXT1, sysFmtDXT3, sysFmtDXT5, sysFmtR5G6B5};
    case sysFmtA8R8G8B8: return {sysFmtA8R8G8B8, sysFmtDXT3, sysFmtDXT5, sysFmtA4R4G4B4, sysFmtDXT1};
    case sysFmtX8R8G8B8: return {sysFmtX8R8G8B8, sysFmtR8G8B8, sysFmtDXT1, sysFmtDXT3, sysFmtDXT5, sysFmtR5G6B5};
    // Unlike the other lists, this one does not start with the requested format: A8 is used only
    // where L8 is refused.
    case sysFmtA8: return {sysFmtL8, sysFmtA8};
    case sysFmtD32: return {sysFmtD32, sysFmtD24S8, sysFmtD16};
    case sysFmtD24S8: return {sysFmtD24S8, sysFmtD32, sysFmtD16};
    case sysFmtD16: return {sysFmtD16, sysFmtD24S8, sysFmtD32};
    case sysFmtA16B16G16R16F: return {sysFmtA16B16G16R16F, sysFmtA32B32G32R32F};
    case sysFmtR32F: return {sysFmtR32F, sysFmtR16F, sysFmtL16, sysFmtL8, sysFmtA8, sysFmtA8R8G8B8};
    case sysFmtA32B32G32R32F: return {sysFmtA32B32G32R32F, sysFmtA16B16G16R16F};
    case sysFmtDXT1: return {sysFmtDXT1, sysFmtDXT3, sysFmtDXT5, sysFmtX8R8G8B8, sysFmtR8G8B8, sysFmtR5G6B5};
    case sysFmtDXT3: return {sysFmtDXT3, sysFmtDXT5, sysFmtA8R8G8B8, sysFmtA4R4G4B4};
    case sysFmtDXT5: return {sysFmtDXT5, sysFmtDXT3, sysFmtA8R8G8B8, sysFmtA4R4G4B4};
    default: return {};
  }
}

// More slices than any device makes in a volume get no slice handles.
constexpr int32_t kMaxSlices = 16384;

// Sends a format to one chooser or the other. The three depth lists hold only depth formats and
// the colour lists hold none, so neither chooser can return the wrong kind; a new list must keep
// to that.
bool IsDepth(uint32_t format) { return format == sysFmtD32 || format == sysFmtD24S8 || format == sysFmtD16; }

}  // namespace

// Returns 0 when nothing fits. The usage is part of each check, so the same request can end
// differently for a render target and a plain texture. If A8R8G8B8 is refused but DXT3 passes, the
// result is DXT3.
uint32_t D3D9Video::ChooseTextureFormat(uint32_t usage, uint32_t resourceType, uint32_t format) {
  if (IsDepth(format)) return 0;
  for (uint32_t candidate : Fallbacks(format)) {
    if (CheckFormat(usage, resourceType, candidate)) return candidate;
  }
  return 0;
}

uint32_t D3D9Video::ChooseDepthFormat(uint32_t format, uint32_t colourFormat) {
  if (!IsDepth(format)) return 0;
  for (uint32_t candidate : Fallbacks(format)) {
    // A depth format must be supported as a surface and also pair with the colour format in the
    // current display mode. A D32 request whose D32 passes the first check but fails the second
    // moves on to D24S8, then D16.
    if (CheckFormat(sysUsageDepthStencil, sysRtypeSurface, candidate) &&
        sysSucceeded(adapter_->CheckDepthStencilMatch(displayMode_.format, colourFormat, candidate))) {
      return candidate;
    }
  }
  return 0;
}

// Null means no descriptor, no device, an unknown type, or a 2D or cube request without a usable
// format. The outcome of the record's Create is not looked at, so a returned handle does not prove
// that a device texture exists.
qzTexture* D3D9Video::CreateTexture(const qzTextureDesc* desc) {
  if (!desc || !device_) return nullptr;
  const uint32_t usage = (desc->dynamic ? sysUsageDynamic : 0u) | (desc->renderTarget ? sysUsageRenderTarget : 0u) |
                         (desc->generateMips ? sysUsageAutoGenMipMap : 0u);
  // Direct3D 9 allows neither render targets nor dynamic textures in the managed pool. The default
  // pool does not survive a device reset, so these are the textures that ReleaseDefaultPool and
  // RestoreDefaultPool handle.
  const uint32_t pool = desc->renderTarget || desc->dynamic ? sysPoolDefault : sysPoolManaged;
  const uint32_t requested = D3DFormatFromTextureFormat(desc->format);
  switch (desc->type) {
    case 0: {
      const uint32_t format = ChooseTextureFormat(usage, sysRtypeTexture, requested);
      if (!format) return nullptr;
      auto* record = new qzDeviceTexture2D(this, format, usage, pool, desc->levels);
      // Create takes no arguments, so the sizes have to be on the record before it runs. They stay
      // there for RestoreDefaultPool, which calls Create again after a reset.
      record->imageWidth = desc->width;
      record->imageHeight = desc->height;
      record->textureWidth = desc->textureWidth;
      record->textureHeight = desc->textureHeight;
      record->Create();
      deviceTextures_.push_back(record);
      return new qzTexture2D(record);
    }
    case 1: {
      const uint32_t format = ChooseTextureFormat(usage, sysRtypeCubeTexture, requested);
      if (!format) return nullptr;
      auto* record = new qzDeviceCubeTexture(this, format, usage, pool, desc->levels);
      // Cube faces are square: the width alone gives the edge, and the descriptor's height is
      // ignored.
      record->edge = desc->width;
      for (uint32_t face = 0; face < sysCubeFaceCount; ++face) {
        record->faces.push_back(std::make_unique<qzCubeFace>(record, face));
      }
      record->Create();
      deviceTextures_.push_back(record);
      return new qzCubeTexture(record);
    }
    case 2: {
      // A volume without a supported format is still made, and fails there.
      const uint32_t format = ChooseTextureFormat(usage, sysRtypeVolumeTexture, requested);
      auto* record = new qzDeviceVolumeTexture(this, format, usage, pool, desc->levels);
      record->width = desc->width;
      record->height = desc->height;
      // For a volume the descriptor's textureWidth carries the depth.
      record->depth = desc->textureWidth;
      // Only the handles are capped, not the depth itself: a depth of 20000 gets 16384 slices
      // here, and a depth of zero or less gets none.
      for (int32_t slice = 0; slice < std::min(record->depth, kMaxSlices); ++slice) {
        record->slices.push_back(std::make_unique<qzVolumeSlice>(record, slice));
      }
      record->Create();
      deviceTextures_.push_back(record);
      return new qzVolumeTexture(record);
    }
    default: return nullptr;
  }
}

qzTexture* D3D9Video::CreateRenderTargetSurface(const qzTextureDesc* desc) {
  if (!desc || !device_) return nullptr;
  std::unique_ptr<sysVideoSurface> surface;
  // Negative sizes become 0 before the conversion; cast directly, -1 would turn into 4294967295.
  const uint32_t width = desc->width > 0 ? static_cast<uint32_t>(desc->width) : 0u;
  const uint32_t height = desc->height > 0 ? static_cast<uint32_t>(desc->height) : 0u;
  if (!sysSucceeded(device_->CreateRenderTarget(width, height, D3DFormatFromTextureFormat(desc->format), 0,
                                                desc->dynamic != 0, &surface))) {
    surface.reset();
  }
  // A failed creation still returns a handle, one with no surface in it. Null comes back only for
  // a missing descriptor or device. The format is used as requested, without the fallbacks.
  return new qzSurfaceTexture(std::move(surface), nullptr);
}

qzDepthStencilSurface::qzDepthStencilSurface(D3D9Video* video, int32_t width, int32_t height, uint32_t d3dFormat,
                                             bool discard)
    : width(width), height(height), d3dFormat(d3dFormat), discard(discard), video(video) {
  // Being listed is what lets a reset release and re-create this surface. The constructor makes no
  // device object; that waits for Create.
  video->DepthSurfaces().push_back(this);
}

qzDepthStencilSurface::~qzDepthStencilSurface() {
  if (!video) return;
  qzUnlist(video->DepthSurfaces(), this);
  // A bound surface is unbound before it goes, or the video would keep a pointer to a deleted
  // object.
  if (video->GetDepthStencil() == this) video->SetDepthStencil(nullptr);
}

bool qzDepthStencilSurface::Create() {
  // Dropping the old surface first lets Create run repeatedly, as it does after each reset. On
  // failure the member stays null.
  surface.reset();
  if (!video || !video->Device()) return false;
  const sysResult result = video->Device()->CreateDepthStencilSurface(width > 0 ? static_cast<uint32_t>(width) : 0u,
                                                                      height > 0 ? static_cast<uint32_t>(height) : 0u,
                                                                      d3dFormat, 0, discard, &surface);
  if (!sysSucceeded(result) || !surface) {
    surface.reset();
    LogWarning(g_logHub, "D3D9Video: Failed creating DepthStencil surface");
    LogWarning(g_logHub, "D3D9Video: Size = %d, %d", width, height);
    LogWarning(g_logHub, "D3D9Video: Format = %d", static_cast<int32_t>(d3dFormat));
    LogWarning(g_logHub, "D3D9Video: AutoDiscard = %d", discard ? 1 : 0);
    return false;
  }
  LogVerbose(g_logHub, "D3D9Video: DepthStencil surface created");
  return true;
}

qzDepthStencil* D3D9Video::CreateDepthStencil(const qzVideoSize& size, int32_t depthFormat, bool discard,
                                              qzTexture* colourTexture) {
  if (!device_) return nullptr;
  // The depth format must match the colour target it is used with: the texture's own format if it
  // has a device texture, else that of its render surface, else the back buffer's.
  uint32_t colourFormat = backBufferFormat_;
  if (colourTexture && colourTexture->DeviceTexture()) {
    colourFormat = colourTexture->DeviceTexture()->Format();
  } else if (colourTexture && colourTexture->RenderSurface()) {
    colourFormat = colourTexture->RenderSurface()->GetDesc().format;
  }
  // Managed textures and buffers give up their video memory to make room for the new surface; the
  // runtime uploads them again from its system copies when they are next used.
  device_->EvictManagedResources();
  const uint32_t format = ChooseDepthFormat(D3DFormatFromTextureFormat(depthFormat), colourFormat);
  auto* surface = new qzDepthStencilSurface(this, size.width, size.height, format, discard);
  // The object is returned even if this fails. It remains listed, so the next RestoreDefaultPool
  // tries again.
  surface->Create();
  return surface;
}

qzVertexBuffer* D3D9Video::CreateVertexBuffer(int32_t vertexSize, int32_t vertexCount, bool dynamic, bool hardware) {
  uint32_t usage, pool;
  qzBufferUsageAndPool(dynamic, hardware, &usage, &pool);
  return new qzVertexBuffer(this, vertexSize, vertexCount, usage, pool);
}

// The vertex count only selects the index width. With 65536 vertices the highest index is 65535
// and 16 bits suffice; 65537 vertices need the 32-bit buffer.
qzIndexBuffer* D3D9Video::CreateIndexBuffer(int32_t indexCount, int32_t vertexCount, bool dynamic, bool hardware) {
  uint32_t usage, pool;
  qzBufferUsageAndPool(dynamic, hardware, &usage, &pool);
  // 16-bit indices address vertices 0 to 65535.
  if (vertexCount > 0x10000) return new qzIndexBuffer32(this, indexCount, usage, pool);
  return new qzIndexBuffer16(this, indexCount, usage, pool);
}

qzVertexFormat* D3D9Video::CreateVertexFormat(const std::vector<qzVertexElement>& elements) {
  // Every call returns a new handle, but equal element lists share a record. SetVertexFormat
  // compares records to skip redundant changes, so a second record for the same list would defeat
  // that.
  for (qzVertexFormatRecord* record : vertexFormatRecords_) {
    if (record->Matches(elements)) return new qzVertexFormat(record);
  }
  auto* record = new qzVertexFormatRecord(this, elements);
  std::vector<sysVertexElement> terminated;
  for (const qzVertexElement& e : elements) {
    terminated.push_back({e.stream, e.offset, e.type, e.method, e.usage, e.usageIndex});
  }
  // Direct3D finds the end of a declaration by this marker, as no element count is passed.
  terminated.push_back(sysDeclEnd);
  if (device_ && sysSucceeded(device_->CreateVertexDeclaration(terminated.data(), &record->declaration))) {
    LogVerbose(g_logHub, "D3D9Video: VertexFormat created");
  } else {
    record->declaration.reset();
    LogVerbose(g_logHub, "D3D9Video: Failed creating vertexformat");
  }
  // The record is listed even without a declaration, so a later request for the same elements
  // finds it and does not ask the device again.
  vertexFormatRecords_.push_back(record);
  return new qzVertexFormat(record);
}

qzStreamingBuffer* qzVideo::NewStreamingVertexBuffer(int32_t vertexSize, int32_t vertexCount, bool hardware) {
  auto* buffer = new qzStreamingBuffer;
  // Streaming buffers are always created dynamic. Only the vertex side is filled here;
  // NewStreamingIndexBuffer fills only the index side.
  buffer->vertices = CreateVertexBuffer(vertexSize, vertexCount, true, hardware);
  return buffer;
}

qzStreamingBuffer* qzVideo::NewStreamingIndexBuffer(int32_t indexCount, int32_t vertexCount, bool hardware) {
  auto* buffer = new qzStreamingBuffer;
  buffer->indices = CreateIndexBuffer(indexCount, vertexCount, true, hardware);
  return buffer;
}

// Has to run before the device is reset, because Direct3D 9 refuses a reset while default-pool
// resources exist. Managed objects are passed over, and everything stays listed so that
// RestoreDefaultPool can find it.
void D3D9Video::ReleaseDefaultPool() {
  for (qzDeviceTexture* texture : deviceTextures_) {
    if (texture->pool == sysPoolDefault) texture->Release();
  }
  for (qzVertexBuffer* buffer : vertexBuffers_) {
    if (buffer->Pool() == sysPoolDefault) buffer->ReleaseDevice();
  }
  for (qzIndexBuffer* buffer : indexBuffers_) {
    if (buffer->Pool() == sysPoolDefault) buffer->ReleaseDevice();
  }
  // No pool test is needed: Direct3D 9 places every depth surface in the default pool.
  for (qzDepthStencilSurface* surface : depthSurfaces_) surface->Release();
}

// Contents are lost: the owners refill them from their device listeners.
void D3D9Video::RestoreDefaultPool() {
  for (qzDeviceTexture* texture : deviceTextures_) {
    if (texture->pool == sysPoolDefault) texture->Create();
  }
  for (qzVertexBuffer* buffer : vertexBuffers_) {
    if (buffer->Pool() == sysPoolDefault) buffer->RestoreDevice();
  }
  for (qzIndexBuffer* buffer : indexBuffers_) {
    if (buffer->Pool() == sysPoolDefault) buffer->RestoreDevice();
  }
  for (qzDepthStencilSurface* surface : depthSurfaces_) surface->Create();
}

// At shut-down every listed object loses its device object and its video;
// handles still held elsewhere stay safe to delete.
void D3D9Video::FreeResources() {
  // These three loops walk copies, so they hold even if a Detach takes its object off the member
  // list.
  for (qzDeviceTexture* texture : std::vector<qzDeviceTexture*>(deviceTextures_)) texture->Detach();
  for (qzVertexBuffer* buffer : std::vector<qzVertexBuffer*>(vertexBuffers_)) buffer->Detach();
  for (qzIndexBuffer* buffer : std::vector<qzIndexBuffer*>(indexBuffers_)) buffer->Detach();
  for (qzVertexFormatRecord* record : vertexFormatRecords_) record->Detach();
  for (qzDepthStencilSurface* surface : depthSurfaces_) surface->Detach();
  deviceTextures_.clear();
  vertexBuffers_.clear();
  indexBuffers_.clear();
  vertexFormatRecords_.clear();
  depthSurfaces_.clear();
  for (TextureCacheEntry& entry : textureCache_) entry.textures.clear();
  textureCache_.clear();
}

// The caller sets the vector's length, one slot per back buffer wanted. Old pointers are
// overwritten without being deleted, and the new handles are left to the caller. The device must
// exist if there are any slots.
void D3D9Video::FillBackBufferSlots(std::vector<qzTexture*>* slots) {
  if (!slots) return;
  for (size_t i = 0; i < slots->size(); ++i) {
    sysVideoSurface* surface = nullptr;
    // A back buffer the device cannot give still fills its slot, with a handle around a null
    // surface.
    if (!sysSucceeded(device_->GetBackBuffer(static_cast<uint32_t>(i), &surface))) surface = nullptr;
    (*slots)[i] = new qzSurfaceTexture(nullptr, surface);
  }
}
