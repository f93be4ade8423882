#include "render/video/surface_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sys/video/device_values.h"

namespace {

struct Rgba {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

float Unorm(uint32_t v, uint32_t max) { return static_cast<float>(v) / static_cast<float>(max); }

uint32_t ToUnorm(float v, uint32_t max) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return max;
  return static_cast<uint32_t>(v * static_cast<float>(max) + 0.5f);
}

float HalfToFloat(uint16_t h) {
  const uint32_t sign = (h >> 15) & 1;
  const int32_t exponent = (h >> 10) & 0x1F;
  const uint32_t mantissa = h & 0x3FF;
  float value;
  if (exponent == 0) {
    value = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    value = mantissa ? NAN : INFINITY;
  } else {
    value = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
  }
  return sign ? -value : value;
}

uint16_t FloatToHalf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
  if (std::isnan(f)) return static_cast<uint16_t>(sign | 0x7E00);
  const float magnitude = std::fabs(f);
  if (magnitude >= 65520.0f) return static_cast<uint16_t>(sign | 0x7C00);
  if (magnitude < std::ldexp(1.0f, -24)) return sign;
  int exponent;
  const float fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction * 2^exponent
  if (exponent < -13) {
    // Subnormal: units of 2^-24.
    return static_cast<uint16_t>(sign | static_cast<uint16_t>(std::lround(std::ldexp(magnitude, 24))));
  }
  uint32_t mantissa = static_cast<uint32_t>(std::lround(std::ldexp(fraction, 11)));  // 1024..2048
  int e = exponent + 14;
  if (mantissa == 2048) {
    mantissa = 1024;
    ++e;
  }
  if (e >= 31) return static_cast<uint16_t>(sign | 0x7C00);
  return static_cast<uint16_t>(sign | (e << 10) | (mantissa & 0x3FF));
}

