// Conversion between texture formats: every format the fallbacks can pick
// takes a picture in and gives it back within its precision, known bit
// patterns land where the formats put them, and DXT blocks decode by the
// rules of their kind.
#include "render/video/surface_convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sys/video/device_values.h"

namespace {

// An 8 x 4 picture: colours on one line through colour space (as a DXT block
// can hold them), red rising and green falling with x + 2y, alpha falling
// from left to right.
std::vector<uint32_t> Picture() {
  std::vector<uint32_t> texels(32);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const uint32_t t = (x + 2 * y) * 18;
      texels[y * 8 + x] = (255 - x * 36) << 24 | t << 16 | (255 - t) << 8 | 0x80;
    }
  }
  return texels;
}

int Channel(uint32_t c, int k) { return static_cast<int>((c >> (8 * k)) & 0xFF); }

TEST(SurfaceConvert, EveryFormatGivesThePictureBackWithinItsPrecision) {
  struct Case {
    uint32_t format;
    int colour;  // largest error in r, g, b
    int alpha;   // -1: the format keeps no alpha (255 back); -2: one bit of it
  };
  const Case cases[] = {
      {sysFmtA8R8G8B8, 0, 0},
      {sysFmtX8R8G8B8, 0, -1},
      {sysFmtR8G8B8, 0, -1},
      {sysFmtA8B8G8R8, 0, 0},
      {sysFmtR5G6B5, 4, -1},
      {sysFmtX1R5G5B5, 4, -1},
      {sysFmtA4R4G4B4, 9, 9},
      {sysFmtA16B16G16R16F, 0, 0},
      {sysFmtA32B32G32R32F, 0, 0},
      // Four palette entries a block: a quarter of a block's colour range.
      {sysFmtDXT1, 30, -2},
      {sysFmtDXT3, 30, 9},
      {sysFmtDXT5, 30, 20},
  };
  const std::vector<uint32_t> picture = Picture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const int32_t pitch = static_cast<int32_t>(sysFormatRowPitch(c.format, 8));
    std::vector<uint8_t> middle(static_cast<size_t>(pitch) * sysFormatRowCount(c.format, 4));
    ASSERT_TRUE(qzConvertPixels(reinterpret_cast<const uint8_t*>(picture.data()), 32, sysFmtA8R8G8B8, 8, 4,
                                middle.data(), pitch, c.format, 8, 4));
    std::vector<uint32_t> back(32);
    ASSERT_TRUE(qzConvertPixels(middle.data(), pitch, c.format, 8, 4, reinterpret_cast<uint8_t*>(back.data()), 32,
                                sysFmtA8R8G8B8, 8, 4));
    for (size_t i = 0; i < 32; ++i) {
      if (c.alpha == -2 && Channel(picture[i], 3) < 128) {
        EXPECT_EQ(back[i], 0u) << i << ": DXT1 keeps texels below half alpha as transparent black";
        continue;
      }
      for (int k = 0; k < 3; ++k) {
        EXPECT_LE(std::abs(Channel(back[i], k) - Channel(picture[i], k)), c.colour) << i << " channel " << k;
      }
      if (c.alpha < 0) {  // no alpha, or DXT1's opaque half
        EXPECT_EQ(Channel(back[i], 3), 255) << i;
      } else {
        EXPECT_LE(std::abs(Channel(back[i], 3) - Channel(picture[i], 3)), c.alpha) << i;
      }
    }
  }
}

TEST(SurfaceConvert, SingleChannelFormatsTakeWhatDirect3DGivesThem) {
  // Opaque grey 0x80, then transparent white.
  const uint32_t in[2] = {0xFF808080u, 0x00FFFFFFu};
  struct Case {
    uint32_t format;
    std::vector<uint8_t> bytes;
    uint32_t back0, back1;
  };
  const Case cases[] = {
      {sysFmtL8, {0x80, 0xFF}, 0xFF808080u, 0xFFFFFFFFu},
      {sysFmtA8, {0xFF, 0x00}, 0xFF000000u, 0x00000000u},
      // 0x80 / 255 is half-float 0x3804, 1 is 0x3C00.
      {sysFmtR16F, {0x04, 0x38, 0x00, 0x3C}, 0xFF80FFFFu, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::vector<uint8_t> out(c.bytes.size());
    const int32_t pitch = static_cast<int32_t>(c.bytes.size());
    ASSERT_TRUE(qzConvertPixels(reinterpret_cast<const uint8_t*>(in), 8, sysFmtA8R8G8B8, 2, 1, out.data(), pitch,
                                c.format, 2, 1));
    EXPECT_EQ(out, c.bytes);
    uint32_t back[2];
    ASSERT_TRUE(
        qzConvertPixels(out.data(), pitch, c.format, 2, 1, reinterpret_cast<uint8_t*>(back), 8, sysFmtA8R8G8B8, 2, 1));
    EXPECT_EQ(back[0], c.back0);
    EXPECT_EQ(back[1], c.back1);
  }
  uint8_t unused[4];
  EXPECT_FALSE(
      qzConvertPixels(reinterpret_cast<const uint8_t*>(in), 8, sysFmtA8R8G8B8, 1, 1, unused, 4, sysFmtP8, 1, 1));
}

TEST(SurfaceConvert, DxtBlocksFollowTheRulesOfTheirKind) {
  // Colours 0xF800 (red) and 0x001F (blue); indices 0, 1, 2, 3 along each row.
  const uint8_t colours[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
  uint32_t texels[16];
  qzDecodeDXTBlock(sysFmtDXT1, colours, texels);
  // c0 > c1: four opaque colours, thirds between.
  EXPECT_EQ(texels[0], 0xFFFF0000u);
  EXPECT_EQ(texels[1], 0xFF0000FFu);
  EXPECT_EQ(texels[2], 0xFFAA0055u);
  EXPECT_EQ(texels[3], 0xFF5500AAu);
  // c0 <= c1: three colours and transparent black.
  uint8_t swapped[8];
  std::memcpy(swapped, colours, 8);
  std::swap(swapped[0], swapped[2]);
  std::swap(swapped[1], swapped[3]);
  qzDecodeDXTBlock(sysFmtDXT1, swapped, texels);
  EXPECT_EQ(texels[2], 0xFF7F007Fu);
  EXPECT_EQ(texels[3], 0x00000000u);

  // DXT5: alpha 255 and 0 with eight steps; DXT3: four bits a texel.
  uint8_t block[16] = {255, 0, 0x88, 0xC6, 0xFA, 0, 0, 0};
  std::memcpy(block + 8, swapped, 8);
  qzDecodeDXTBlock(sysFmtDXT5, block, texels);
  EXPECT_EQ(texels[0] >> 24, 255u);
  EXPECT_EQ(texels[1] >> 24, 0u);
  EXPECT_EQ(texels[2], 218u << 24 | 0x5500AAu) << "alpha 6/7 between; colours always four entries";
  EXPECT_EQ(texels[3] >> 24, 182u);
  uint8_t dxt3[16] = {0x1F};
  std::memcpy(dxt3 + 8, swapped, 8);
  qzDecodeDXTBlock(sysFmtDXT3, dxt3, texels);
  EXPECT_EQ(texels[0] >> 24, 0xFFu);
  EXPECT_EQ(texels[1] >> 24, 0x11u);
  EXPECT_EQ(texels[2], 0x005500AAu) << "DXT3 colours always take four entries";
}

}  // namespace
