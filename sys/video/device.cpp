// The shared parts of the device interface: the simulated loss state and the
// format table.
#include "sys/video/device.h"

sysVideoSurface::~sysVideoSurface() = default;

sysResult sysVideoSurface::WriteWhole(const void*, int32_t) { return sysErrNotAvailable; }
sysVideoAdapter::~sysVideoAdapter() = default;
sysVideoDevice::~sysVideoDevice() = default;
sysVideoBuffer::~sysVideoBuffer() = default;
sysVertexDeclaration::~sysVertexDeclaration() = default;
sysVideoTexture::~sysVideoTexture() = default;

sysVideoTexture::sysVideoTexture(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                 uint32_t usage, uint32_t format, uint32_t pool)
    : type_(type),
      width_(width),
      height_(height),
      depth_(depth),
      levels_(levels),
      usage_(usage),
      format_(format),
      pool_(pool) {}

// Each side is halved on its own and stops at 1: level 5 of a 64 x 16 texture is 2 x 1. Only
// volumes shrink in depth; a cube or 2-D level reports one slice.
sysSurfaceDesc sysVideoTexture::LevelDesc(uint32_t level) const {
  sysSurfaceDesc desc;
  desc.format = format_;
  desc.usage = usage_;
  desc.pool = pool_;
  desc.width = sysMipSide(width_, level);
  desc.height = sysMipSide(height_, level);
  desc.depth = type_ == sysRtypeVolumeTexture ? sysMipSide(depth_, level) : 1;
  return desc;
}

// The loss state moves from None to Lost, then to NotReset, and back to None once a Reset
// succeeds.
sysResult sysVideoDevice::TestCooperativeLevel() const {
  switch (loss_) {
    case Loss::Lost: return sysErrDeviceLost;
    case Loss::NotReset: return sysErrDeviceNotReset;
    case Loss::None: break;
  }
  return sysOk;
}

void sysVideoDevice::SimulateLoss() { loss_ = Loss::Lost; }

void sysVideoDevice::SimulateRestore() {
  // Only a lost device moves on, so a restore without a loss before it does not make a working
  // device ask for a Reset.
  if (loss_ == Loss::Lost) loss_ = Loss::NotReset;
}

// Clears Lost as well as NotReset, so an implementation's Reset has to refuse a lost device before
// it gets here.
void sysVideoDevice::MarkReset() { loss_ = Loss::None; }

// DXT formats fall to the default and give 0, as they are sized by block; test for them first, as
// sysFormatRowPitch does.
int sysFormatBitsPerPixel(uint32_t format) {
  switch (format) {
    case sysFmtA8R8G8B8:
    case sysFmtX8R8G8B8:
    case sysFmtA8B8G8R8:
    case sysFmtD32:
    case sysFmtD24S8:
    case sysFmtD24X8:
    case sysFmtR32F:
    case sysFmtIndex32: return 32;
    case sysFmtR8G8B8: return 24;
    case sysFmtR5G6B5:
    case sysFmtX1R5G5B5:
    case sysFmtA1R5G5B5:
    case sysFmtA4R4G4B4:
    case sysFmtD16:
    case sysFmtL16:
    case sysFmtR16F:
    case sysFmtIndex16: return 16;
    case sysFmtA8:
    case sysFmtL8:
    case sysFmtP8: return 8;
    case sysFmtA16B16G16R16F: return 64;
    case sysFmtA32B32G32R32F: return 128;
    default: return 0;
  }
}

bool sysFormatIsBlockCompressed(uint32_t format) {
  return format == sysFmtDXT1 || format == sysFmtDXT3 || format == sysFmtDXT5;
}

int sysFormatBlockBytes(uint32_t format) {
  if (format == sysFmtDXT1) return 8;
  return sysFormatIsBlockCompressed(format) ? 16 : 0;
}

// Rows are packed without padding: 10 texels of sysFmtR8G8B8 take 30 bytes. DXT widths round up to
// whole blocks, so 10 texels of DXT1 are 3 blocks, 24 bytes.
uint32_t sysFormatRowPitch(uint32_t format, uint32_t width) {
  if (sysFormatIsBlockCompressed(format)) {
    return ((width + 3) / 4) * static_cast<uint32_t>(sysFormatBlockBytes(format));
  }
  const int bits = sysFormatBitsPerPixel(format);
  if (bits == 0 || bits % 8 != 0) return 0;
  return width * static_cast<uint32_t>(bits / 8);
}

// A DXT height of 10 gives 3 block rows. For other formats the pitch of a single texel serves as
// the test of whether the format is known.
uint32_t sysFormatRowCount(uint32_t format, uint32_t height) {
  if (sysFormatIsBlockCompressed(format)) return (height + 3) / 4;
  return sysFormatRowPitch(format, 1) == 0 ? 0 : height;
}

// The longest side decides, since shorter ones stay at 1 while it still halves: 256 x 64 x 1 gives
// 9 levels, and a side of 5 goes 5, 2, 1 for 3. Sizes of 0 still give 1.
uint32_t sysFullMipCount(uint32_t width, uint32_t height, uint32_t depth) {
  uint32_t largest = width > height ? width : height;
  if (depth > largest) largest = depth;
  uint32_t levels = 1;
  while (largest > 1) {
    largest >>= 1;
    ++levels;
  }
  return levels;
}

// Sizes are for the whole element, not one component. sysDeclTypeUnused also gives 0, so the
// terminator adds nothing to a vertex.
uint32_t sysDeclTypeSize(uint32_t type) {
  switch (type) {
    case sysDeclTypeFloat1: return 4;
    case sysDeclTypeFloat2: return 8;
    case sysDeclTypeFloat3: return 12;
    case sysDeclTypeFloat4: return 16;
    case sysDeclTypeD3DColor:
    case sysDeclTypeUByte4:
    case sysDeclTypeShort2:
    case sysDeclTypeUByte4N:
    case sysDeclTypeShort2N:
    case sysDeclTypeUShort2N:
    case sysDeclTypeUDec3:
    case sysDeclTypeDec3N:
    case sysDeclTypeFloat16x2: return 4;
    case sysDeclTypeShort4:
    case sysDeclTypeShort4N:
    case sysDeclTypeUShort4N:
    case sysDeclTypeFloat16x4: return 8;
    default: return 0;
  }
}
