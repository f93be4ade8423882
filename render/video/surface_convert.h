// Pixel conversion between the Direct3D formats of textures, as loading a
// level from memory needs it: each source texel is decoded to RGBA (DXT
// blocks included), resampled when the two sizes differ and encoded into the
// destination format (DXT encoding included).
#pragma once

#include <cstdint>

// The caller guarantees pitch x rows bytes at src and dst (rows of 4 x 4
// blocks for DXT). False when a format cannot be converted.
bool qzConvertPixels(const uint8_t* src, int32_t srcPitch, uint32_t srcFormat, int32_t srcWidth, int32_t srcHeight,
                     uint8_t* dst, int32_t dstPitch, uint32_t dstFormat, int32_t dstWidth, int32_t dstHeight);

// One 4 x 4 DXT block (format sysFmtDXT1, DXT3 or DXT5) as 16 0xAARRGGBB
// texels, row by row.
void qzDecodeDXTBlock(uint32_t format, const uint8_t* block, uint32_t texels[16]);
