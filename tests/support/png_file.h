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
