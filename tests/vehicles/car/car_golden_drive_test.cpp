// The scripted drive of the test car against its golden record, on the
// written flat world a game session loads: from rest, 150 fixed steps of
// full throttle, 75 of a half-throttle handbrake turn and 150 of full brake,
// the gear chosen as a driver chooses it before every step. After each phase
// the state is printed as hex floats; the record in tests/ must agree, and
// two processes (tests/vehicles/car/two_drives.sh) must print the same
// bytes. CORVANTIS_DRIVE_OUT names a file for the lines; a new record is
// those lines below the record's comment lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/vehicles/car/car_world.h"

using namespace cartest;

namespace {

struct DriveState {
  float values[11] = {};  // position, rotation (x, y, z, w), velocity, rpm
  int gear = 0;
};

std::string Line(const DriveState& s) {
  char line[512];
  std::snprintf(line, sizeof line, "%a %a %a %a %a %a %a %a %a %a %a %d", s.values[0], s.values[1], s.values[2],
                s.values[3], s.values[4], s.values[5], s.values[6], s.values[7], s.values[8], s.values[9], s.values[10],
                s.gear);
  return line;
}

bool Parse(const std::string& line, DriveState& out) {
  std::istringstream in(line);
  for (float& v : out.values) {
    std::string word;
    if (!(in >> word)) return false;
    v = std::strtof(word.c_str(), nullptr);
  }
  return static_cast<bool>(in >> out.gear);
}

float HeadingOf(const qzCar& car) {
  const qzMatrix m = car.Body()->GetTransform();
  return std::atan2(m.m[2][0], m.m[2][2]);
}

using CarGoldenDrive = CarWorldTest;

TEST_F(CarGoldenDrive, TheScriptedDriveMatchesItsGoldenRecord) {
  const std::unique_ptr<qzCarType> type = MakeTestCarType();
  NotingCar* car = AddCar(type.get());

  const struct {
    int steps;
    float throttle, brake, steering, handbrake;
  } script[] = {{150, 1, 0, 0, 0}, {75, 0.5f, 0, 0.5f, 1}, {150, 0, 1, 0, 0}};
  std::vector<DriveState> states;
  std::vector<float> speeds, headings;
  for (const auto& phase : script) {
    for (int i = 0; i < phase.steps; ++i) {
      qzCarInput input;
      input.throttle = phase.throttle;
      input.brake = phase.brake;
      input.steering = phase.steering;
      input.handbrake = phase.handbrake;
      input.gear = car->ChooseGear(0.45f);
      const qzCarInputBytes bytes = EncodeCarInput(input);
      car->HandleMessage(qzCarInputMessage.id, const_cast<uint8_t*>(bytes.data()), kCarInputSize, 0);
      Step();
    }
    qzVector3 p, v;
    qzQuaternion q;
    car->GetPosition(p);
    car->GetOrientation(q);
    car->GetVelocity(v);
    DriveState s;
    const float values[11] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, car->engineRpm};
    std::copy(values, values + 11, s.values);
    s.gear = car->gear;
    states.push_back(s);
    speeds.push_back(v.Length());
    headings.push_back(HeadingOf(*car));
  }
  EXPECT_GT(speeds[0], 100.0f) << "two seconds of full throttle";
  const float turned = std::fabs(headings[1] - headings[0]) * 180.0f / 3.14159265f;
  EXPECT_GE(std::min(turned, 360.0f - turned), 20.0f) << "the handbrake turn";
  EXPECT_LT(speeds[2], 5.0f) << "two seconds of full brake";

  std::string printed;
  for (const DriveState& s : states) printed += Line(s) + "\n";
  std::printf("%s", printed.c_str());
  if (const char* out = std::getenv("CORVANTIS_DRIVE_OUT")) std::ofstream(out) << printed;

  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  std::ifstream golden(std::string(source ? source : ".") + "/tests/vehicles/car/drive.golden");
  ASSERT_TRUE(golden.good()) << "no golden record; this run printed:\n" << printed;
  // Position and velocity within 1e-3 units, rotation 1e-4 a component,
  // engine speed 0.1 rpm, the gear exactly.
  const float tolerance[11] = {1e-3f, 1e-3f, 1e-3f, 1e-4f, 1e-4f, 1e-4f, 1e-4f, 1e-3f, 1e-3f, 1e-3f, 0.1f};
  std::string line;
  size_t phase = 0;
  while (std::getline(golden, line)) {
    if (line.empty() || line[0] == '#') continue;
    ASSERT_LT(phase, states.size()) << "the record has more phases";
    DriveState want;
    ASSERT_TRUE(Parse(line, want)) << line;
    for (int k = 0; k < 11; ++k)
      EXPECT_NEAR(states[phase].values[k], want.values[k], tolerance[k]) << "phase " << phase << ", value " << k;
    EXPECT_EQ(states[phase].gear, want.gear) << "phase " << phase;
    ++phase;
  }
  EXPECT_EQ(phase, states.size()) << "every phase is in the record";
}

}  // namespace
