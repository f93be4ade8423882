// The OpenGL device's resource side: creating textures, buffers, declarations,
// render targets and depth surfaces, and the texture, sampler, stream, index
// and declaration bindings that draws use.
#include <cstring>

#include "sys/video/gl_resources.h"

namespace {

// An address mode without a case of its own, wrap included, becomes GL_REPEAT.
GLint WrapMode(uint32_t address) {
  switch (address) {
    case sysTaddressMirror: return GL_MIRRORED_REPEAT;
    case sysTaddressClamp: return GL_CLAMP_TO_EDGE;
    case sysTaddressBorder: return GL_CLAMP_TO_BORDER;
    case sysTaddressMirrorOnce: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// OpenGL folds the filter within a level and the filter between levels into one enum, so the two
// Direct3D states are combined here. Linear min with point mip gives GL_LINEAR_MIPMAP_NEAREST;
// with mip none it gives plain GL_LINEAR, which samples no smaller levels.
GLint MinFilter(uint32_t min, uint32_t mip) {
  // Any filter other than point and none counts as linear.
  const bool linear = min != sysTexfPoint && min != sysTexfNone;
  switch (mip) {
    case sysTexfNone: return linear ? GL_LINEAR : GL_NEAREST;
    case sysTexfPoint: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    default: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
}

// Zero is refused as well as anything above the limit; a side equal to the limit passes.
bool SideOk(uint32_t side, uint32_t max) { return side > 0 && side <= max; }

}  // namespace

// Calls OpenGL directly without MakeCurrent, so the device's context must already be current and
// its functions loaded.
bool sysGLDevice::MakeResourceState() {
  // The new array starts with no buffers bound and with zero offsets and strides.
  streams_.reset(new sysGLStream[sysMaxVertexStreams]);
  gl.GenVertexArrays(1, &drawVertexArray_);
  gl.GenSamplers(sysMaxTextureStages, samplers_);
  for (uint32_t stage = 0; stage < sysMaxTextureStages; ++stage) {
    // Direct3D's sampler defaults.
    uint32_t* states = samplerStates_[stage];
    // Zero is the wanted start for the states not set below: a bias of 0.0, a most detailed level
    // of 0 and a transparent black border.
    std::memset(states, 0, sizeof(samplerStates_[stage]));
    states[sysSampAddressU] = states[sysSampAddressV] = states[sysSampAddressW] = sysTaddressWrap;
    states[sysSampMagFilter] = states[sysSampMinFilter] = sysTexfPoint;
    states[sysSampMipFilter] = sysTexfNone;
    states[sysSampMaxAnisotropy] = 1;
    // The sampler object has to be brought in line here, since SetSamplerState skips values equal
    // to the stored ones and would never send these defaults.
    ApplySampler(stage);
  }
  return gl.GetError() == GL_NO_ERROR;
}

// The samplers are generated together, so the first name stands for them all. Clearing the names
// afterwards makes a second call do nothing. The context must be current, as this does not switch
// to it.
void sysGLDevice::FreeResourceState() {
  if (samplers_[0]) gl.DeleteSamplers(sysMaxTextureStages, samplers_);
  if (drawVertexArray_) gl.DeleteVertexArrays(1, &drawVertexArray_);
  for (GLuint& sampler : samplers_) sampler = 0;
  drawVertexArray_ = 0;
}

const sysGLStream* sysGLDevice::Streams() const { return streams_.get(); }

// Sends the stage's recorded states to its sampler object, so the states must be stored before the
// call and the context must be current.
void sysGLDevice::ApplySampler(uint32_t stage) {
  const uint32_t* s = samplerStates_[stage];
  const GLuint sampler = samplers_[stage];
  gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, WrapMode(s[sysSampAddressU]));
  gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, WrapMode(s[sysSampAddressV]));
  gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_R, WrapMode(s[sysSampAddressW]));
  gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s[sysSampMagFilter] == sysTexfPoint ? GL_NEAREST : GL_LINEAR);
  gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, MinFilter(s[sysSampMinFilter], s[sysSampMipFilter]));
  float bias;
  // The state is a 32-bit integer that carries the bits of a float, so the bits are copied and not
  // converted: 0x3F800000 means a bias of 1.0.
  std::memcpy(&bias, &s[sysSampMipMapLodBias], sizeof(bias));
  // A NaN is the only value that differs from itself; it is replaced with no bias.
  gl.SamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bias == bias ? bias : 0.0f);
  // The most detailed level sampled.
  gl.SamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(s[sysSampMaxMipLevel]));
  // The colour is packed as ARGB while OpenGL wants red, green, blue, alpha: 0x80FF0000 becomes 1,
  // 0, 0 and about 0.5.
  const uint32_t c = s[sysSampBorderColor];
  const float border[4] = {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
  gl.SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
}