uint32_t Read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Write16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Write32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
float ReadFloat(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

Rgba FromArgb(uint32_t c) {
  return {Unorm((c >> 16) & 0xFF, 255), Unorm((c >> 8) & 0xFF, 255), Unorm(c & 0xFF, 255), Unorm(c >> 24, 255)};
}

uint32_t ToArgb(const Rgba& c) {
  return ToUnorm(c.a, 255) << 24 | ToUnorm(c.r, 255) << 16 | ToUnorm(c.g, 255) << 8 | ToUnorm(c.b, 255);
}

float Luminance(const Rgba& c) { return 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b; }

bool DecodeTexel(uint32_t format, const uint8_t* p, Rgba& out) {
  switch (format) {
    case sysFmtA8R8G8B8: out = FromArgb(Read32(p)); return true;
    case sysFmtX8R8G8B8: out = FromArgb(Read32(p) | 0xFF000000u); return true;
    case sysFmtA8B8G8R8: {
      const uint32_t c = Read32(p);
      out = {Unorm(c & 0xFF, 255), Unorm((c >> 8) & 0xFF, 255), Unorm((c >> 16) & 0xFF, 255), Unorm(c >> 24, 255)};
      return true;
    }
    case sysFmtR8G8B8: out = {Unorm(p[2], 255), Unorm(p[1], 255), Unorm(p[0], 255), 1.0f}; return true;
    case sysFmtR5G6B5: {
      const uint16_t c = Read16(p);
      out = {Unorm(c >> 11, 31), Unorm((c >> 5) & 0x3F, 63), Unorm(c & 0x1F, 31), 1.0f};
      return true;
    }
    case sysFmtX1R5G5B5:
    case sysFmtA1R5G5B5: {
      const uint16_t c = Read16(p);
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
    case sysFmtR16F: out = {HalfToFloat(Read16(p)), 1.0f, 1.0f, 1.0f}; return true;
    case sysFmtR32F: out = {ReadFloat(p), 1.0f, 1.0f, 1.0f}; return true;
    case sysFmtA16B16G16R16F:
      out = {HalfToFloat(Read16(p)), HalfToFloat(Read16(p + 2)), HalfToFloat(Read16(p + 4)),
             HalfToFloat(Read16(p + 6))};
      return true;
    case sysFmtA32B32G32R32F: out = {ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8), ReadFloat(p + 12)}; return true;
    default: return false;
  }
}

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
      Write16(p, (format == sysFmtX1R5G5B5 || c.a >= 0.5f ? 1u : 0u) << 15 | ToUnorm(c.r, 31) << 10 |
                     ToUnorm(c.g, 31) << 5 | ToUnorm(c.b, 31));
      return true;
    case sysFmtA4R4G4B4:
      Write16(p, ToUnorm(c.a, 15) << 12 | ToUnorm(c.r, 15) << 8 | ToUnorm(c.g, 15) << 4 | ToUnorm(c.b, 15));
      return true;
    case sysFmtA8: p[0] = static_cast<uint8_t>(ToUnorm(c.a, 255)); return true;
    case sysFmtL8: p[0] = static_cast<uint8_t>(ToUnorm(Luminance(c), 255)); return true;
    case sysFmtL16: Write16(p, ToUnorm(Luminance(c), 65535)); return true;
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

// 5:6:5 to 8 bits a channel by repeating the top bits.
void Expand565(uint16_t c, int rgb[3]) {
  const int r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
  rgb[0] = (r << 3) | (r >> 2);
  rgb[1] = (g << 2) | (g >> 4);
  rgb[2] = (b << 3) | (b >> 2);
}

void DecodeColourBlock(const uint8_t* block, bool fourColoursAlways, uint32_t texels[16]) {
  const uint16_t c0 = Read16(block), c1 = Read16(block + 2);
  int colours[4][4];  // r, g, b, a
  Expand565(c0, colours[0]);
  Expand565(c1, colours[1]);
  colours[0][3] = colours[1][3] = 255;
  for (int k = 0; k < 3; ++k) {
    if (fourColoursAlways || c0 > c1) {
      colours[2][k] = (2 * colours[0][k] + colours[1][k]) / 3;
      colours[3][k] = (colours[0][k] + 2 * colours[1][k]) / 3;
    } else {
      colours[2][k] = (colours[0][k] + colours[1][k]) / 2;
      colours[3][k] = 0;
    }
  }
  colours[2][3] = 255;
  colours[3][3] = fourColoursAlways || c0 > c1 ? 255 : 0;
  const uint32_t indices = Read32(block + 4);
  for (int i = 0; i < 16; ++i) {
    const int* c = colours[(indices >> (2 * i)) & 3];
    texels[i] = static_cast<uint32_t>(c[3]) << 24 | static_cast<uint32_t>(c[0]) << 16 |
                static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]);
  }
}

void SetAlpha(uint32_t& texel, uint32_t alpha) { texel = (texel & 0x00FFFFFFu) | alpha << 24; }

