// The steps of a pixel conversion, shared by the surface_convert files:
// texels of the uncompressed formats to and from RGBA in 0..1
// (surface_convert_texels.cpp), DXT blocks (surface_convert_dxt.cpp) and box
// resampling (surface_convert_resample.cpp); surface_convert.cpp puts them
// together.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace qzPixels {

struct Rgba {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

inline float Unorm(uint32_t v, uint32_t max) { return static_cast<float>(v) / static_cast<float>(max); }

// 0..1 to 0..max, to the nearest step; out-of-range values clamp.
inline uint32_t ToUnorm(float v, uint32_t max) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return max;
  return static_cast<uint32_t>(v * static_cast<float>(max) + 0.5f);
}

inline uint32_t Read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void Write16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// 0xAARRGGBB to RGBA.
Rgba FromArgb(uint32_t c);
// One texel of an uncompressed format at p; false for a format without a codec.
bool DecodeTexel(uint32_t format, const uint8_t* p, Rgba& out);
bool EncodeTexel(uint32_t format, const Rgba& c, uint8_t* p);
// Sixteen texels, row by row, into one DXT block of the format.
void EncodeBlock(uint32_t format, const Rgba* texels, uint8_t* block);
// The image at another size: each destination texel averages the source
// texels its area covers.
std::vector<Rgba> Resample(const std::vector<Rgba>& image, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                           int32_t dstHeight);

}  // namespace qzPixels
