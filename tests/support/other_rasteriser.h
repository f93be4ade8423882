// Compares a test's frames across Mesa's two software rasterisers: the test
// runs again as a child process on the other one (llvmpipe <-> softpipe),
// which writes its frames to a file instead of comparing.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// In the child: writes the frames to the file the parent named and returns
// true (the test then returns). In the parent: false.
inline bool WriteFramesForTheParent(const std::vector<uint32_t>& frames) {
  const char* path = std::getenv("CORVANTIS_FRAME_DUMP");
  if (!path) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(frames.size() * 4));
  EXPECT_TRUE(out.good()) << path;
  return true;
}

// The rasteriser the child runs on, and the one this process runs on.
inline std::string OtherRasteriser() {
  const char* current = std::getenv("GALLIUM_DRIVER");
  return current && std::string(current) == "softpipe" ? "llvmpipe" : "softpipe";
}
inline std::string ThisRasteriser() {
  const char* current = std::getenv("GALLIUM_DRIVER");
  return current ? current : "llvmpipe";
}

// Runs the test named "Suite.Name" again in a child on the other rasteriser
// and returns the frames it wrote through dump; as many texels as expected,
// or a test failure and an empty vector.
inline std::vector<uint32_t> FramesOnTheOtherRasteriser(const std::string& test, const std::string& dump,
                                                        size_t expected) {
  const std::string command = "GALLIUM_DRIVER=" + OtherRasteriser() + " CORVANTIS_FRAME_DUMP='" + dump + "' /proc/" +
                              std::to_string(getpid()) + "/exe --gtest_filter=" + test + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(dump, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size(), expected * 4) << command;
  if (bytes.size() != expected * 4) return {};
  std::vector<uint32_t> frames(expected);
  std::memcpy(frames.data(), bytes.data(), bytes.size());
  return frames;
}
