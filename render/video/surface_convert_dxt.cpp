// DXT1, DXT3 and DXT5 blocks: decoding as Direct3D does, and a simple
// encoder (bounding-box endpoints, nearest palette entries).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/video/surface_convert.h"
#include "render/video/surface_convert_steps.h"
#include "sys/video/device_values.h"

using qzPixels::Read16;
using qzPixels::Read32;
using qzPixels::Rgba;
using qzPixels::ToUnorm;
using qzPixels::Write16;

namespace {

// 5:6:5 to 8 bits a channel by repeating the top bits.
void Expand565(uint16_t c, int rgb[3]) {
  // Repeating the top bits makes both ends exact: red 31 gives 248 | 7 = 255 and green 63 gives
  // 252 | 3 = 255, while 0 stays 0.
  const int r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
  rgb[0] = (r << 3) | (r >> 2);
  rgb[1] = (g << 2) | (g >> 4);
  rgb[2] = (b << 3) | (b >> 2);
}

// Reads two 5:6:5 endpoints, then sixteen 2-bit palette indices with texel 0 in the lowest bits.
// DXT3 and DXT5 pass fourColoursAlways because the order of their endpoints carries no meaning; in
// DXT1 that order selects the palette.
void DecodeColourBlock(const uint8_t* block, bool fourColoursAlways, uint32_t texels[16]) {
  const uint16_t c0 = Read16(block), c1 = Read16(block + 2);
  int colours[4][4];  // r, g, b, a
  Expand565(c0, colours[0]);
  Expand565(c1, colours[1]);
  colours[0][3] = colours[1][3] = 255;
  for (int k = 0; k < 3; ++k) {
    // With endpoint channels 255 and 0 the four-colour palette adds 170 and 85. The other mode
    // adds the midpoint 127 and makes entry 3 black, with alpha 0 set below.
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
  // The box starts inverted so that the first counted texel sets both ends. It stays inverted when
  // no texel counts, a case handled after packing.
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
  // The channel with the largest spread is the reference for the direction test below; on a tie
  // the earlier channel stays.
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
  // Dividing by 1 when nothing is opaque avoids 0 / 0.
  for (float& m : mean) m /= static_cast<float>(opaque > 0 ? opaque : 1);
  // For a block of pure red and pure blue the box runs from black to magenta. Blue's covariance
  // with red is negative, so its ends swap and the endpoints become red and blue. The widest
  // channel is compared with itself, which gives no negative sum, so it keeps its order.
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
  // Equal endpoints would select the three-colour mode, where index 3 is transparent, so one end
  // moves by a single step. Lowering b leaves the block's colour in entry 0; when both are 0, a
  // becomes 1 and black stays in entry 1.
  if (!transparent && a == b) {
    if (b > 0) {
      --b;
    } else {
      ++a;
    }
  }
  Write16(block, a);
  Write16(block + 2, b);
  // The palette is rebuilt from the packed endpoints, so distances are measured to the colours a
  // decoder will produce. These formulas must match DecodeColourBlock.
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
    // The same 0.5 threshold as in the first loop decides here; index 3 is the transparent entry
    // of the three-colour mode.
    if (transparent && texels[i].a < 0.5f) {
      best = 3;
    } else {
      // Above any possible distance, which is at most 3 x 255 x 255 = 195075.
      int bestDistance = 1 << 30;
      const int c[3] = {static_cast<int>(ToUnorm(texels[i].r, 255)), static_cast<int>(ToUnorm(texels[i].g, 255)),
                        static_cast<int>(ToUnorm(texels[i].b, 255))};
      // An opaque texel in a block with transparency searches three entries, since picking the
      // fourth would make it vanish.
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

// Stores the highest alpha first, which selects the palette of eight steps: 255 and 0 give 218,
// 182, 145, 109, 72 and 36 between them. When all alphas are equal a decoder takes the six-step
// mode instead, but index 0 still yields the stored value.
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
  // Sixteen 3-bit indices fill 48 bits, written below as six bytes from the lowest up.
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

}  // namespace

// A DXT1 block takes 8 bytes; the others take 16, alpha in the first half and colour in the
// second. A format other than DXT1 and DXT3 is encoded as DXT5, so the caller must pass a DXT
// format.
void qzPixels::EncodeBlock(uint32_t format, const Rgba* texels, uint8_t* block) {
  if (format == sysFmtDXT1) {
    EncodeColourBlock(texels, true, block);
    return;
  }
  if (format == sysFmtDXT3) {
    for (int i = 0; i < 8; ++i) {
      // The even texel goes in the low nibble, the odd one in the high nibble. Alpha 0.5 becomes
      // 8, which decodes to 136.
      block[i] = static_cast<uint8_t>(ToUnorm(texels[2 * i].a, 15) | ToUnorm(texels[2 * i + 1].a, 15) << 4);
    }
  } else {
    EncodeAlphaBlock5(texels, block);
  }
  // Alpha has its own half here, so transparent texels also count towards the endpoints and keep
  // their colour.
  EncodeColourBlock(texels, false, block + 8);
}

void qzDecodeDXTBlock(uint32_t format, const uint8_t* block, uint32_t texels[16]) {
  if (format == sysFmtDXT1) {
    DecodeColourBlock(block, false, texels);
    return;
  }
  // Colours come first: this call writes whole texels with alpha 255, and the alpha steps below
  // replace the top byte. In the reverse order the alpha would be lost.
  DecodeColourBlock(block + 8, true, texels);
  if (format == sysFmtDXT3) {
    for (int i = 0; i < 16; ++i) {
      const uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 0xF;
      // Multiplying by 17 repeats the nibble, so 15 becomes 255 and 8 becomes 136.
      SetAlpha(texels[i], nibble * 17);
    }
    return;
  }
  const int a0 = block[0], a1 = block[1];
  int alphas[8] = {a0, a1};
  // The order of the two alphas selects the mode. With a0 = 0 and a1 = 255 the else branch gives
  // 51, 102, 153 and 204, then the fixed 0 and 255.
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
