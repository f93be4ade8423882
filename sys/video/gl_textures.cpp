// OpenGL textures: 2-D, cube and volume textures in the Direct3D formats,
// their level surfaces and locks through process memory.
#include "sys/video/gl_resources.h"

namespace {

// Makes formats kept in the red channel read as Direct3D expects. The setting belongs to the
// texture bound to the target, so Init binds it first.
void SetSwizzle(const sysGLFunctions& gl, GLenum target, uint32_t format) {
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  switch (format) {
    case sysFmtA8:
      // The alpha values are stored in red: a sample reads as (0, 0, 0, red).
      swizzle[0] = swizzle[1] = swizzle[2] = GL_ZERO;
      swizzle[3] = GL_RED;
      break;
    case sysFmtL8:
    case sysFmtL16:
      // Red is already in place, so a luminance sample reads as (red, red, red, 1).
      swizzle[1] = swizzle[2] = GL_RED;
      swizzle[3] = GL_ONE;
      break;
    case sysFmtR16F:
    case sysFmtR32F:
      // Direct3D reads the missing channels of a red-only format as 1.
      swizzle[1] = swizzle[2] = swizzle[3] = GL_ONE;
      break;
    default: return;
  }
  gl.TexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

GLenum FaceTarget(uint32_t type, uint32_t face) {
  // The six face constants are consecutive and in Direct3D's order, +X, -X, +Y, -Y, +Z, -Z, so
  // face 2 is the positive Y image.
  return type == sysRtypeCubeTexture ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
}

size_t LevelBytes(uint32_t format, const sysSurfaceDesc& desc) {
  // The cast comes first so that the product is computed in size_t rather than in 32 bits.
  return static_cast<size_t>(sysFormatRowPitch(format, desc.width)) * sysFormatRowCount(format, desc.height) *
         desc.depth;
}

}  // namespace

// Copies the owner's texture name, so Init creates the levels only after it has one. The owner
// holds the levels and outlives them, which keeps the bare pointer good.
sysGLTextureLevel::sysGLTextureLevel(sysGLTexture* owner, uint32_t face, uint32_t level, GLenum target)
    : owner(owner), face(face), level(level), target(target) {
  gl = &owner->device->GL();
  desc = owner->LevelDesc(level);
  texture = owner->name;
}

sysGLTextureLevel::~sysGLTextureLevel() {
  // The texture belongs to the owner; only the level's framebuffer goes.
  texture = 0;
  owner->device->Forget(this);
}

// The caller writes to a copy in process memory, which UnlockRect sends to the texture. While
// staging_ is set the level counts as locked, and a second lock or a WriteWhole is refused.
sysResult sysGLTextureLevel::LockRect(sysLockedRect* out, const sysRect* rect, uint32_t flags) {
  if (!out || staging_) return sysErrInvalidCall;
  // A level read back fills every byte and a discarded one holds nothing
  // the caller may count on; any other starts as zeros.
  const bool discard = (flags & sysLockDiscard) != 0;
  // A level never written has nothing worth reading back, which saves waiting for the driver. So a
  // written level is downloaded, an unwritten one zeroed, and a discarded one neither.
  const bool download = owner->Written(face, level) && !discard;
  staging_ = std::make_unique<sysMemorySurface>(desc.width, desc.height, desc.format, desc.pool, desc.usage, 1,
                                                owner->device->TakeStagingBytes(), !download && !discard);
  if (!staging_->IsValid()) {
    ReleaseStaging();
    return sysErrInvalidCall;
  }
  // The whole level is fetched even for a small rectangle, because UnlockRect sends the whole
  // level back.
  if (download) owner->Download(target, level, *staging_);
  const sysResult result = staging_->LockRect(out, rect, flags);
  if (!sysSucceeded(result)) {
    ReleaseStaging();
    return result;
  }
  readOnly_ = (flags & sysLockReadOnly) != 0;
  return sysOk;
}

sysResult sysGLTextureLevel::UnlockRect() {
  if (!staging_) return sysErrInvalidCall;
  staging_->UnlockRect();
  // A read-only lock leaves the texture and its written mark as they were, and saves the upload.
  if (!readOnly_) {
    owner->Upload(target, level, *staging_);
    owner->MarkWritten(face, level);
  }
  ReleaseStaging();
  return sysOk;
}

// Sends a whole level straight from the caller's memory, without a staging copy.
sysResult sysGLTextureLevel::WriteWhole(const void* bits, int32_t pitch) {
  if (!bits || staging_) return sysErrInvalidCall;
  const int bytes = sysFormatBitsPerPixel(desc.format) / 8;
  // OpenGL takes the row length in pixels, so the pitch must be a whole number of them and cover
  // the width. With 4-byte pixels and a width of 100, a pitch of 512 is 128 pixels and passes,
  // while 510 is refused. A negative pitch fails the width test.
  if (sysFormatIsBlockCompressed(desc.format) || bytes == 0 || pitch % bytes != 0 ||
      pitch / bytes < static_cast<int32_t>(desc.width))
    return sysErrNotAvailable;
  owner->UploadRows(target, level, bits, pitch);
  owner->MarkWritten(face, level);
  return sysOk;
}

void sysGLTextureLevel::ReleaseStaging() {
  // Hands the bytes back to the device for a later lock to take, before the surface goes. Needs
  // staging_ to be set.
  owner->device->GiveStagingBytes(staging_->ReleaseBytes());
  staging_.reset();
}

// Creates no OpenGL object; Init does that and can report failure.
sysGLTexture::sysGLTexture(sysGLDevice* device, uint32_t type, uint32_t width, uint32_t height, uint32_t depth,
                           uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool)
    : sysVideoTexture(type, width, height, depth, levels, usage, format, pool),
      device(device),
      glFormat(sysFindGLFormat(format)) {
  bindTarget = type == sysRtypeCubeTexture     ? GL_TEXTURE_CUBE_MAP
               : type == sysRtypeVolumeTexture ? GL_TEXTURE_3D
                                               : GL_TEXTURE_2D;
  const uint32_t faces = type == sysRtypeCubeTexture ? sysCubeFaceCount : 1;
  // One flag per face and level, clear until something is uploaded: a cube with 4 levels has 24.
  written_.assign(static_cast<size_t>(faces) * levels, false);
}

namespace {

// What a texture must match to take another's store.
sysGLDevice::SpareTexture SpareOf(const sysGLTexture& texture) {
  // Init skips allocation for a spare, so everything that shapes the store has to match, from the
  // size and level count to the format.
  const sysSurfaceDesc top = texture.LevelDesc(0);
  return {texture.Type(), top.width, top.height, top.depth, texture.LevelCount(), texture.Usage(), texture.Format(), 0};
}

}  // namespace

sysGLTexture::~sysGLTexture() {
  device->MakeCurrent();
  device->Forget(this);
  // The levels go while the texture still has its name and before it is parked or deleted. Left to
  // the member destructors, they would go after another texture could have taken the store.
  levels_.clear();
  if (!name) return;
  // Default-pool textures are parked for a later Init of the same shape, which saves allocating
  // the store again. Others are deleted.
  if (Pool() == sysPoolDefault) {
    sysGLDevice::SpareTexture spare = SpareOf(*this);
    spare.name = name;
    device->ParkTexture(spare);
  } else {
    device->GL().DeleteTextures(1, &name);
  }
}

bool sysGLTexture::Init() {
  if (!glFormat) return false;
  const sysGLFunctions& gl = device->GL();
  // Clears errors left by earlier calls, so that the check after the allocation reports only this
  // texture's.
  while (gl.GetError() != GL_NO_ERROR) {
  }
  // Only the default pool asks for a spare, and 0 means there was none. A spare still holds its
  // former texels, but this object's written flags are clear, so a lock starts from zeros and does
  // not read them back.
  const bool spare = Pool() == sysPoolDefault && (name = device->TakeSpareTexture(SpareOf(*this))) != 0;
  if (!spare) gl.GenTextures(1, &name);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(bindTarget, name);
  gl.TexParameteri(bindTarget, GL_TEXTURE_BASE_LEVEL, 0);
  // Without this limit OpenGL expects a full chain down to 1x1 and treats a shorter one as
  // incomplete. Four levels give a maximum of 3.
  gl.TexParameteri(bindTarget, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(LevelCount() - 1));
  SetSwizzle(gl, bindTarget, Format());
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const bool compressed = sysFormatIsBlockCompressed(Format());
  const uint32_t faces = Type() == sysRtypeCubeTexture ? sysCubeFaceCount : 1;
  std::vector<uint8_t> zeros;
  for (uint32_t level = 0; !spare && level < LevelCount(); ++level) {
    const sysSurfaceDesc desc = LevelDesc(level);
    const GLsizei w = static_cast<GLsizei>(desc.width);
    const GLsizei h = static_cast<GLsizei>(desc.height);
    if (Type() == sysRtypeVolumeTexture) {
      // A null pointer allocates the level without giving it contents.
      gl.TexImage3D(GL_TEXTURE_3D, static_cast<GLint>(level), static_cast<GLint>(glFormat->internalFormat), w, h,
                    static_cast<GLsizei>(desc.depth), 0, glFormat->format, glFormat->type, nullptr);
      continue;
    }
    // Compressed levels are created with real zero bytes. The buffer is sized for each level and
    // shared by its faces.
    if (compressed) zeros.assign(LevelBytes(Format(), desc), 0);
    for (uint32_t face = 0; face < faces; ++face) {
      const GLenum target = FaceTarget(Type(), face);
      if (compressed) {
        gl.CompressedTexImage2D(target, static_cast<GLint>(level), glFormat->internalFormat, w, h, 0,
                                static_cast<GLsizei>(zeros.size()), zeros.data());
      } else {
        gl.TexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(glFormat->internalFormat), w, h, 0,
                      glFormat->format, glFormat->type, nullptr);
      }
    }
  }
  bool ok = gl.GetError() == GL_NO_ERROR;
  if (ok && Type() != sysRtypeVolumeTexture) {
    for (uint32_t face = 0; face < faces; ++face) {
      for (uint32_t level = 0; level < LevelCount(); ++level) {
        // Levels are stored face by face, the order GetSurfaceLevel counts on.
        levels_.push_back(std::make_unique<sysGLTextureLevel>(this, face, level, FaceTarget(Type(), face)));
        // Only render targets need a framebuffer for each level.
        if (!(Usage() & sysUsageRenderTarget)) continue;
        sysGLTextureLevel& surface = *levels_.back();
        gl.GenFramebuffers(1, &surface.framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, surface.target, name, static_cast<GLint>(level));
        ok = ok && gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      }
    }
    // The loop left its own framebuffers bound, so the device binds its targets again.
    if (Usage() & sysUsageRenderTarget) device->BindTargets();
  }
  if (Type() == sysRtypeVolumeTexture) boxes_.resize(LevelCount());
  // The work above used texture unit 0, so the device puts stage 0's own binding back.
  device->RebindStage(0);
  return ok;
}

