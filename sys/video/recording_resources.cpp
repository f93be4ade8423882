// The recording device's resources: textures, buffers, declarations, render
// targets and depth surfaces held in process memory, each created, locked and
// released on the call list under its own "#ID".
#include <cstring>

#include "sys/video/recording_device.h"

namespace {

// Keeps textures, buffers, declarations and surfaces in process memory and records what is done
// with them. A Create call records its arguments with the next ID, checks them against the
// adapter's script and the limits here, then builds an object whose sysRecordingResource base
// takes that ID and raises the live counts. The base's destructor records the release and lowers
// the counts, so the adapter must outlive its resources. Lock calls are recorded before they are
// checked, so refused ones show in the list too. Sampler states are kept in the device itself and
// can be read back.
bool IsDefaultPool(uint32_t pool) { return pool == sysPoolDefault; }

// A level image of a recorded texture, which names its texture when locked.
class RecordingLevel : public sysMemorySurface {
 public:
  // The owner is a plain pointer back to the texture that holds this level in images_, so it stays
  // valid for the level's whole life.
  RecordingLevel(const sysRecordingResource* owner, uint32_t face, uint32_t level, const sysSurfaceDesc& desc)
      : sysMemorySurface(desc.width, desc.height, desc.format, desc.pool, desc.usage, desc.depth),
        owner_(owner),
        face_(face),
        level_(level) {}
  sysResult LockRect(sysLockedRect* out, const sysRect* rect, uint32_t flags) override {
    // A level has no ID of its own; the texture's ID with face and level tells which image was
    // locked.
    owner_->Adapter()->Record("LockRect #%d face=%u level=%u flags=0x%x", owner_->Id(), face_, level_, flags);
    return sysMemorySurface::LockRect(out, rect, flags);
  }
  sysResult UnlockRect() override {
    owner_->Adapter()->Record("UnlockRect #%d face=%u level=%u", owner_->Id(), face_, level_);
    return sysMemorySurface::UnlockRect();
  }

 private:
  const sysRecordingResource* owner_;
  uint32_t face_;
  uint32_t level_;
};

// Both bases are built before the levels, which take their sizes from LevelDesc. On destruction
// the levels go first, and the base then records the release.
class RecordingTexture : public sysVideoTexture, public sysRecordingResource {
 public:
  RecordingTexture(sysRecordingAdapter* adapter, uint32_t type, uint32_t width, uint32_t height, uint32_t depth,
                   uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool)
      : sysVideoTexture(type, width, height, depth, levels, usage, format, pool),
        sysRecordingResource(adapter, "Texture", IsDefaultPool(pool)) {
    const uint32_t faces = type == sysRtypeCubeTexture ? sysCubeFaceCount : 1;
    // Stores all levels of face 0, then all of face 1, and so on. GetSurfaceLevel computes its
    // index from this order, so the two must change together.
    for (uint32_t face = 0; face < faces; ++face) {
      for (uint32_t level = 0; level < levels; ++level) {
        images_.push_back(std::make_unique<RecordingLevel>(this, face, level, LevelDesc(level)));
      }
    }
  }
  // One unusable level spoils the whole texture; FinishTexture asks this before handing the
  // texture out.
  bool IsValid() const {
    for (const auto& image : images_) {
      if (!image->IsValid()) return false;
    }
    return true;
  }
  // Lends the level out: the texture keeps ownership, and the pointer dies with it.
  sysResult GetSurfaceLevel(uint32_t face, uint32_t level, sysVideoSurface** out) override {
    const uint32_t faces = Type() == sysRtypeCubeTexture ? sysCubeFaceCount : 1;
    // Volume levels are reached through LockBox instead. The range checks come before the index is
    // formed: in a cube texture of 3 levels, face 2 level 1 is image 2 * 3 + 1 = 7.
    if (Type() == sysRtypeVolumeTexture || face >= faces || level >= LevelCount()) {
      return sysErrInvalidCall;
    }
    *out = images_[face * LevelCount() + level].get();
    return sysOk;
  }
  sysResult LockBox(uint32_t level, sysLockedBox* out, uint32_t flags) override {
    Adapter()->Record("LockBox #%d level=%u flags=0x%x", Id(), level, flags);
    if (Type() != sysRtypeVolumeTexture || level >= LevelCount()) return sysErrInvalidCall;
    // A volume texture has a single face, so the level alone is the index.
    return images_[level]->LockBox(out);
  }
  sysResult UnlockBox(uint32_t level) override {
    Adapter()->Record("UnlockBox #%d level=%u", Id(), level);
    if (Type() != sysRtypeVolumeTexture || level >= LevelCount()) return sysErrInvalidCall;
    // This calls RecordingLevel's override, so a valid UnlockBox leaves two lines: "UnlockBox #5
    // level=0" and then "UnlockRect #5 face=0 level=0".
    return images_[level]->UnlockRect();
  }
  void PreLoad() override { Adapter()->Record("PreLoad #%d", Id()); }

