// What the car data tests share: a game folder served by the folder source
// with the catalogue emptied around each test, the car formats described with
// python3-construct (tests/vehicles/car_formats.py) to build fixtures and
// parse what the game writes, and the table of a car file's fields with the
// version each appeared in and its default before that.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/files/folder_source.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/support/command_output.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_type.h"

inline void PrintTo(const qzVector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

namespace cartest {

struct FloatField {
  const char* name;
  float qzCarFileValues::*member;
  int32_t since;  // the first version that stores it
  float absent;   // what older versions read
};

struct IntField {
  const char* name;
  int32_t qzCarFileValues::*member;
  int32_t since;
  int32_t absent;
};

// The weight of files older than version 6 is the mass; its row says -1.
inline const std::vector<FloatField>& FloatFields() {
  static const std::vector<FloatField> fields = {
      {"differentialRatio", &qzCarFileValues::differentialRatio, 0, 0},
      {"transmissionEfficiency", &qzCarFileValues::transmissionEfficiency, 0, 0},
      {"torqueScale", &qzCarFileValues::torqueScale, 3, 1.0f},
      {"rollFriction", &qzCarFileValues::rollFriction, 0, 0},
      {"aeroFriction", &qzCarFileValues::aeroFriction, 0, 0},
      {"rotationalFriction", &qzCarFileValues::rotationalFriction, 0, 0},
      {"spare", &qzCarFileValues::spare, 0, 0},
      {"mass", &qzCarFileValues::mass, 0, 0},
      {"brakePower", &qzCarFileValues::brakePower, 1, 1.0f},
      {"suspensionErp", &qzCarFileValues::suspensionErp, 1, 0.0f},
      {"suspensionCfm", &qzCarFileValues::suspensionCfm, 1, 0.0f},
      {"steeringAngle", &qzCarFileValues::steeringAngle, 2, 0.66f},
      {"accel1PitchRpm", &qzCarFileValues::accel1PitchRpm, 4, 6000.0f},
      {"accel2PitchRpm", &qzCarFileValues::accel2PitchRpm, 4, 6000.0f},
      {"accel2MinRpm", &qzCarFileValues::accel2MinRpm, 4, 3000.0f},
      {"accel2MaxRpm", &qzCarFileValues::accel2MaxRpm, 4, 6000.0f},
      {"accel2MinVolume", &qzCarFileValues::accel2MinVolume, 4, 0.0f},
      {"accel2MaxVolume", &qzCarFileValues::accel2MaxVolume, 4, 1.0f},
      {"collisionErp", &qzCarFileValues::collisionErp, 5, 0.0f},
      {"collisionCfm", &qzCarFileValues::collisionCfm, 5, 0.001f},
      {"time0To100", &qzCarFileValues::time0To100, 5, 3.2f},
      {"time0To160", &qzCarFileValues::time0To160, 5, 7.8f},
      {"topSpeed", &qzCarFileValues::topSpeed, 5, 322.0f},
      {"weight", &qzCarFileValues::weight, 6, -1.0f},
  };
  return fields;
}

inline const std::vector<IntField>& IntFields() {
  static const std::vector<IntField> fields = {
      {"nameKey", &qzCarFileValues::nameKey, 0, 0},
      {"forwardGears", &qzCarFileValues::forwardGears, 0, 0},
      {"trafficMultiplier", &qzCarFileValues::trafficMultiplier, 0, 0},
      {"parkedMultiplier", &qzCarFileValues::parkedMultiplier, 0, 0},
      {"carClass", &qzCarFileValues::carClass, 5, 1},
  };
  return fields;
}

// Every field a different value, so a field read in the wrong place shows.
inline qzCarFileValues SampleValues() {
  qzCarFileValues v;
  float next = 10.5f;
  for (const FloatField& f : FloatFields()) {
    v.*f.member = next;
    next += 1.25f;
  }
  int32_t key = 100;
  for (const IntField& f : IntFields()) v.*f.member = key++;
  v.forwardGears = 3;
  v.gearRatios = {-2.5f, 0.25f, 3.5f, 2.25f, 1.75f};
  v.torqueCurve = {100.5f, 120.25f, 130.75f, 90.5f};
  return v;
}

inline std::string FloatText(float f) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
  return buffer;
}

inline std::string ListText(const std::vector<float>& list) {
  std::string text;
  for (float f : list) text += FloatText(f) + ",";
  return text;
}

// The name=value arguments of car_formats.py for a file of the version.
inline std::vector<std::string> ConstructFields(const qzCarFileValues& v, int32_t version) {
  std::vector<std::string> out = {"version=" + std::to_string(version), "gearRatios=" + ListText(v.gearRatios),
                                  "torqueCurve=" + ListText(v.torqueCurve)};
  for (const FloatField& f : FloatFields())
    if (version >= f.since) out.push_back(std::string(f.name) + "=" + FloatText(v.*f.member));
  for (const IntField& f : IntFields())
    if (version >= f.since) out.push_back(std::string(f.name) + "=" + std::to_string(v.*f.member));
  return out;
}

// What a file of the version holding `written` reads as.
inline qzCarFileValues ExpectedRead(const qzCarFileValues& written, int32_t version) {
  qzCarFileValues v = written;
  for (const FloatField& f : FloatFields())
    if (version < f.since) v.*f.member = f.absent;
  for (const IntField& f : IntFields())
    if (version < f.since) v.*f.member = f.absent;
  if (version < 6) v.weight = v.mass;
  return v;
}

inline void ExpectSameValues(const qzCarFileValues& actual, const qzCarFileValues& expected, const std::string& what) {
  for (const FloatField& f : FloatFields()) EXPECT_EQ(actual.*f.member, expected.*f.member) << what << " " << f.name;
  for (const IntField& f : IntFields()) EXPECT_EQ(actual.*f.member, expected.*f.member) << what << " " << f.name;
  EXPECT_EQ(actual.gearRatios, expected.gearRatios) << what;
  EXPECT_EQ(actual.torqueCurve, expected.torqueCurve) << what;
}

// Runs a command; its standard output, and a test failure when it fails.
inline std::string Command(const std::string& command) { return CommandOutput(command); }

inline std::string FormatsScript() {
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/vehicles/car_formats.py";
}

// Builds a file of the kind (qzc, cam, input, data, init, weapon).
inline void ConstructBuild(const std::string& kind, const std::string& path, const std::vector<std::string>& fields) {
  std::string command = "/usr/bin/python3 '" + FormatsScript() + "' build " + kind + " '" + path + "'";
  for (const std::string& f : fields) command += " '" + f + "'";
  Command(command);
}

// The fields of a file as the description reads them.
inline std::map<std::string, std::string> ConstructParse(const std::string& kind, const std::string& path) {
  const std::string out = Command("/usr/bin/python3 '" + FormatsScript() + "' parse " + kind + " '" + path + "'");
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}

inline std::vector<float> Floats(const std::string& text) {
  std::vector<float> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(static_cast<float>(std::strtod(text.substr(start, end - start).c_str(), nullptr)));
    start = end + 1;
  }
  return out;
}

inline float Float(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

// A game folder served by the folder source; the catalogue is empty before
// and after.
class CarFolderTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    qzFileSystem::AddSource(new qzFolderSource);
    ClearCarCatalogue();
  }
  void TearDown() override {
    ClearCarCatalogue();
    GameFolderTest::TearDown();
  }
  void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    Write(path, std::string(bytes.begin(), bytes.end()));
  }
};

}  // namespace cartest