sysResult sysGLDevice::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
  if (sampler >= sysMaxTextureStages || state >= sysSamplerStateCount) return sysErrInvalidCall;
  // A repeated value costs neither a context switch nor an OpenGL call.
  if (samplerStates_[sampler][state] == value) return sysOk;
  samplerStates_[sampler][state] = value;
  MakeCurrent();
  ApplySampler(sampler);
  return sysOk;
}

// A texture unit keeps a separate binding for each target, so all three are cleared before the new
// texture is bound; otherwise a cube map could linger beside a 2-D texture. Unit 0 is left active
// at the end, whichever stage was changed.
void sysGLDevice::RebindStage(uint32_t stage) {
  gl.ActiveTexture(GL_TEXTURE0 + stage);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
  gl.BindTexture(GL_TEXTURE_3D, 0);
  if (textures_[stage]) gl.BindTexture(textures_[stage]->bindTarget, textures_[stage]->name);
  // Only a unit with a texture of the engine's samples through its sampler.
  gl.BindSampler(stage, textures_[stage] ? samplers_[stage] : 0);
  gl.ActiveTexture(GL_TEXTURE0);
}

// Records the texture without owning it; Forget has to clear the entry before the texture goes
// away.
sysResult sysGLDevice::SetTexture(uint32_t stage, sysVideoTexture* texture) {
  if (stage >= sysMaxTextureStages) return sysErrInvalidCall;
  auto* glTexture = dynamic_cast<sysGLTexture*>(texture);
  // A null texture is a valid request to unbind, while a non-null one that fails the cast belongs
  // to another kind of device.
  if (texture && !glTexture) return sysErrInvalidCall;
  if (textures_[stage] == glTexture) return sysOk;
  MakeCurrent();
  textures_[stage] = glTexture;
  RebindStage(stage);
  return sysOk;
}

// Hands over the spare copy, or an empty one when there is none. The bytes keep their old size and
// contents, so the taker must not expect zeros.
sysSurfaceBytes sysGLDevice::TakeStagingBytes() {
  if (spareStaging_.empty()) return {};
  sysSurfaceBytes bytes = std::move(spareStaging_.back());
  spareStaging_.pop_back();
  return bytes;
}

void sysGLDevice::GiveStagingBytes(sysSurfaceBytes&& bytes) {
  // One copy serves the locks, which come one after another; up to the size
  // of a 2048 x 2048 level of four bytes a texel (a glyph page).
  constexpr size_t kLargestKept = size_t{2048} * 2048 * 4;
  // Bytes that are not kept are not moved from, so they stay with the caller.
  if (bytes.capacity() > kLargestKept) return;
  // At most one copy is held, and the larger one wins: with 1 MiB held, 4 MiB replaces it and 512
  // KiB is turned away.
  if (spareStaging_.empty()) spareStaging_.push_back(std::move(bytes));
  else if (bytes.capacity() > spareStaging_.front().capacity()) spareStaging_.front() = std::move(bytes);
}

// The device owns the parked name from here on, until TakeSpareTexture hands it out or FreeSpares
// deletes it.
void sysGLDevice::ParkTexture(const SpareTexture& spare) { spareTextures_.push_back(spare); }

// Every property must match, because the storage is reused exactly as it was allocated. A hit
// leaves the list, so the name has one owner again; 0, which is never a real texture name, means
// the caller must make its own.
GLuint sysGLDevice::TakeSpareTexture(const SpareTexture& wanted) {
  for (auto it = spareTextures_.begin(); it != spareTextures_.end(); ++it) {
    if (it->type == wanted.type && it->width == wanted.width && it->height == wanted.height &&
        it->depth == wanted.depth && it->levels == wanted.levels && it->usage == wanted.usage &&
        it->format == wanted.format) {
      const GLuint name = it->name;
      spareTextures_.erase(it);
      return name;
    }
  }
  return 0;
}

void sysGLDevice::ParkBuffer(GLuint name, bool dynamic, sysSurfaceBytes&& bytes) {
  spareBuffers_.push_back(SpareBuffer{name, dynamic, std::move(bytes)});
}

// The length must match exactly: a spare of 4096 bytes does not serve a request for 4000. On a hit
// the process-memory copy comes along with the name; on a miss bytes is left untouched.
GLuint sysGLDevice::TakeSpareBuffer(size_t length, bool dynamic, sysSurfaceBytes& bytes) {
  for (auto it = spareBuffers_.begin(); it != spareBuffers_.end(); ++it) {
    if (it->dynamic == dynamic && it->bytes.size() == length) {
      const GLuint name = it->name;
      bytes = std::move(it->bytes);
      spareBuffers_.erase(it);
      return name;
    }
  }
  return 0;
}

