// Writes 0xAARRGGBB pixels (top row first) as a PNG file, so tests can leave
// the pictures they check for a person to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool WritePngFile(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

// The folder tests leave such pictures in: "test-pictures" below the folder
// the test program started in (made when missing).
std::string TestPictureFolder();

// One 8-bit channel of such a pixel: shift 16 for red, 8 for green, 0 for blue.
inline int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
