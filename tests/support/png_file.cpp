/*
 * Turns packed pixels into a PNG: each row becomes a filter byte plus four bytes per pixel, zlib
 * packs all rows into one stream, and Chunk frames header, data and end mark in that order. The
 * file is opened only after packing succeeds, so a failed pack leaves an existing one untouched.
 */
#include "tests/support/png_file.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>

namespace {

void Big32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void Chunk(std::ofstream& file, const char* type, const std::string& data) {
  std::string chunk;
  Big32(chunk, static_cast<uint32_t>(data.size()));
  chunk += type;
  chunk += data;
  // The CRC covers type and data but not the length, hence the 4 bytes skipped.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
  Big32(chunk, static_cast<uint32_t>(crc));
  file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

}  // namespace

bool WritePngFile(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
  // Surplus pixels are accepted and ignored; too few are refused before any is read.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) return false;
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (1 + 4 * width));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      raw += static_cast<char>((p >> 16) & 0xFF);
      raw += static_cast<char>((p >> 8) & 0xFF);
      raw += static_cast<char>(p & 0xFF);
      raw += static_cast<char>(0xFF);  // shown opaque, as on screen
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
               static_cast<uLong>(raw.size())) != Z_OK) {
    return false;
  }
  // compress has replaced the worst-case bound in packedSize with the length actually used.
  packed.resize(packedSize);
  std::ofstream file(path, std::ios::binary);
  if (!file) return false;
  file.write("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Big32(header, static_cast<uint32_t>(width));
  Big32(header, static_cast<uint32_t>(height));
  // The explicit 5 keeps the zero bytes, which would otherwise end the string.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", packed);
  Chunk(file, "IEND", std::string());
  return static_cast<bool>(file);
}

// The first call fixes the folder, so later changes of the current folder don't move it.
std::string TestPictureFolder() {
  static const std::string folder = [] {
    std::filesystem::path path = std::filesystem::current_path() / "test-pictures";
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return path.string();
  }();
  return folder;
}
