// The mini-map's picture of the city from the map generator's top view. The
// generator's picture has the world's z across and its x down; the mini-map
// places a point by its x across and its z upwards (the texture's top row is
// the world box's largest z), so the picture is turned a quarter and shrunk
// to the texture the game loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct qzCityPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> texels;  // rows from the top, 0xAARRGGBB
};

// A top-down picture from an uncompressed 32-bit TGA as the engine writes its
// shots and generated pictures (rows stored from the bottom); false with the
// reason for anything else.
bool ReadGeneratedPicture(const std::vector<uint8_t>& file, qzCityPicture& out, std::string& error);

// The generator's top view turned into the mini-map's axes: texel (column c,
// row r) of the result is texel (column width - 1 - r, row c) of the view.
qzCityPicture TurnToMinimap(const qzCityPicture& view);

// Every block of factor x factor texels averaged into one, each channel
// rounded; a side that does not divide drops its last texels.
qzCityPicture Shrink(const qzCityPicture& picture, int32_t factor);