// Level surfaces lie face by face: in a cube with 4 levels, face 2 level 1 is entry 2 * 4 + 1 = 9.
// The texture keeps ownership of the surface it hands out. Volume textures have no level surfaces
// and use LockBox.
sysResult sysGLTexture::GetSurfaceLevel(uint32_t face, uint32_t level, sysVideoSurface** out) {
  const uint32_t faces = Type() == sysRtypeCubeTexture ? sysCubeFaceCount : 1;
  if (!out || Type() == sysRtypeVolumeTexture || face >= faces || level >= LevelCount()) {
    return sysErrInvalidCall;
  }
  *out = levels_[face * LevelCount() + level].get();
  return sysOk;
}

sysResult sysGLTexture::LockBox(uint32_t level, sysLockedBox* out, uint32_t flags) {
  // A box still held for the level means it is already locked.
  if (!out || Type() != sysRtypeVolumeTexture || level >= LevelCount() || boxes_[level]) {
    return sysErrInvalidCall;
  }
  const sysSurfaceDesc desc = LevelDesc(level);
  auto box =
      std::make_unique<sysMemorySurface>(desc.width, desc.height, desc.format, desc.pool, desc.usage, desc.depth);
  if (!box->IsValid()) return sysErrInvalidCall;
  // A volume has a single face, so its flags are under face 0. A level never written or being
  // discarded is not read back.
  if (Written(0, level) && !(flags & sysLockDiscard)) Download(GL_TEXTURE_3D, level, *box);
  box->LockBox(out);
  // Moving the pointer leaves the surface where it is, so the address given to the caller stays
  // good.
  boxes_[level] = std::move(box);
  return sysOk;
}