void sysGLDevice::FreeSpares() {
  // With nothing to delete, the context is not switched.
  if (spareTextures_.empty() && spareBuffers_.empty()) return;
  MakeCurrent();
  for (const SpareTexture& spare : spareTextures_) gl.DeleteTextures(1, &spare.name);
  for (const SpareBuffer& spare : spareBuffers_) gl.DeleteBuffers(1, &spare.name);
  spareTextures_.clear();
  spareBuffers_.clear();
}

// Clears every binding that refers to a resource about to be destroyed, since the bindings are
// plain pointers. The buffer and declaration destructors call it. Only addresses are compared, so
// the dying object itself is not read.
void sysGLDevice::Forget(const void* resource) {
  for (uint32_t stage = 0; stage < sysMaxTextureStages; ++stage) {
    // SetTexture stores the null before it rebinds, so the old texture is not used on the way.
    if (textures_[stage] == resource) SetTexture(stage, nullptr);
  }
  // The array is tested too, because a resource may go away when no streams have been made.
  for (uint32_t stream = 0; streams_ && stream < sysMaxVertexStreams; ++stream) {
    if (streams_[stream].buffer == resource) streams_[stream] = sysGLStream{};
  }
  if (indices_ == resource) indices_ = nullptr;
  if (declaration_ == resource) declaration_ = nullptr;
  // Rendering falls back to the first back buffer, and the targets are bound again so that OpenGL
  // follows the change.
  if (renderTarget_ == resource && !backBuffers_.empty()) {
    renderTarget_ = backBuffers_[0].get();
    BindTargets();
  }
  if (depthTarget_ == resource) {
    depthTarget_ = nullptr;
    BindTargets();
  }
}

// Once its levels count as written, a later lock has to fetch what was drawn and cannot assume
// zeros. Other render targets, and null, fail the cast and need no mark.
void sysGLDevice::NoteRenderedInto() {
  if (auto* level = dynamic_cast<sysGLTextureLevel*>(renderTarget_)) level->owner->MarkAllWritten();
}

// Only records the stream, with no OpenGL call; a null buffer empties it. The offset and stride
// are stored unchecked.
sysResult sysGLDevice::SetStreamSource(uint32_t stream, sysVertexBuffer* buffer, uint32_t offset, uint32_t stride) {
  auto* glBuffer = dynamic_cast<sysGLVertexBuffer*>(buffer);
  if (stream >= sysMaxVertexStreams || (buffer && !glBuffer)) return sysErrInvalidCall;
  streams_[stream] = sysGLStream{glBuffer, offset, stride};
  return sysOk;
}

sysResult sysGLDevice::SetIndices(sysIndexBuffer* buffer) {
  auto* glBuffer = dynamic_cast<sysGLIndexBuffer*>(buffer);
  if (buffer && !glBuffer) return sysErrInvalidCall;
  indices_ = glBuffer;
  return sysOk;
}

sysResult sysGLDevice::SetVertexDeclaration(sysVertexDeclaration* declaration) {
  auto* glDeclaration = dynamic_cast<sysGLVertexDeclaration*>(declaration);
  if (declaration && !glDeclaration) return sysErrInvalidCall;
  declaration_ = glDeclaration;
  return sysOk;
}

namespace {

// Shared by the three texture kinds, which differ in type, depth and size limit. Bad arguments
// give an invalid call, and a format the device cannot use this way gives not available. *out is
// written only on success.
sysResult MakeTexture(sysGLDevice* device, uint32_t type, uint32_t width, uint32_t height, uint32_t depth,
                      uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, uint32_t maxSide,
                      std::unique_ptr<sysVideoTexture>* out) {
  if (!out || !SideOk(width, maxSide) || !SideOk(height, maxSide) || !SideOk(depth, maxSide)) {
    return sysErrInvalidCall;
  }
  if (!sysGLFormatSupported(usage, type, format, device->HasS3TC())) return sysErrNotAvailable;
  const uint32_t full = sysFullMipCount(width, height, depth);
  // Zero asks for the full chain, and a count beyond it is cut down to it.
  if (levels == 0 || levels > full) levels = full;
  // Mipmaps generated by the device live in every level from the start.
  if (usage & sysUsageAutoGenMipMap) levels = full;
  device->MakeCurrent();
  auto texture = std::make_unique<sysGLTexture>(device, type, width, height, depth, levels, usage, format, pool);
  // On failure the unique_ptr destroys the half-made texture.
  if (!texture->Init()) return sysErrOutOfMemory;
  *out = std::move(texture);
  return sysOk;
}

}  // namespace

sysResult sysGLDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                     uint32_t pool, std::unique_ptr<sysVideoTexture>* out) {
  return MakeTexture(this, sysRtypeTexture, width, height, 1, levels, usage, format, pool, caps_.maxTextureWidth, out);
}

