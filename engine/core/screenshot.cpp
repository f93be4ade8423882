/*
 * Finds a free numbered name by probing the disk from 1 upwards, and writes a block of 32-bit
 * pixels as a TGA image. Naming and writing share no state: a name reaches the writer only through
 * the path a caller passes. Pixels are split into bytes by shifting, so the file comes out the
 * same whatever the processor's byte order.
 */
#include "engine/core/screenshot.h"

#include "engine/core/format.h"
#include "engine/files/write_stream.h"
#include "sys/files.h"

qzWideString ScreenshotName(int number) {
  // Pads to four digits: 7 takes "000" and 123 takes "0".
  const char16_t* prefix = number <= 9 ? u"000" : number < 100 ? u"00" : number < 1000 ? u"0" : u"";
  qzWideString name;
  qzFormat(name, "Shot%s%d.TGA", prefix, number);
  return name;
}

qzWideString NextScreenshotName() {
  // A bound keeps a folder full of shots from turning into an endless search.
  for (int i = 1; i < 1000000; ++i) {
    qzWideString name = ScreenshotName(i);
    if (!sysIsFile(qzWideToUtf8(name))) return name;
  }
  return qzWideString();
}

bool WriteScreenshot(const qzWideString& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
  // Both sizes must fit the header's 16-bit fields, and the exact pixel count keeps the row
  // pointers below in bounds.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    return false;
  qzFileWriteStream out(path);
  if (!out.IsOpen()) return false;
  // Sizes go low byte first: a width of 800 is stored as 32, 3.
  const uint8_t header[18] = {0,
                              0,
                              2,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              static_cast<uint8_t>(width),
                              static_cast<uint8_t>(width >> 8),
                              static_cast<uint8_t>(height),
                              static_cast<uint8_t>(height >> 8),
                              32,
                              0};
  out.Write(header, sizeof(header));
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  // The header's last byte, 0, puts the origin at the bottom left, so the last source row goes out
  // first.
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint32_t* source = &pixels[static_cast<size_t>(y) * static_cast<size_t>(width)];
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = source[x];
      uint8_t* b = &row[static_cast<size_t>(x) * 4];
      b[0] = static_cast<uint8_t>(p);
      b[1] = static_cast<uint8_t>(p >> 8);
      b[2] = static_cast<uint8_t>(p >> 16);
      b[3] = static_cast<uint8_t>(p >> 24);
    }
    out.Write(row.data(), static_cast<int>(row.size()));
  }
  out.Flush();
  return true;
}