// Sends the whole box and frees it, which also ends the lock. The upload follows every lock,
// whatever flags LockBox was given.
sysResult sysGLTexture::UnlockBox(uint32_t level) {
  if (Type() != sysRtypeVolumeTexture || level >= LevelCount() || !boxes_[level]) {
    return sysErrInvalidCall;
  }
  boxes_[level]->UnlockRect();
  Upload(GL_TEXTURE_3D, level, *boxes_[level]);
  MarkWritten(0, level);
  boxes_[level].reset();
  return sysOk;
}

// The target names the image to read, which for a cube is one face, while the binding is of the
// whole texture. The surface must have the level's full size, since OpenGL writes all of it.
void sysGLTexture::Download(GLenum target, uint32_t level, sysMemorySurface& to) {
  const sysGLFunctions& gl = device->GL();
  device->MakeCurrent();
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(bindTarget, name);
  // Rows are packed without padding. At the default alignment of 4, a row of 5 one-byte pixels
  // would take 8 bytes and run past the surface.
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  if (sysFormatIsBlockCompressed(Format())) {
    gl.GetCompressedTexImage(target, static_cast<GLint>(level), to.Bytes());
  } else {
    gl.GetTexImage(target, static_cast<GLint>(level), glFormat->format, glFormat->type, to.Bytes());
  }
  device->RebindStage(0);
}

