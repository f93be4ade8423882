/*
 * Fills a qztImage from a DDS file or from plain texels, and turns one into the bytes of a texture
 * file, all integers little-endian. Both ways of filling store the levels largest first and set
 * the format code that says how their bytes are laid out. WriteQZT then writes sizes, code and
 * levels as they stand, without checking that they agree.
 */
#include "tools/textures/qzt_writer.h"

#include <cstring>

namespace {

void PutInt(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Does no bounds check: the caller must know that at + 3 lies inside the buffer.
uint32_t GetInt(const std::vector<uint8_t>& in, size_t at) {
  return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8 |
         static_cast<uint32_t>(in[at + 2]) << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}

// The first character goes in the lowest byte, so the result equals GetInt over the same four
// bytes in a file.
uint32_t FourCC(const char* s) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

}  // namespace

std::vector<uint8_t> WriteQZT(const qztImage& image) {
  std::vector<uint8_t> out = {'Q', 'Z', '2'};
  PutInt(out, static_cast<uint32_t>(image.kind));
  PutInt(out, static_cast<uint32_t>(image.frames));
  uint32_t bias;
  // The float's bits are stored, not its value converted: 0.5 goes out as 0x3F000000, where a cast
  // would give 0.
  std::memcpy(&bias, &image.lodBias, 4);
  PutInt(out, bias);
  PutInt(out, 0);
  PutInt(out, static_cast<uint32_t>(image.imageWidth));
  PutInt(out, static_cast<uint32_t>(image.imageHeight));
  PutInt(out, 0);
  out.push_back(image.formatCode);
  PutInt(out, static_cast<uint32_t>(image.levels.size()));
  for (const qztLevel& level : image.levels) {
    PutInt(out, static_cast<uint32_t>(level.width));
    PutInt(out, static_cast<uint32_t>(level.height));
    PutInt(out, static_cast<uint32_t>(level.bytes.size()));
    out.insert(out.end(), level.bytes.begin(), level.bytes.end());
  }
  return out;
}

// On failure out may be partly filled. The kind, frames and lodBias are left as the caller had
// them.
bool ReadDDS(const std::vector<uint8_t>& file, qztImage* out, std::string* error) {
  // The 4 magic bytes and the 124-byte header make 128; testing the size first keeps every fixed
  // offset read below inside the file.
  if (file.size() < 128 || std::memcmp(file.data(), "DDS ", 4) != 0 || GetInt(file, 4) != 124) {
    *error = "not a DDS file";
    return false;
  }
  const uint32_t height = GetInt(file, 12);
  const uint32_t width = GetInt(file, 16);
  // The mip count is read only when the header's flag says it is there; a count of 0 is taken as 1
  // in the loop.
  const uint32_t mips = (GetInt(file, 8) & 0x20000) ? GetInt(file, 28) : 1;
  const uint32_t pixelFlags = GetInt(file, 80);
  const uint32_t fourCC = GetInt(file, 84);
  const uint32_t bits = GetInt(file, 88);
  if (width == 0 || height == 0 || width > 16384 || height > 16384) {
    *error = "bad size";
    return false;
  }
  int blockBytes = 0, texelBytes = 0;
  if (pixelFlags & 0x4) {
    if (fourCC == FourCC("DXT1")) {
      out->formatCode = 8;
      blockBytes = 8;
    } else if (fourCC == FourCC("DXT3")) {
      out->formatCode = 9;
      blockBytes = 16;
    } else if (fourCC == FourCC("DXT5")) {
      out->formatCode = 10;
      blockBytes = 16;
    } else {
      *error = "compression other than DXT1, DXT3 or DXT5";
      return false;
    }
  } else if (bits == 32 && GetInt(file, 92) == 0xFF0000 && GetInt(file, 96) == 0xFF00 && GetInt(file, 100) == 0xFF) {
    // These masks put blue in the lowest byte, the order the levels are stored in, so texels are
    // copied without swapping.
    out->formatCode = 0;
    texelBytes = 4;
  } else if (bits == 24 && GetInt(file, 92) == 0xFF0000 && GetInt(file, 96) == 0xFF00 && GetInt(file, 100) == 0xFF) {
    out->formatCode = 5;
    texelBytes = 3;
  } else {
    *error = "texel layout other than 8-bit RGB or ARGB";
    return false;
  }
  // Texels with no alpha mask are opaque.
  const bool opaque = texelBytes == 4 && !((pixelFlags & 0x1) && GetInt(file, 104) == 0xFF000000u);
  out->imageWidth = static_cast<int32_t>(width);
  out->imageHeight = static_cast<int32_t>(height);
  out->levels.clear();
  size_t at = 128;
  for (uint32_t level = 0; level < (mips == 0 ? 1 : mips); ++level) {
    const uint32_t w = width >> level ? width >> level : 1;
    const uint32_t h = height >> level ? height >> level : 1;
    // Blocks are rounded up, so a 10 x 6 DXT1 level takes 3 x 2 blocks, 48 bytes, and a 1 x 1
    // level still a whole block.
    const size_t bytes = blockBytes ? static_cast<size_t>((w + 3) / 4) * ((h + 3) / 4) * blockBytes
                                    : static_cast<size_t>(w) * h * texelBytes;
    // Compared with what is left, since at never passes the file's end and the subtraction cannot
    // wrap.
    if (bytes > file.size() - at) {
      *error = "cut short";
      return false;
    }
    qztLevel out_level{
        static_cast<int32_t>(w), static_cast<int32_t>(h),
        std::vector<uint8_t>(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + bytes))};
    if (opaque) {
      for (size_t i = 3; i < out_level.bytes.size(); i += 4) out_level.bytes[i] = 0xFF;
    }
    out->levels.push_back(std::move(out_level));
    at += bytes;
    // Ends the chain even if the header claims more levels, which also keeps the shifts small:
    // 16384 reaches 1 at level 14.
    if (w == 1 && h == 1) break;
  }
  return true;
}

