// The weapon tests' world: the projectile tests' session and ground with one
// real car of our test type standing on it, its player and a driver whose
// aim the tests write, and the weapon kinds' mounts on the car type.
#pragma once

#include <memory>
#include <vector>

#include "effects/projectiles/projectiles.h"
#include "script/item_creators.h"
#include "tests/effects/projectile_fixture.h"
#include "tests/vehicles/car/test_car.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "vehicles/weapons/car_weapon.h"
#include "vehicles/weapons/minigun.h"

class WeaponTest : public ProjectileTest {
 protected:
  void SetUp() override {
    ProjectileTest::SetUp();
    if (HasFatalFailure()) return;
    MakeType();
    if (HasFatalFailure()) return;
    car = MakeCar(Start(), true);
  }
  void TearDown() override {
    session.reset();
    ProjectileTest::TearDown();
  }

  // Our test car type with every weapon's mounts; the first car stands at
  // Start().
  virtual void MakeType() {
    type = cartest::MakeTestCarType();
    type->missilePoint = qzVector3(0.0f, 14.0f, 0.0f);
    type->missileDirection = qzVector3(0.0f, 0.0f, -1.0f);
    type->rockets = {
        {{-6, 12, -4}, {0, 0, -1}}, {{6, 12, -4}, {0, 0, -1}}, {{-6, 14, -4}, {0, 0, -1}}, {{6, 14, -4}, {0, 0, -1}}};
    type->minePoint = qzVector3(0.0f, 6.0f, 24.0f);
    type->minigunStart = qzVector3(0.0f, 10.0f, -10.0f);
    type->minigunEnd = qzVector3(0.0f, 12.0f, -22.0f);
    type->flamers = {{{-5, 8, -22}, {0, 0, -1}}, {{5, 8, -22}, {0, 0, -1}}};
  }
  virtual qzVector3 Start() const { return qzVector3(0.0f, 0.0f, 0.0f); }

  // A car at rest facing -z, with a player and (withDriver) a driver aiming
  // straight ahead from 10 above the car.
  qzCar* MakeCar(const qzVector3& at, bool withDriver) {
    qzCar* made = qzCar::Create(type.get(), 0);
    EXPECT_NE(made, nullptr);
    made->Spawn(at, qzQuaternion(), qzVector3(), 0);
    auto* player = new qzPlayer;
    Scene().AddEntity(player);
    if (withDriver) {
      auto* d = new qzDriver;
      Scene().AddEntity(d);
      player->driverId = d->GetId();
      d->aim.origin = at + qzVector3(0.0f, 10.0f, 0.0f);
      d->aim.direction = qzVector3(0.0f, 0.0f, -1.0f);
      driver = d;
    }
    made->SetPlayer(player);
    return made;
  }

  template <class T>
  std::vector<T*> InScene() {
    std::vector<T*> found;
    for (const auto& entry : Scene().Entities())
      if (auto* t = dynamic_cast<T*>(entry.second)) found.push_back(t);
    return found;
  }

  // The shell sensors a firing minigun makes in that many steps.
  int ShellSensorsMade(const qzCarMiniGun& gun, int steps) {
    int made = 0;
    const qzShellSensor* last = gun.shellSensor;
    for (int i = 0; i < steps; ++i) {
      Step();
      if (gun.shellSensor != last) ++made;
      last = gun.shellSensor;
    }
    return made;
  }

  std::unique_ptr<qzCarType> type;
  qzCar* car = nullptr;
  qzDriver* driver = nullptr;
};