 private:
  std::vector<std::unique_ptr<RecordingLevel>> images_;
};

// The storage and lock state shared by vertex and index buffers. It allows one lock at a time, and
// its owner is the resource that contains it, used for the ID and the call list.
class RecordingBuffer {
 public:
  RecordingBuffer(sysRecordingResource* owner, uint32_t length) : owner_(owner), bytes_(length) {}
  sysResult Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
    owner_->Adapter()->Record("Lock #%d offset=%u size=%u flags=0x%x", owner_->Id(), offset, size, flags);
    // Subtracting only after the offset is known to be in range avoids the wrap that offset + size
    // could suffer. With 100 bytes and offset 90, size 10 passes and size 20 fails. Size 0 skips
    // the size test, so it passes at any offset up to and including the length. The flags are
    // recorded but change nothing.
    if (!out || locked_ || offset > bytes_.size() || (size != 0 && size > bytes_.size() - offset)) {
      return sysErrInvalidCall;
    }
    locked_ = true;
    *out = bytes_.data() + offset;
    return sysOk;
  }
  sysResult Unlock() {
    owner_->Adapter()->Record("Unlock #%d", owner_->Id());
    // An unlock without a lock is recorded, then refused.
    if (!locked_) return sysErrInvalidCall;
    locked_ = false;
    return sysOk;
  }

 private:
  sysRecordingResource* owner_;
  // Zeroed by calloc: the streaming buffers are megabytes that a session
  // mostly never writes, and filling them byte by byte faulted in every page.
  sysSurfaceBytes bytes_;
  bool locked_ = false;
};

// A vertex buffer (Base sysVertexBuffer) or an index buffer (sysIndexBuffer).
template <class Base>
class RecordingBufferOf : public Base, public sysRecordingResource {
 public:
  // Length and pool are given twice by the callers: the leading ones serve the recording and the
  // storage, while the trailing arguments go unchanged to Base, whose constructor differs between
  // vertex and index buffers.
  template <class... BaseArguments>
  RecordingBufferOf(sysRecordingAdapter* adapter, const char* kind, uint32_t length, uint32_t pool,
                    BaseArguments... arguments)
      : Base(arguments...), sysRecordingResource(adapter, kind, IsDefaultPool(pool)), buffer_(this, length) {}
  sysResult Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override {
    // RecordingBuffer writes the call list line, so recording here as well would double it.
    return buffer_.Lock(offset, size, out, flags);
  }
  sysResult Unlock() override { return buffer_.Unlock(); }

 private:
  RecordingBuffer buffer_;
};

// Passes false for the default pool, so a declaration counts in liveResources_ but not in
// liveDefault_.
class RecordingDeclaration : public sysVertexDeclaration, public sysRecordingResource {
 public:
  RecordingDeclaration(sysRecordingAdapter* adapter, std::vector<sysVertexElement> elements)
      : sysVertexDeclaration(std::move(elements)), sysRecordingResource(adapter, "VertexDeclaration", false) {}
};

// A render target or depth surface, placed in the default pool whatever the caller asks, so it
// counts in both live totals.
class RecordingSurface : public sysMemorySurface, public sysRecordingResource {
 public:
  RecordingSurface(sysRecordingAdapter* adapter, const char* kind, uint32_t width, uint32_t height, uint32_t format,
                   uint32_t usage, bool lockable)
      : sysMemorySurface(width, height, format, sysPoolDefault, usage),
        sysRecordingResource(adapter, kind, true),
        lockable_(lockable) {}
  sysResult LockRect(sysLockedRect* out, const sysRect* rect, uint32_t flags) override {
    Adapter()->Record("LockRect #%d flags=0x%x", Id(), flags);
    // A surface made as not lockable refuses after the attempt is recorded; depth surfaces are all
    // made that way.
    return lockable_ ? sysMemorySurface::LockRect(out, rect, flags) : sysErrInvalidCall;
  }

 private:
  bool lockable_;
};

// Zero is refused; sysMaxSurfaceSide itself is still allowed.
bool SideOk(uint32_t side) { return side > 0 && side <= sysMaxSurfaceSide; }

