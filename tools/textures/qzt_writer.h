// Writing ".QZT" texture files, and reading the DDS files image tools make
// (DXT1/3/5 blocks or 24- and 32-bit texels, with mip levels) into them.
// Used by make_qzt, the tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct qztLevel {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;  // tightly packed texels, or rows of 4 x 4 blocks
};

struct qztImage {
  int32_t kind = 2;
  int32_t frames = 1;
  float lodBias = 0.0f;
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  uint8_t formatCode = 0;  // 0 A8R8G8B8, 5 R8G8B8, 8 DXT1, 9 DXT3, 10 DXT5
  std::vector<qztLevel> levels;
};

std::vector<uint8_t> WriteQZT(const qztImage& image);

// False, with the reason, for a DDS file this reader does not take.
bool ReadDDS(const std::vector<uint8_t>& file, qztImage* out, std::string* error);

// An uncompressed image of width x height texels 0xAARRGGBB, with every mip
// level down to 1 x 1 (box-filtered), as A8R8G8B8 (code 0) or R8G8B8 (5).
qztImage MakeQZTImage(const std::vector<uint32_t>& texels, int32_t width, int32_t height, uint8_t formatCode,
                      bool mips);
