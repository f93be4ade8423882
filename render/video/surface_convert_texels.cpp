// Texels of the uncompressed formats to and from RGBA in 0..1, half floats
// included.
#include <cmath>

#include "render/video/surface_convert_steps.h"
#include "sys/video/device_values.h"

namespace qzPixels {
namespace {

// Splits a half into 1 sign bit, 5 exponent bits with bias 15 and 10 mantissa bits.
float HalfToFloat(uint16_t h) {
  const uint32_t sign = (h >> 15) & 1;
  const int32_t exponent = (h >> 10) & 0x1F;
  const uint32_t mantissa = h & 0x3FF;
  float value;
  if (exponent == 0) {
    // Zero and subnormals have no implicit leading bit; the mantissa counts units of 2^-24.
    value = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    value = mantissa ? NAN : INFINITY;
  } else {
    // The implicit bit 0x400 makes the mantissa an integer scaled by 2^10, so 25 is the bias 15
    // plus 10. For 0x3C00 this is 1024 x 2^-10 = 1.
    value = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
  }
  return sign ? -value : value;
}

// Rounds to a nearby half and keeps the sign throughout, also for zero, infinity and NaN.
uint16_t FloatToHalf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
  // NaN must leave first, since it fails the range comparisons below and would reach the integer
  // rounding.
  if (std::isnan(f)) return static_cast<uint16_t>(sign | 0x7E00);
  const float magnitude = std::fabs(f);
  // 65520 lies halfway between 65504, the largest finite half, and 65536; from there on the result
  // is infinity.
  if (magnitude >= 65520.0f) return static_cast<uint16_t>(sign | 0x7C00);
  // A magnitude under the smallest subnormal becomes a signed zero and is not rounded up.
  if (magnitude < std::ldexp(1.0f, -24)) return sign;
  int exponent;
  const float fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction * 2^exponent
  // frexp gives a fraction from 0.5 up to 1, so an exponent under -13 means a magnitude under
  // 2^-14, the smallest normal half. If rounding reaches 1024 units, the bits 0x0400 are that
  // smallest normal, so the carry needs no extra step.
  if (exponent < -13) {
    // Subnormal: units of 2^-24.
    return static_cast<uint16_t>(sign | static_cast<uint16_t>(std::lround(std::ldexp(magnitude, 24))));
  }
  uint32_t mantissa = static_cast<uint32_t>(std::lround(std::ldexp(fraction, 11)));  // 1024..2048
  // The bias is 15, less one because frexp's fraction starts at 0.5 and not at 1. For 1.0 the
  // exponent is 1, e is 15 and the result 0x3C00.
  int e = exponent + 14;
  // Rounding can carry to the next power of two; the mantissa is halved and the exponent raised to
  // match.
  if (mantissa == 2048) {
    mantissa = 1024;
    ++e;
  }
  if (e >= 31) return static_cast<uint16_t>(sign | 0x7C00);
  return static_cast<uint16_t>(sign | (e << 10) | (mantissa & 0x3FF));
}

void Write32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
// Copies the bytes because a texel address need not be aligned for a float.
float ReadFloat(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

Rgba FromArgb(uint32_t c) {
  return {Unorm((c >> 16) & 0xFF, 255), Unorm((c >> 8) & 0xFF, 255), Unorm(c & 0xFF, 255), Unorm(c >> 24, 255)};
}

namespace {

// ToUnorm clamps to 255, so no channel can spill into its neighbour's bits.
uint32_t ToArgb(const Rgba& c) {
  return ToUnorm(c.a, 255) << 24 | ToUnorm(c.r, 255) << 16 | ToUnorm(c.g, 255) << 8 | ToUnorm(c.b, 255);
}

// The weights add up to 1, so white stays 1 and a grey keeps its level.
float Luminance(const Rgba& c) { return 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b; }

}  // namespace

// Channels a format lacks get fixed values: alpha 1, and for A8 a black colour. p must hold one
// whole texel.
bool DecodeTexel(uint32_t format, const uint8_t* p, Rgba& out) {
  switch (format) {
    case sysFmtA8R8G8B8: out = FromArgb(Read32(p)); return true;
    // The unused top byte may hold anything, so it is forced to 255 for an opaque result.
    case sysFmtX8R8G8B8: out = FromArgb(Read32(p) | 0xFF000000u); return true;
    case sysFmtA8B8G8R8: {
      const uint32_t c = Read32(p);
      out = {Unorm(c & 0xFF, 255), Unorm((c >> 8) & 0xFF, 255), Unorm((c >> 16) & 0xFF, 255), Unorm(c >> 24, 255)};
      return true;
    }
    // The bytes lie in memory as blue, green, red.
    case sysFmtR8G8B8: out = {Unorm(p[2], 255), Unorm(p[1], 255), Unorm(p[0], 255), 1.0f}; return true;
    case sysFmtR5G6B5: {
      const uint16_t c = Read16(p);
      out = {Unorm(c >> 11, 31), Unorm((c >> 5) & 0x3F, 63), Unorm(c & 0x1F, 31), 1.0f};
      return true;
    }
    case sysFmtX1R5G5B5:
    case sysFmtA1R5G5B5: {
      const uint16_t c = Read16(p);
      // The single alpha bit is already 0 or 1 and needs no scaling.
      out = {Unorm((c >> 10) & 0x1F, 31), Unorm((c >> 5) & 0x1F, 31), Unorm(c & 0x1F, 31),
             format == sysFmtA1R5G5B5 ? static_cast<float>(c >> 15) : 1.0f};
      return true;
    }
    case sysFmtA4R4G4B4: {
      const uint16_t c = Read16(p);
      out = {Unorm((c >> 8) & 0xF, 15), Unorm((c >> 4) & 0xF, 15), Unorm(c & 0xF, 15), Unorm(c >> 12, 15)};
      return true;
    }
    case sysFmtA8: out = {0.0f, 0.0f, 0.0f, Unorm(p[0], 255)}; return true;
    case sysFmtL8: out = {Unorm(p[0], 255), Unorm(p[0], 255), Unorm(p[0], 255), 1.0f}; return true;
    case sysFmtL16: {
      const float l = Unorm(Read16(p), 65535);
      out = {l, l, l, 1.0f};
      return true;
    }
    // The one-channel float formats read as red, with 1 in green, blue and alpha.
    case sysFmtR16F: out = {HalfToFloat(Read16(p)), 1.0f, 1.0f, 1.0f}; return true;
    case sysFmtR32F: out = {ReadFloat(p), 1.0f, 1.0f, 1.0f}; return true;
    case sysFmtA16B16G16R16F:
      out = {HalfToFloat(Read16(p)), HalfToFloat(Read16(p + 2)), HalfToFloat(Read16(p + 4)),
             HalfToFloat(Read16(p + 6))};
      return true;
    case sysFmtA32B32G32R32F: out = {ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8), ReadFloat(p + 12)}; return true;
    // DXT formats end here too, as they have no single texels to read; out stays as it was.
    default: return false;
  }
}

// The integer formats clamp to 0..1 through ToUnorm, while the float formats keep values outside
// that range. On false nothing is written to p.
bool EncodeTexel(uint32_t format, const Rgba& c, uint8_t* p) {
  switch (format) {
    case sysFmtA8R8G8B8: Write32(p, ToArgb(c)); return true;
    case sysFmtX8R8G8B8: Write32(p, ToArgb(c) | 0xFF000000u); return true;
    case sysFmtA8B8G8R8:
      Write32(p, ToUnorm(c.a, 255) << 24 | ToUnorm(c.b, 255) << 16 | ToUnorm(c.g, 255) << 8 | ToUnorm(c.r, 255));
      return true;
    case sysFmtR8G8B8:
      p[0] = static_cast<uint8_t>(ToUnorm(c.b, 255));
      p[1] = static_cast<uint8_t>(ToUnorm(c.g, 255));
      p[2] = static_cast<uint8_t>(ToUnorm(c.r, 255));
      return true;
    case sysFmtR5G6B5: Write16(p, ToUnorm(c.r, 31) << 11 | ToUnorm(c.g, 63) << 5 | ToUnorm(c.b, 31)); return true;
    case sysFmtX1R5G5B5:
    case sysFmtA1R5G5B5:
      // The top bit is set for the format without alpha; otherwise alpha 0.5 and above sets it,
      // the threshold DXT1 encoding uses as well.
      Write16(p, (format == sysFmtX1R5G5B5 || c.a >= 0.5f ? 1u : 0u) << 15 | ToUnorm(c.r, 31) << 10 |
                     ToUnorm(c.g, 31) << 5 | ToUnorm(c.b, 31));
      return true;
    case sysFmtA4R4G4B4:
      Write16(p, ToUnorm(c.a, 15) << 12 | ToUnorm(c.r, 15) << 8 | ToUnorm(c.g, 15) << 4 | ToUnorm(c.b, 15));
      return true;
    case sysFmtA8: p[0] = static_cast<uint8_t>(ToUnorm(c.a, 255)); return true;
    // The luminance formats merge the three colours and drop alpha.
    case sysFmtL8: p[0] = static_cast<uint8_t>(ToUnorm(Luminance(c), 255)); return true;
    case sysFmtL16: Write16(p, ToUnorm(Luminance(c), 65535)); return true;
    // Only red is stored; the other channels are lost.
    case sysFmtR16F: Write16(p, FloatToHalf(c.r)); return true;
    case sysFmtR32F: std::memcpy(p, &c.r, 4); return true;
    case sysFmtA16B16G16R16F:
      Write16(p, FloatToHalf(c.r));
      Write16(p + 2, FloatToHalf(c.g));
      Write16(p + 4, FloatToHalf(c.b));
      Write16(p + 6, FloatToHalf(c.a));
      return true;
    case sysFmtA32B32G32R32F:
      std::memcpy(p, &c.r, 4);
      std::memcpy(p + 4, &c.g, 4);
      std::memcpy(p + 8, &c.b, 4);
      std::memcpy(p + 12, &c.a, 4);
      return true;
    default: return false;
  }
}

}  // namespace qzPixels