// Zero asks for the full mip chain, and a larger request is cut to it: if the full count is 9,
// then 0 and 12 both give 9, while 4 stays 4.
uint32_t LevelsFor(uint32_t levels, uint32_t width, uint32_t height, uint32_t depth) {
  const uint32_t full = sysFullMipCount(width, height, depth);
  return levels == 0 || levels > full ? full : levels;
}

}  // namespace

// Takes the ID and moves the counter on, so IDs are not reused after a release. The Create calls
// print the counter before they construct, which is why their "#ID" matches this one; building
// another resource in between would break that.
sysRecordingResource::sysRecordingResource(sysRecordingAdapter* adapter, const char* kind, bool defaultPool)
    : adapter_(adapter), kind_(kind), defaultPool_(defaultPool), id_(adapter->nextResourceId_++) {
  adapter_->liveResources_ += 1;
  adapter_->liveDefault_ += defaultPool_ ? 1 : 0;
}

sysRecordingResource::~sysRecordingResource() {
  // The kind is joined to the word, giving "ReleaseTexture #7" or "ReleaseIndexBuffer #8".
  adapter_->Record("Release%s #%d", kind_, id_);
  adapter_->liveResources_ -= 1;
  // Must mirror the constructor, or liveDefault_ would drift away from the default-pool resources
  // that exist.
  adapter_->liveDefault_ -= defaultPool_ ? 1 : 0;
}

namespace {

sysResult FinishTexture(std::unique_ptr<RecordingTexture> texture, std::unique_ptr<sysVideoTexture>* out) {
  // A refused texture is destroyed on return, so its ID is spent: "CreateTexture #7" is followed
  // by "ReleaseTexture #7", the next resource is #8, and *out is untouched.
  if (!texture->IsValid()) return sysErrInvalidCall;
  *out = std::move(texture);
  return sysOk;
}

}  // namespace

sysResult sysRecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                            uint32_t format, uint32_t pool, std::unique_ptr<sysVideoTexture>* out) {
  adapter_->Record("CreateTexture #%d %ux%u levels=%u usage=0x%x format=%u pool=%u", adapter_->nextResourceId_, width,
                   height, levels, usage, format, pool);
  // Refusing before construction leaves the ID counter alone, so the next Create call prints the
  // same "#ID" again. A format counts as supported only if the script lists it.
  if (adapter_->script_.failResources || !SideOk(width) || !SideOk(height) ||
      !adapter_->script_.formats.count(format)) {
    return sysErrNotAvailable;
  }
  return FinishTexture(std::make_unique<RecordingTexture>(adapter_, sysRtypeTexture, width, height, 1,
                                                          LevelsFor(levels, width, height, 1), usage, format, pool),
                       out);
}

sysResult sysRecordingDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                                uint32_t pool, std::unique_ptr<sysVideoTexture>* out) {
  adapter_->Record("CreateCubeTexture #%d %u levels=%u usage=0x%x format=%u pool=%u", adapter_->nextResourceId_, edge,
                   levels, usage, format, pool);
  if (adapter_->script_.failResources || !SideOk(edge) || !adapter_->script_.formats.count(format)) {
    return sysErrNotAvailable;
  }
  // The level count is worked out for one face; the texture's constructor repeats it for every
  // face.
  return FinishTexture(std::make_unique<RecordingTexture>(adapter_, sysRtypeCubeTexture, edge, edge, 1,
                                                          LevelsFor(levels, edge, edge, 1), usage, format, pool),
                       out);
}

sysResult sysRecordingDevice::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                                  uint32_t usage, uint32_t format, uint32_t pool,
                                                  std::unique_ptr<sysVideoTexture>* out) {
  adapter_->Record("CreateVolumeTexture #%d %ux%ux%u levels=%u usage=0x%x format=%u pool=%u", adapter_->nextResourceId_,
                   width, height, depth, levels, usage, format, pool);
  // Depth is held to the same limit as the other sides, and it also takes part in the mip count
  // below.
  if (adapter_->script_.failResources || !SideOk(width) || !SideOk(height) || !SideOk(depth) ||
      !adapter_->script_.formats.count(format)) {
    return sysErrNotAvailable;
  }
  return FinishTexture(std::make_unique<RecordingTexture>(adapter_, sysRtypeVolumeTexture, width, height, depth,
                                                          LevelsFor(levels, width, height, depth), usage, format, pool),
                       out);
}

