// Box resampling: each destination texel averages the source texels its
// area covers.
#include <algorithm>

#include "render/video/surface_convert_steps.h"

namespace qzPixels {

// Source sizes must be positive and image must hold srcWidth x srcHeight texels, row by row.
std::vector<Rgba> Resample(const std::vector<Rgba>& image, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                           int32_t dstHeight) {
  std::vector<Rgba> sized(static_cast<size_t>(dstWidth) * dstHeight);
  for (int32_t y = 0; y < dstHeight; ++y) {
    // Shrinking 5 rows to 2 gives rows 0 to 1 and 2 to 4: whole texels, no gaps or overlaps. The
    // 64-bit product cannot overflow.
    const int32_t y0 = static_cast<int32_t>(static_cast<int64_t>(y) * srcHeight / dstHeight);
    // When enlarging, the range can be empty: for 2 rows to 4, row 0 spans 0 to 0. Taking at least
    // one texel repeats the source and keeps the divisor n above zero.
    const int32_t y1 = std::max(y0 + 1, static_cast<int32_t>(static_cast<int64_t>(y + 1) * srcHeight / dstHeight));
    for (int32_t x = 0; x < dstWidth; ++x) {
      const int32_t x0 = static_cast<int32_t>(static_cast<int64_t>(x) * srcWidth / dstWidth);
      const int32_t x1 = std::max(x0 + 1, static_cast<int32_t>(static_cast<int64_t>(x + 1) * srcWidth / dstWidth));
      Rgba sum{0, 0, 0, 0};
      for (int32_t sy = y0; sy < y1; ++sy) {
        for (int32_t sx = x0; sx < x1; ++sx) {
          const Rgba& s = image[static_cast<size_t>(sy) * srcWidth + sx];
          sum.r += s.r;
          sum.g += s.g;
          sum.b += s.b;
          sum.a += s.a;
        }
      }
      const float n = static_cast<float>((y1 - y0) * (x1 - x0));
      sized[static_cast<size_t>(y) * dstWidth + x] = {sum.r / n, sum.g / n, sum.b / n, sum.a / n};
    }
  }
  return sized;
}

}  // namespace qzPixels
