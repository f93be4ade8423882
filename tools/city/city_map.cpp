/*
 * Turns the bytes of a TGA file into the mini-map's picture in three separate steps.
 * ReadGeneratedPicture fills a picture with the top row first, TurnToMinimap returns a copy turned
 * a quarter, and Shrink averages a picture down to a smaller one. The steps share no state, and
 * the last two index by width and height unchecked, so texels must hold width * height entries.
 */
#include "tools/city/city_map.h"

bool ReadGeneratedPicture(const std::vector<uint8_t>& file, qzCityPicture& out, std::string& error) {
  if (file.size() < 18) {
    error = "shorter than a TGA header";
    return false;
  }
  auto u16 = [&](size_t at) { return static_cast<int32_t>(file[at] | file[at + 1] << 8); };
  if (file[1] != 0 || file[2] != 2 || file[16] != 32) {
    error = "not an uncompressed 32-bit true-colour TGA";
    return false;
  }
  const int32_t width = u16(12), height = u16(14);
  const size_t start = 18 + static_cast<size_t>(file[0]);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Needs the header, an ID field of file[0] bytes and four bytes a texel: 2 x 2 without an ID
  // takes 18 + 16 = 34 bytes. Longer files pass, and out stays untouched on refusal.
  if (width < 1 || height < 1 || file.size() < start + 4 * count) {
    error = "its pixels do not fill " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  const bool topFirst = (file[17] & 0x20) != 0;
  out.width = width;
  out.height = height;
  out.texels.assign(count, 0);
  for (int32_t row = 0; row < height; ++row) {
    const size_t stored = static_cast<size_t>(topFirst ? row : height - 1 - row);
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = start + 4 * (stored * static_cast<size_t>(width) + static_cast<size_t>(x));
      out.texels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint32_t>(file[at]) | static_cast<uint32_t>(file[at + 1]) << 8 |
          static_cast<uint32_t>(file[at + 2]) << 16 | static_cast<uint32_t>(file[at + 3]) << 24;
    }
  }
  return true;
}

qzCityPicture TurnToMinimap(const qzCityPicture& view) {
  qzCityPicture out;
  out.width = view.height;
  out.height = view.width;
  out.texels.resize(view.texels.size());
  // In a view 3 wide and 2 high, result texel (0, 0) comes from column 2, row 0: the view's right
  // edge becomes the top row.
  for (int32_t r = 0; r < out.height; ++r)
    for (int32_t c = 0; c < out.width; ++c)
      out.texels[static_cast<size_t>(r) * static_cast<size_t>(out.width) + static_cast<size_t>(c)] =
          view.texels[static_cast<size_t>(c) * static_cast<size_t>(view.width) +
                      static_cast<size_t>(view.width - 1 - r)];
  return out;
}

qzCityPicture Shrink(const qzCityPicture& picture, int32_t factor) {
  qzCityPicture out;
  if (factor < 1) return out;
  out.width = picture.width / factor;
  out.height = picture.height / factor;
  out.texels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  const uint32_t n = static_cast<uint32_t>(factor * factor);
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x) {
      uint32_t sum[4] = {};
      for (int32_t dy = 0; dy < factor; ++dy)
        for (int32_t dx = 0; dx < factor; ++dx) {
          const uint32_t t = picture.texels[static_cast<size_t>(y * factor + dy) * static_cast<size_t>(picture.width) +
                                            static_cast<size_t>(x * factor + dx)];
          for (int k = 0; k < 4; ++k) sum[k] += (t >> (8 * k)) & 0xFFu;
        }
      uint32_t texel = 0;
      // Adding n / 2 rounds to nearest: for factor 2 a sum of 10 gives 12 / 4 = 3. The average
      // cannot exceed 255, so no channel spills into the next.
      for (int k = 0; k < 4; ++k) texel |= ((sum[k] + n / 2) / n) << (8 * k);
      out.texels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] = texel;
    }
  return out;
}