// Bounding-box endpoints, then each texel takes the nearest palette entry.
void EncodeColourBlock(const Rgba* texels, bool allowTransparent, uint8_t* block) {
  float lo[3] = {1.0f, 1.0f, 1.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
  bool transparent = false;
  for (int i = 0; i < 16; ++i) {
    if (allowTransparent && texels[i].a < 0.5f) {
      transparent = true;
      continue;
    }
    const float c[3] = {texels[i].r, texels[i].g, texels[i].b};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  // The endpoints lie on the box's diagonal that follows the colours: a
  // channel that falls while the widest one rises swaps its ends.
  int widest = 0;
  for (int k = 1; k < 3; ++k) {
    if (hi[k] - lo[k] > hi[widest] - lo[widest]) widest = k;
  }
  float mean[3] = {};
  int opaque = 0;
  for (int i = 0; i < 16; ++i) {
    if (allowTransparent && texels[i].a < 0.5f) continue;
    mean[0] += texels[i].r;
    mean[1] += texels[i].g;
    mean[2] += texels[i].b;
    ++opaque;
  }
  for (float& m : mean) m /= static_cast<float>(opaque > 0 ? opaque : 1);
  for (int k = 0; k < 3; ++k) {
    float covariance = 0.0f;
    for (int i = 0; i < 16; ++i) {
      if (allowTransparent && texels[i].a < 0.5f) continue;
      const float c[3] = {texels[i].r, texels[i].g, texels[i].b};
      covariance += (c[k] - mean[k]) * (c[widest] - mean[widest]);
    }
    if (covariance < 0.0f) std::swap(lo[k], hi[k]);
  }
  auto pack = [](const float* c) {
    return static_cast<uint16_t>(ToUnorm(c[0], 31) << 11 | ToUnorm(c[1], 63) << 5 | ToUnorm(c[2], 31));
  };
  uint16_t a = pack(hi), b = pack(lo);
  if (opaque == 0) a = b = 0;  // every texel transparent
  // Four colours need c0 > c1, three colours and transparency c0 <= c1.
  if (transparent ? a > b : a < b) std::swap(a, b);
  if (!transparent && a == b) {
    if (b > 0) {
      --b;
    } else {
      ++a;
    }
  }
  Write16(block, a);
  Write16(block + 2, b);
  int colours[4][3];
  Expand565(a, colours[0]);
  Expand565(b, colours[1]);
  for (int k = 0; k < 3; ++k) {
    colours[2][k] = transparent ? (colours[0][k] + colours[1][k]) / 2 : (2 * colours[0][k] + colours[1][k]) / 3;
    colours[3][k] = transparent ? 0 : (colours[0][k] + 2 * colours[1][k]) / 3;
  }
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t best = 0;
    if (transparent && texels[i].a < 0.5f) {
      best = 3;
    } else {
      int bestDistance = 1 << 30;
      const int c[3] = {static_cast<int>(ToUnorm(texels[i].r, 255)), static_cast<int>(ToUnorm(texels[i].g, 255)),
                        static_cast<int>(ToUnorm(texels[i].b, 255))};
      for (uint32_t p = 0; p < (transparent ? 3u : 4u); ++p) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d += (c[k] - colours[p][k]) * (c[k] - colours[p][k]);
        if (d < bestDistance) {
          bestDistance = d;
          best = p;
        }
      }
    }
    indices |= best << (2 * i);
  }
  std::memcpy(block + 4, &indices, 4);
}

void EncodeAlphaBlock5(const Rgba* texels, uint8_t* block) {
  int lo = 255, hi = 0, values[16];
  for (int i = 0; i < 16; ++i) {
    values[i] = static_cast<int>(ToUnorm(texels[i].a, 255));
    lo = std::min(lo, values[i]);
    hi = std::max(hi, values[i]);
  }
  block[0] = static_cast<uint8_t>(hi);
  block[1] = static_cast<uint8_t>(lo);
  int palette[8] = {hi, lo};
  for (int i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * hi + i * lo) / 7;
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 0, bestDistance = 1 << 30;
    for (int p = 0; p < 8; ++p) {
      const int d = std::abs(values[i] - palette[p]);
      if (d < bestDistance) {
        bestDistance = d;
        best = p;
      }
    }
    bits |= static_cast<uint64_t>(best) << (3 * i);
  }
  for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

void EncodeBlock(uint32_t format, const Rgba* texels, uint8_t* block) {
  if (format == sysFmtDXT1) {
    EncodeColourBlock(texels, true, block);
    return;
  }
  if (format == sysFmtDXT3) {
    for (int i = 0; i < 8; ++i) {
      block[i] = static_cast<uint8_t>(ToUnorm(texels[2 * i].a, 15) | ToUnorm(texels[2 * i + 1].a, 15) << 4);
    }
  } else {
    EncodeAlphaBlock5(texels, block);
  }
  EncodeColourBlock(texels, false, block + 8);
}

}  // namespace

void qzDecodeDXTBlock(uint32_t format, const uint8_t* block, uint32_t texels[16]) {
  if (format == sysFmtDXT1) {
    DecodeColourBlock(block, false, texels);
    return;
  }
  DecodeColourBlock(block + 8, true, texels);
  if (format == sysFmtDXT3) {
    for (int i = 0; i < 16; ++i) {
      const uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 0xF;
      SetAlpha(texels[i], nibble * 17);
    }
    return;
  }
  const int a0 = block[0], a1 = block[1];
  int alphas[8] = {a0, a1};
  if (a0 > a1) {
    for (int i = 1; i < 7; ++i) alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (int i = 1; i < 5; ++i) alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    alphas[6] = 0;
    alphas[7] = 255;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) SetAlpha(texels[i], static_cast<uint32_t>(alphas[(bits >> (3 * i)) & 7]));
}