sysResult sysGLDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                         std::unique_ptr<sysVideoTexture>* out) {
  return MakeTexture(this, sysRtypeCubeTexture, edge, edge, 1, levels, usage, format, pool, caps_.maxTextureWidth, out);
}

sysResult sysGLDevice::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                           uint32_t usage, uint32_t format, uint32_t pool,
                                           std::unique_ptr<sysVideoTexture>* out) {
  GLint max3D = 0;
  // The size limit is asked of the context, so it must be current before the query. The one limit
  // applies to width, height and depth alike.
  MakeCurrent();
  gl.GetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max3D);
  return MakeTexture(this, sysRtypeVolumeTexture, width, height, depth, levels, usage, format, pool,
                     static_cast<uint32_t>(max3D), out);
}

sysResult sysGLDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t pool,
                                          std::unique_ptr<sysVertexBuffer>* out) {
  if (!out || length == 0) return sysErrInvalidCall;
  MakeCurrent();
  auto buffer = std::make_unique<sysGLVertexBuffer>(this, length, usage, pool);
  // The constructor cannot return an error, so a name of 0 is how a failed allocation shows.
  if (!buffer->data.IsValid()) return sysErrOutOfMemory;
  *out = std::move(buffer);
  return sysOk;
}

sysResult sysGLDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                         std::unique_ptr<sysIndexBuffer>* out) {
  // Indices are 16 or 32 bits wide; any other format is refused before OpenGL is touched.
  if (!out || length == 0 || (format != sysFmtIndex16 && format != sysFmtIndex32)) {
    return sysErrInvalidCall;
  }
  MakeCurrent();
  auto buffer = std::make_unique<sysGLIndexBuffer>(this, length, usage, format, pool);
  if (!buffer->data.IsValid()) return sysErrOutOfMemory;
  *out = std::move(buffer);
  return sysOk;
}

sysResult sysGLDevice::CreateVertexDeclaration(const sysVertexElement* elements,
                                               std::unique_ptr<sysVertexDeclaration>* out) {
  if (!elements || !out) return sysErrInvalidCall;
  std::vector<sysVertexElement> list;
  // The array must end with an element whose stream is 0xFF, as nothing else stops the loop. That
  // end mark is not copied, and an array holding only the mark gives an empty declaration.
  for (; elements->stream != 0xFF; ++elements) {
    if (elements->stream >= sysMaxVertexStreams || sysDeclTypeSize(elements->type) == 0) {
      return sysErrInvalidCall;
    }
    list.push_back(*elements);
  }
  *out = std::make_unique<sysGLVertexDeclaration>(this, std::move(list));
  return sysOk;
}

sysResult sysGLDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, bool,
                                          std::unique_ptr<sysVideoSurface>* out) {
  if (!out || multiSample != 0 || !SideOk(width, caps_.maxTextureWidth) || !SideOk(height, caps_.maxTextureHeight)) {
    return sysErrInvalidCall;
  }
  if (!sysGLFormatSupported(sysUsageRenderTarget, sysRtypeSurface, format, hasS3TC_)) {
    return sysErrNotAvailable;
  }
  MakeCurrent();
  std::unique_ptr<sysGLSurface> surface = MakeColourSurface(width, height, format);
  surface->device = this;
  // The status describes the framebuffer bound at this moment, so it is read before BindTargets.
  // The result is tested only afterwards, so that BindTargets also runs when creation fails.
  const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  BindTargets();
  if (!complete) return sysErrNotAvailable;
  *out = std::move(surface);
  return sysOk;
}

sysResult sysGLDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                                 bool, std::unique_ptr<sysVideoSurface>* out) {
  const sysGLFormat* glFormat = sysFindGLFormat(format);
  if (!out || multiSample != 0 || !SideOk(width, caps_.maxTextureWidth) || !SideOk(height, caps_.maxTextureHeight)) {
    return sysErrInvalidCall;
  }
  // The lookup above may have returned null, so that is tested before the flag; colour formats are
  // refused here too.
  if (!glFormat || !glFormat->depthStencil) return sysErrNotAvailable;
  MakeCurrent();
  auto surface = std::make_unique<sysGLSurface>();
  surface->gl = &gl;
  surface->device = this;
  surface->desc = {format, sysUsageDepthStencil, sysPoolDefault, width, height};
  gl.GenRenderbuffers(1, &surface->renderbuffer);
  gl.BindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer);
  gl.RenderbufferStorage(GL_RENDERBUFFER, glFormat->internalFormat, static_cast<GLsizei>(width),
                         static_cast<GLsizei>(height));
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  // RenderbufferStorage returns nothing, so a refused allocation shows only in the error flag.
  if (gl.GetError() != GL_NO_ERROR) return sysErrOutOfMemory;
  *out = std::move(surface);
  return sysOk;
}
