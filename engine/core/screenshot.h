// Screenshots: the numbered file names and the Truevision TGA image the
// engine's screenshot key writes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"

// "Shot0001.TGA" for 1 ... "Shot1000.TGA" from 1000 on.
qzWideString ScreenshotName(int number);

// The first ScreenshotName that names no existing file; 0 numbers when every
// name up to the limit is taken.
qzWideString NextScreenshotName();

// An uncompressed 32-bit TGA: the 18-byte header, then the rows from the
// bottom up, each pixel as a little-endian 0xAARRGGBB value. pixels holds
// width x height values, top row first. False when the file cannot be made.
bool WriteScreenshot(const qzWideString& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height);
