// Pixel conversion between texture formats: decode every source texel to
// RGBA, resample when the sizes differ, encode into the destination format.
#include "render/video/surface_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/video/surface_convert_steps.h"
#include "sys/video/device_values.h"

using qzPixels::DecodeTexel;
using qzPixels::EncodeBlock;
using qzPixels::EncodeTexel;
using qzPixels::FromArgb;
using qzPixels::Resample;
using qzPixels::Rgba;

// Returns false for a null pointer, an empty size or a format it cannot handle. For
// block-compressed formats a pitch is the bytes in one row of 4 x 4 blocks, not in one row of
// texels.
bool qzConvertPixels(const uint8_t* src, int32_t srcPitch, uint32_t srcFormat, int32_t srcWidth, int32_t srcHeight,
                     uint8_t* dst, int32_t dstPitch, uint32_t dstFormat, int32_t dstWidth, int32_t dstHeight) {
  if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) {
    return false;
  }
  const bool srcBlocks = sysFormatIsBlockCompressed(srcFormat);
  const bool dstBlocks = sysFormatIsBlockCompressed(dstFormat);
  const int srcBytes = srcBlocks ? 0 : sysFormatBitsPerPixel(srcFormat) / 8;
  const int dstBytes = dstBlocks ? 0 : sysFormatBitsPerPixel(dstFormat) / 8;
  // Uncompressed formats of less than one byte per texel are refused, as texels are addressed by
  // whole bytes.
  if ((!srcBlocks && srcBytes == 0) || (!dstBlocks && dstBytes == 0)) return false;
  // 32-bit ARGB to itself at the same size is a copy (font pages, every upload
  // of an ARGB image).
  if (srcFormat == sysFmtA8R8G8B8 && dstFormat == sysFmtA8R8G8B8 && srcWidth == dstWidth && srcHeight == dstHeight) {
    // Rows are copied one at a time because either pitch may be larger than width * 4.
    for (int32_t y = 0; y < srcHeight; ++y)
      std::memcpy(dst + static_cast<size_t>(y) * dstPitch, src + static_cast<size_t>(y) * srcPitch,
                  static_cast<size_t>(srcWidth) * 4);
    return true;
  }
  Rgba probe;
  // One trial texel each way shows whether the formats are supported, so the loops below can
  // ignore the results. The trial write lands on the first destination texel, which the encode
  // loop overwrites.
  if (!srcBlocks && !DecodeTexel(srcFormat, src, probe)) return false;
  if (!dstBlocks && !EncodeTexel(dstFormat, probe, dst)) return false;

  // Decode the source.
  std::vector<Rgba> image(static_cast<size_t>(srcWidth) * srcHeight);
  for (int32_t y = 0; y < srcHeight; ++y) {
    for (int32_t x = 0; x < srcWidth; ++x) {
      Rgba& out = image[static_cast<size_t>(y) * srcWidth + x];
      if (srcBlocks) {
        // A block is decoded once, at its top-left texel; that step has already filled in the
        // others.
        if (x % 4 != 0 || y % 4 != 0) continue;
        uint32_t texels[16];
        qzDecodeDXTBlock(
            srcFormat,
            src + static_cast<size_t>(y / 4) * srcPitch + static_cast<size_t>(x / 4) * sysFormatBlockBytes(srcFormat),
            texels);
        for (int i = 0; i < 16; ++i) {
          const int32_t tx = x + i % 4, ty = y + i / 4;
          // Blocks can stick out past the image: at width 6 the second block covers columns 4 to
          // 7, and 6 and 7 are dropped.
          if (tx < srcWidth && ty < srcHeight) {
            image[static_cast<size_t>(ty) * srcWidth + tx] = FromArgb(texels[i]);
          }
        }
      } else {
        DecodeTexel(srcFormat, src + static_cast<size_t>(y) * srcPitch + static_cast<size_t>(x) * srcBytes, out);
      }
    }
  }
  // Resample to the destination size; equal sizes copy.
  if (srcWidth != dstWidth || srcHeight != dstHeight) image = Resample(image, srcWidth, srcHeight, dstWidth, dstHeight);
  // Encode.
  if (dstBlocks) {
    // A partly covered block is still written whole, so a 6 x 6 image makes 2 x 2 blocks and dst
    // must have room for them. At bx = 4 the columns read are 4, 5, 5 and 5.
    for (int32_t by = 0; by < dstHeight; by += 4) {
      for (int32_t bx = 0; bx < dstWidth; bx += 4) {
        Rgba texels[16];
        for (int i = 0; i < 16; ++i) {
          // Texels past the edge repeat the last row and column.
          const int32_t tx = std::min(bx + i % 4, dstWidth - 1), ty = std::min(by + i / 4, dstHeight - 1);
          texels[i] = image[static_cast<size_t>(ty) * dstWidth + tx];
        }
        EncodeBlock(dstFormat, texels,
                    dst + static_cast<size_t>(by / 4) * dstPitch +
                        static_cast<size_t>(bx / 4) * sysFormatBlockBytes(dstFormat));
      }
    }
    return true;
  }
  // The image now has the destination's size, so it is indexed by dstWidth, whatever the source
  // width was.
  for (int32_t y = 0; y < dstHeight; ++y) {
    for (int32_t x = 0; x < dstWidth; ++x) {
      EncodeTexel(dstFormat, image[static_cast<size_t>(y) * dstWidth + x],
                  dst + static_cast<size_t>(y) * dstPitch + static_cast<size_t>(x) * dstBytes);
    }
  }
  return true;
}
