// The test car in the game session of the effects tests (recording device,
// the session's particle groups, skid marks and trails), on a flat world of
// its own, with lamps and trail mounts.
#pragma once

#include <cstring>
#include <vector>

#include "effects/ground/skid_marks.h"
#include "tests/effects/effects_fixture.h"
#include "tests/vehicles/car/test_car.h"

using namespace cartest;

const qzVector3 kFarAway(600.0f, 0.0f, -400.0f);

class CarInSessionTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    type->trails = {qzVector3(-6.0f, 6.0f, 20.0f), qzVector3(6.0f, 6.0f, 20.0f)};
    type->headlights = {{qzVector3(-6.0f, 6.0f, -20.0f)}, {qzVector3(6.0f, 6.0f, -20.0f)}};
    type->brakeLights = {{qzVector3(-6.0f, 8.0f, 20.0f)}, {qzVector3(6.0f, 8.0f, 20.0f)}};
    type->rearLights = {{qzVector3(0.0f, 8.0f, 20.0f)}};
    car = new NotingCar(type.get(), 0, &flat.Physics());
    flat.scene.AddEntity(car);
  }
  void TearDown() override {
    // The car's effects belong to the session: the car goes first.
    std::vector<int32_t> ids;
    for (const auto& entry : flat.scene.Entities()) ids.push_back(entry.first);
    for (int32_t id : ids) flat.scene.DeleteEntityById(id);
    EffectsTest::TearDown();
  }
  // Moving along its nose at the speed, on the ground, as if it had been
  // going all along (no jolt for the impact test).
  void Launch(const qzVector3& at, float speed) {
    car->SetPlacement(at, qzQuaternion(), qzVector3(0.0f, 0.0f, -speed));
    car->GetVelocity(car->previousVelocity);
  }
  void Drive(int steps, float throttle, float brake, float handbrake) {
    for (int i = 0; i < steps; ++i) {
      car->throttle = throttle;
      car->brake = brake;
      car->handbrake = handbrake;
      car->gear = 1;
      flat.Step();
    }
  }
  static qzVector3 VertexAt(qzSkidMarks& marks, int32_t index) {
    const std::vector<uint8_t> bytes = ReadVertices(marks.Vertices(), index, 1);
    float xyz[3] = {};
    if (bytes.size() >= sizeof xyz) std::memcpy(xyz, bytes.data(), sizeof xyz);
    return qzVector3(xyz[0], xyz[1], xyz[2]);
  }

  std::unique_ptr<qzCarType> type = MakeTestCarType();
  FlatWorld flat;
  NotingCar* car = nullptr;
};