bool qzConvertPixels(const uint8_t* src, int32_t srcPitch, uint32_t srcFormat, int32_t srcWidth, int32_t srcHeight,
                     uint8_t* dst, int32_t dstPitch, uint32_t dstFormat, int32_t dstWidth, int32_t dstHeight) {
  if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) {
    return false;
  }
  const bool srcBlocks = sysFormatIsBlockCompressed(srcFormat);
  const bool dstBlocks = sysFormatIsBlockCompressed(dstFormat);
  const int srcBytes = srcBlocks ? 0 : sysFormatBitsPerPixel(srcFormat) / 8;
  const int dstBytes = dstBlocks ? 0 : sysFormatBitsPerPixel(dstFormat) / 8;
  if ((!srcBlocks && srcBytes == 0) || (!dstBlocks && dstBytes == 0)) return false;
  // 32-bit ARGB to itself at the same size is a copy (font pages, every upload
  // of an ARGB image).
  if (srcFormat == sysFmtA8R8G8B8 && dstFormat == sysFmtA8R8G8B8 && srcWidth == dstWidth && srcHeight == dstHeight) {
    for (int32_t y = 0; y < srcHeight; ++y)
      std::memcpy(dst + static_cast<size_t>(y) * dstPitch, src + static_cast<size_t>(y) * srcPitch,
                  static_cast<size_t>(srcWidth) * 4);
    return true;
  }
  Rgba probe;
  if (!srcBlocks && !DecodeTexel(srcFormat, src, probe)) return false;
  if (!dstBlocks && !EncodeTexel(dstFormat, probe, dst)) return false;

  // Decode the source.
  std::vector<Rgba> image(static_cast<size_t>(srcWidth) * srcHeight);
  for (int32_t y = 0; y < srcHeight; ++y) {
    for (int32_t x = 0; x < srcWidth; ++x) {
      Rgba& out = image[static_cast<size_t>(y) * srcWidth + x];
      if (srcBlocks) {
        if (x % 4 != 0 || y % 4 != 0) continue;
        uint32_t texels[16];
        qzDecodeDXTBlock(
            srcFormat,
            src + static_cast<size_t>(y / 4) * srcPitch + static_cast<size_t>(x / 4) * sysFormatBlockBytes(srcFormat),
            texels);
        for (int i = 0; i < 16; ++i) {
          const int32_t tx = x + i % 4, ty = y + i / 4;
          if (tx < srcWidth && ty < srcHeight) {
            image[static_cast<size_t>(ty) * srcWidth + tx] = FromArgb(texels[i]);
          }
        }
      } else {
        DecodeTexel(srcFormat, src + static_cast<size_t>(y) * srcPitch + static_cast<size_t>(x) * srcBytes, out);
      }
    }
  }
  // Box-filter to the destination size (each destination texel averages the
  // source texels its area covers; equal sizes copy).
  std::vector<Rgba> sized;
  if (srcWidth != dstWidth || srcHeight != dstHeight) {
    sized.resize(static_cast<size_t>(dstWidth) * dstHeight);
    for (int32_t y = 0; y < dstHeight; ++y) {
      const int32_t y0 = static_cast<int32_t>(static_cast<int64_t>(y) * srcHeight / dstHeight);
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
    image.swap(sized);
  }
  // Encode.
  if (dstBlocks) {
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
  for (int32_t y = 0; y < dstHeight; ++y) {
    for (int32_t x = 0; x < dstWidth; ++x) {
      EncodeTexel(dstFormat, image[static_cast<size_t>(y) * dstWidth + x],
                  dst + static_cast<size_t>(y) * dstPitch + static_cast<size_t>(x) * dstBytes);
    }
  }
  return true;
}
