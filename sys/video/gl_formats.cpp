/*
 * Translates Direct3D format codes into their OpenGL counterparts and decides which uses of each
 * are allowed. Both functions rest on one constant table: the lookup finds a row, and the support
 * check tests that row's flags against the usage bits and resource type asked for. Nothing here
 * calls OpenGL, so no context is needed; the caller passes in whether S3TC is present.
 */
#include "sys/video/gl_formats.h"

#include <GL/glcorearb.h>

#include "sys/video/device_values.h"

namespace {

// The byte order of Direct3D's ARGB formats in memory is B, G, R, A: OpenGL's
// BGRA with the reversed packed types. Single-channel formats (A8, L8) are
// red textures whose channels the sampler setup swizzles.
const sysGLFormat kFormats[] = {
    {sysFmtA8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true, true, true, false, false},
    {sysFmtX8R8G8B8, GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true, true, true, false, false},
    {sysFmtR8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, true, true, false, false, false},
    {sysFmtR5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true, true, false, false, false},
    {sysFmtX1R5G5B5, GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true, true, false, false, false},
    {sysFmtA1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true, true, false, false, false},
    {sysFmtA4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true, true, false, false, false},
    {sysFmtA8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, true, true, false, false, false},
    {sysFmtL8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, true, true, false, false, false},
    {sysFmtL16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, true, true, false, false, false},
    {sysFmtR16F, GL_R16F, GL_RED, GL_HALF_FLOAT, true, true, true, false, false},
    {sysFmtR32F, GL_R32F, GL_RED, GL_FLOAT, true, true, true, false, false},
    {sysFmtA16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, true, true, true, false, false},
    {sysFmtA32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, true, true, true, false, false},
    {sysFmtDXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, false, false, false, true},
    {sysFmtDXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, false, false, false, true},
    {sysFmtDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, false, false, false, true},
    {sysFmtD16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, true, false, false, true, false},
    {sysFmtD24X8, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, true, false, false, true, false},
    {sysFmtD24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true, false, false, true, false},
    {sysFmtD32, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, true, false, false, true, false},
};

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. The scan is linear and the first matching row wins.
const sysGLFormat* sysFindGLFormat(uint32_t d3dFormat) {
  for (const sysGLFormat& f : kFormats) {
    if (f.d3dFormat == d3dFormat) return &f;
  }
  return nullptr;
}

bool sysGLFormatSupported(uint32_t usage, uint32_t resourceType, uint32_t d3dFormat, bool hasS3TC) {
  const sysGLFormat* f = sysFindGLFormat(d3dFormat);
  // The null test comes first because each later check reads the row.
  if (!f || (f->needsS3TC && !hasS3TC)) return false;
  if ((usage & sysUsageRenderTarget) && !f->renderTarget) return false;
  if ((usage & sysUsageDepthStencil) && !f->depthStencil) return false;
  // A depth format needs the depth usage as a plain surface, but not as a texture: D24S8 with
  // usage 0 is refused for a surface and accepted for a 2-D texture.
  if (!(usage & sysUsageDepthStencil) && f->depthStencil && resourceType == sysRtypeSurface) {
    return false;
  }
  // Mipmaps are generated only for uncompressed colour formats.
  if ((usage & sysUsageAutoGenMipMap) && (f->needsS3TC || f->depthStencil)) return false;
  // Usage has been settled by now, so only the shape is left: DXT1 with S3TC passes as a cube
  // texture but fails as a volume.
  switch (resourceType) {
    case sysRtypeSurface: return true;
    case sysRtypeTexture:
    case sysRtypeCubeTexture: return f->texture;
    case sysRtypeVolumeTexture: return f->volume;
    default: return false;
  }
}
