// Writers of the car definition (".QZC") and camera mode (".CAM") files, for
// the sample car, the tests and the fuzz seeds: a car file of any version
// from 0 to 6, holding the fields that version has, and a camera file.
#pragma once

#include <cstdint>
#include <vector>

#include "vehicles/car/car_type.h"

// The car file's bytes at the given version; values a version lacks are left
// out. Counts are those of the lists.
std::vector<uint8_t> WriteCarDefinition(const qzCarFileValues& values, int32_t version);

// The stored fields of a camera mode.
struct qzCamFileFields {
  int32_t version = 2;
  qzVector3 offset;
  qzQuaternion rotation;
  qzVector3 lookAt;
  float fov = 0.0f;  // radians
  uint8_t showTarget = 1;
  uint8_t rigid = 0;
};
std::vector<uint8_t> WriteCamFile(const qzCamFileFields& fields);

// The byte offsets of a car file's counts and version, for tests that make
// lying files.
constexpr int32_t kCarFileVersionAt = 11;
constexpr int32_t kCarFileForwardGearsAt = 19;
constexpr int32_t kCarFileGearCountAt = 23;