sysResult sysRecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t pool,
                                                 std::unique_ptr<sysVertexBuffer>* out) {
  adapter_->Record("CreateVertexBuffer #%d length=%u usage=0x%x pool=%u", adapter_->nextResourceId_, length, usage,
                   pool);
  // A scripted failure gives sysErrInvalidCall here, where the texture calls give
  // sysErrNotAvailable.
  if (adapter_->script_.failResources || length == 0) return sysErrInvalidCall;
  *out =
      std::make_unique<RecordingBufferOf<sysVertexBuffer>>(adapter_, "VertexBuffer", length, pool, length, usage, pool);
  return sysOk;
}

sysResult sysRecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                                std::unique_ptr<sysIndexBuffer>* out) {
  adapter_->Record("CreateIndexBuffer #%d length=%u usage=0x%x format=%u pool=%u", adapter_->nextResourceId_, length,
                   usage, format, pool);
  // Only the two index formats are accepted, and they are tested directly rather than looked up in
  // the script's formats.
  if (adapter_->script_.failResources || length == 0 || (format != sysFmtIndex16 && format != sysFmtIndex32)) {
    return sysErrInvalidCall;
  }
  *out = std::make_unique<RecordingBufferOf<sysIndexBuffer>>(adapter_, "IndexBuffer", length, pool, length, usage,
                                                             format, pool);
  return sysOk;
}

sysResult sysRecordingDevice::CreateVertexDeclaration(const sysVertexElement* elements,
                                                      std::unique_ptr<sysVertexDeclaration>* out) {
  std::vector<sysVertexElement> list;
  // Copies elements up to the one whose stream is 0xFF, which is left out: two elements and the
  // end mark give elements=2. An array without that mark would be read past its end. A null
  // pointer skips the loop and stays null, so the check below can still tell it from an empty
  // list.
  for (; elements && elements->stream != 0xFF; ++elements) list.push_back(*elements);
  adapter_->Record("CreateVertexDeclaration #%d elements=%zu", adapter_->nextResourceId_, list.size());
  if (adapter_->script_.failResources || !elements) return sysErrInvalidCall;
  *out = std::make_unique<RecordingDeclaration>(adapter_, std::move(list));
  return sysOk;
}

sysResult sysRecordingDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                                 bool lockable, std::unique_ptr<sysVideoSurface>* out) {
  adapter_->Record("CreateRenderTarget #%d %ux%u format=%u multisample=%u lockable=%d", adapter_->nextResourceId_,
                   width, height, format, multiSample, lockable ? 1 : 0);
  if (adapter_->script_.failResources || !adapter_->script_.formats.count(format)) {
    return sysErrNotAvailable;
  }
  // The size is judged only once the surface exists. If IsValid then fails, the surface is
  // destroyed, which records a "ReleaseRenderTarget" line and spends the ID. The multisample value
  // is only recorded.
  auto surface = std::make_unique<RecordingSurface>(adapter_, "RenderTarget", width, height, format,
                                                    sysUsageRenderTarget, lockable);
  if (!surface->IsValid()) return sysErrInvalidCall;
  *out = std::move(surface);
  return sysOk;
}

sysResult sysRecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                        uint32_t multiSample, bool discard,
                                                        std::unique_ptr<sysVideoSurface>* out) {
  adapter_->Record("CreateDepthStencilSurface #%d %ux%u format=%u multisample=%u discard=%d", adapter_->nextResourceId_,
                   width, height, format, multiSample, discard ? 1 : 0);
  if (adapter_->script_.failResources || !adapter_->script_.formats.count(format)) {
    return sysErrNotAvailable;
  }
  // The final false makes LockRect refuse this surface. The discard and multisample arguments
  // reach the call list but not the surface.
  auto surface =
      std::make_unique<RecordingSurface>(adapter_, "DepthStencil", width, height, format, sysUsageDepthStencil, false);
  if (!surface->IsValid()) return sysErrInvalidCall;
  *out = std::move(surface);
  return sysOk;
}

sysResult sysRecordingDevice::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
  adapter_->Record("SetSamplerState %u %u %u", sampler, state, value);
  // Keeps the write below inside samplers_; an index out of range is recorded but stores nothing.
  if (sampler >= sysMaxTextureStages || state >= sysSamplerStateCount) return sysErrInvalidCall;
  samplers_[sampler][state] = value;
  return sysOk;
}

sysVideoTexture* sysRecordingDevice::BoundTexture(uint32_t stage) const {
  // A stage out of range gives null, the same answer as a stage whose entry is null.
  return stage < sysMaxTextureStages ? textures_[stage] : nullptr;
}

uint32_t sysRecordingDevice::SamplerState(uint32_t sampler, uint32_t state) const {
  // An index out of range reads as 0, which a caller can't tell from a stored 0.
  return sampler < sysMaxTextureStages && state < sysSamplerStateCount ? samplers_[sampler][state] : 0;
}
