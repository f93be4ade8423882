// The sample city's text sources, read and checked as the build reads them,
// and the built game folder, for the tests that look at what the build made
// of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/city/city_source.h"

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same file's bytes, as the readers under test take them.
inline std::vector<uint8_t> Bytes(const std::string& path) {
  const std::string text = ReadWholeFile(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// In the build's order; a fatal failure when one is refused.
inline void ReadSampleCity(qzCitySource& source) {
  const char* root = std::getenv("CORVANTIS_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  std::string error;
  for (const char* name : {"streets.txt", "buildings.txt", "furniture.txt", "markers.txt", "evening.txt"}) {
    const std::string path = std::string(root) + "/content/city/" + name;
    ASSERT_TRUE(ReadCitySource(name, ReadWholeFile(path), source, error)) << error;
  }
  ASSERT_TRUE(CheckCitySource(source, error)) << error;
}

// The game folder the build filled, and the sources it was filled from.
class SampleCityBuiltTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(folder, nullptr);
    game = folder;
    ASSERT_NO_FATAL_FAILURE(ReadSampleCity(source));
  }

  std::string game;
  qzCitySource source;
};
