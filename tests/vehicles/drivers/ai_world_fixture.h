// The computer drivers' world: the projectile tests' session (effects,
// projectiles, the shared view ray) on flat ground with one wall, and the
// sample car "Scooter1" from the built game folder, with what the drivers
// aim at: cars, boxes and a destination without health.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/messages/entity_messages.h"
#include "tests/effects/projectile_fixture.h"
#include "tests/vehicles/car/sample_car.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/ai_driver.h"
#include "vehicles/drivers/player.h"

namespace aitest {

// The wall stands across the -z axis: x -150..150, z -610..-590, 100 high.
const qzVector3 kWallCentre(0.0f, 50.0f, -600.0f);
const qzVector3 kWallHalf(150.0f, 50.0f, 10.0f);

// A place to drive to: it answers where it is with health but no maximum
// health and no geom, as a script's entity detector does.
class Destination : public qzEntity {
  QZ_DECLARE_TYPE(Destination)
  QZ_DECLARE_DISPATCH(Destination, qzEntity)

 public:
  explicit Destination(const qzVector3& at) : position(at) {
    QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id, (qzForward<Destination, &Destination::OnTarget>));
  }
  int32_t OnTarget(void* data) {
    auto& answer = *static_cast<qzTargetMessage*>(data);
    answer.position = position;
    answer.health = 1.0f;
    answer.maxHealth = maxHealth;
    answer.targetWeight = 1.0f;
    return 1;
  }
  qzVector3 position;
  float maxHealth = 0.0f;
};

// Quads of a box, each facing out.
inline void AddBoxTriangles(qzWorldFile& world, const qzVector3& centre, const qzVector3& half) {
  const int32_t base = static_cast<int32_t>(world.vertices.size());
  for (int i = 0; i < 8; ++i)
    world.vertices.push_back({centre.x + ((i & 1) ? half.x : -half.x), centre.y + ((i & 2) ? half.y : -half.y),
                              centre.z + ((i & 4) ? half.z : -half.z)});
  // Corner indices of each face, counter-clockwise seen from outside.
  const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& f : faces) {
    world.triangles.push_back({base + f[0], base + f[1], base + f[2], -1});
    world.triangles.push_back({base + f[0], base + f[2], base + f[3], -1});
  }
}

// Public, so table rows reach the world through the fixture.
class AIWorldTest : public ProjectileTest {
 public:
  using ProjectileTest::Scene;
  using ProjectileTest::Step;
  using ProjectileTest::Steps;

  void SetUp() override {
    ProjectileTest::SetUp();
    LoadSampleCar(type);
  }
  void WriteTestWorld() override {
    qzWorldFile world = GroundWorld(2000.0f);
    AddBoxTriangles(world, kWallCentre, kWallHalf);
    const std::vector<uint8_t> bytes = WriteWorldFile(world);
    Write("Maps/World.QZW", std::string(bytes.begin(), bytes.end()));
    World().worldFile = u"Maps\\World.QZW";
  }

  // A car of the sample type standing at `at` with its nose turned `yaw`
  // radians from -z towards -x, moving along its nose at `speed`.
  qzCar* AddCar(const qzVector3& at, float yaw = 0.0f, float speed = 0.0f) {
    qzCar* car = qzCar::Create(&type, 0);
    EXPECT_NE(car, nullptr);
    if (!car) return nullptr;
    car->Spawn(at, Facing(yaw), qzVector3(), 0);
    Launch(car, at, yaw, speed);
    return car;
  }
  // Placed as the game places it: lifted by its model's height, it drops
  // onto its wheels while the test settles.
  static void Launch(qzCar* car, const qzVector3& at, float yaw, float speed) {
    car->SetPlacement(at, Facing(yaw), qzVector3(0.0f, 0.0f, -speed));
    car->GetVelocity(car->previousVelocity);  // no jolt for the impact test
  }
  // Placed cars drop onto the ground: what drives them waits until they stand.
  void Settle() { Steps(90); }
  static qzQuaternion Facing(float yaw) { return qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), yaw); }

  // A computer driver of a new car, as the creating action makes one.
  qzAIDriver* AddDriver(qzCar* car, std::vector<int32_t> targets, bool weapons = false) {
    auto* driver = new qzAIDriver;
    driver->SetCar(car);
    driver->targets = std::move(targets);
    driver->weaponsAllowed = weapons ? 1 : 0;
    driver->AddToScene(0);
    return driver;
  }
  // A car standing as a target of the weight.
  qzCar* AddTargetCar(const qzVector3& at, float weight = 1.0f) {
    qzCar* car = AddCar(at);
    if (car) car->targetWeight = weight;
    return car;
  }
  Destination* AddDestination(const qzVector3& at) {
    auto* destination = new Destination(at);
    Scene().AddEntity(destination);
    return destination;
  }

  static qzVector3 PositionOf(const qzCar* car) {
    qzVector3 p;
    car->GetPosition(p);
    return p;
  }
  static float SpeedOf(const qzCar* car) {
    qzVector3 v;
    car->GetVelocity(v);
    return v.Length();
  }
  static float Distance(const qzVector3& a, const qzVector3& b) { return (a - b).Length(); }

  qzCarType type;
};

}  // namespace aitest