void sysGLTexture::UploadRows(GLenum target, uint32_t level, const void* bits, int32_t pitch) {
  const sysGLFunctions& gl = device->GL();
  const sysSurfaceDesc desc = LevelDesc(level);
  device->MakeCurrent();
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(bindTarget, name);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Tells OpenGL how far apart the rows start, in pixels. WriteWhole has already refused formats
  // for which this division would fail or leave a remainder.
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, pitch / (sysFormatBitsPerPixel(Format()) / 8));
  gl.TexSubImage2D(target, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(desc.width),
                   static_cast<GLsizei>(desc.height), glFormat->format, glFormat->type, bits);
  // Row length is context state, and the other uploads count on tightly packed rows, so it goes
  // back to 0.
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // The smaller levels are made from level 0, so only a write to that level renews them.
  if (level == 0 && (Usage() & sysUsageAutoGenMipMap)) gl.GenerateMipmap(bindTarget);
  device->RebindStage(0);
}

void sysGLTexture::Upload(GLenum target, uint32_t level, const sysMemorySurface& from) {
  const sysGLFunctions& gl = device->GL();
  const sysSurfaceDesc desc = from.GetDesc();
  const GLsizei w = static_cast<GLsizei>(desc.width);
  const GLsizei h = static_cast<GLsizei>(desc.height);
  device->MakeCurrent();
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(bindTarget, name);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (target == GL_TEXTURE_3D) {
    gl.TexSubImage3D(target, static_cast<GLint>(level), 0, 0, 0, w, h, static_cast<GLsizei>(desc.depth),
                     glFormat->format, glFormat->type, from.Bytes());
  } else if (sysFormatIsBlockCompressed(Format())) {
    // The region is the whole level, so OpenGL accepts sizes that are not multiples of the block,
    // such as a 2x2 level.
    gl.CompressedTexSubImage2D(target, static_cast<GLint>(level), 0, 0, w, h, glFormat->internalFormat,
                               static_cast<GLsizei>(from.ByteSize()), from.Bytes());
  } else {
    gl.TexSubImage2D(target, static_cast<GLint>(level), 0, 0, w, h, glFormat->format, glFormat->type, from.Bytes());
  }
  if (level == 0 && (Usage() & sysUsageAutoGenMipMap)) gl.GenerateMipmap(bindTarget);
  device->RebindStage(0);
}