qztImage MakeQZTImage(const std::vector<uint32_t>& texels, int32_t width, int32_t height, uint8_t formatCode,
                      bool mips) {
  qztImage image;
  image.formatCode = formatCode;
  image.imageWidth = width;
  image.imageHeight = height;
  std::vector<uint32_t> level = texels;
  int32_t w = width, h = height;
  for (;;) {
    qztLevel out{w, h, {}};
    for (uint32_t c : level) {
      // Code 5 drops the top byte, alpha: 0xFF112233 becomes 33 22 11.
      const int count = formatCode == 5 ? 3 : 4;
      for (int i = 0; i < count; ++i) out.bytes.push_back(static_cast<uint8_t>(c >> (8 * i)));
    }
    image.levels.push_back(std::move(out));
    if (!mips || (w == 1 && h == 1)) break;
    // An odd side rounds down, so 5 becomes 2 and the fifth column is not sampled.
    const int32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    std::vector<uint32_t> next(static_cast<size_t>(nw) * nh);
    for (int32_t y = 0; y < nh; ++y) {
      for (int32_t x = 0; x < nw; ++x) {
        uint32_t sum[4] = {};
        int n = 0;
        // A side already at 1 gives one sample instead of two, which keeps the index inside the
        // level; n counts the samples taken.
        for (int32_t dy = 0; dy < (h > 1 ? 2 : 1); ++dy) {
          for (int32_t dx = 0; dx < (w > 1 ? 2 : 1); ++dx, ++n) {
            const uint32_t c = level[static_cast<size_t>(y * 2 + dy) * w + (x * 2 + dx)];
            for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
          }
        }
        uint32_t c = 0;
        // Adding n / 2 rounds to nearest: four samples summing to 10 give 12 / 4 = 3.
        for (int k = 0; k < 4; ++k) c |= ((sum[k] + n / 2) / n) << (8 * k);
        next[static_cast<size_t>(y) * nw + x] = c;
      }
    }
    level.swap(next);
    w = nw;
    h = nh;
  }
  return image;
}
