// The weapon tests' world made of the sample city as the build put it into
// the game folder, with the sample car Scooter1 (whose chassis carries every
// weapon's mount tapes): the first car stands on the west street facing
// north, with a driver whose aim the tests write.
#pragma once

#include <cmath>
#include <filesystem>

#include "tests/vehicles/weapons/weapon_fixture.h"

// The city's roads lie at this height.
constexpr float kCityRoadY = -25.0f;

class CityWeaponTest : public WeaponTest {
 protected:
  void WriteTestWorld() override {
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    namespace fs = std::filesystem;
    fs::create_directories("Maps");
    fs::copy_file(fs::path(game) / "Maps" / "World.QZW", "Maps/World.QZW", fs::copy_options::overwrite_existing);
    fs::copy(fs::path(game) / "Vehicles", "Vehicles",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    World().worldFile = u"Maps\\World.QZW";
  }
  void MakeType() override {
    type = std::make_unique<qzCarType>();
    type->Load(u"Scooter1.QZC", false);
    ASSERT_TRUE(type->IsUsable());
    ASSERT_EQ(type->rockets.size(), 4u);
    ASSERT_FALSE(type->flamers.empty());
  }
  qzVector3 Start() const override { return qzVector3(0.0f, kCityRoadY, 100.0f); }

  // A car standing on the road at (x, z), facing -z.
  qzCar* CarAt(float x, float z, bool withDriver) { return MakeCar(qzVector3(x, kCityRoadY, z), withDriver); }
  static qzVector3 Where(const qzCar& c) {
    qzVector3 at;
    c.GetPosition(at);
    return at;
  }
  // The middle of a car's chassis box, which lies above its body's origin.
  static qzVector3 Middle(const qzCar& c) {
    qzQuaternion o;
    c.GetOrientation(o);
    qzMatrix r;
    o.ToMatrix(r);
    return Where(c) + c.Type()->boxCentre.TransformNormal(r);
  }
  // The driver aims from 10 above its car straight at the target's chassis.
  void AimAt(const qzCar& target) {
    driver->aim.origin = Where(*car) + qzVector3(0.0f, 10.0f, 0.0f);
    qzVector3 d = Middle(target) - driver->aim.origin;
    d.Normalize();
    driver->aim.direction = d;
    driver->aim.target = target.GetId();
    driver->aimTargetCopy = 0;
  }
  // One step whose collide is watched: what the car lost there is a
  // projectile's direct hit alone, before its blast pushes anything.
  float StepNotingHit(const qzCar& c) {
    const float health = c.health;
    World().Physics().Collide();
    const float lost = health - c.health;
    World().Physics().Step(kStep);
    qzUpdate update{kStep};
    session->UpdateGroup().Send(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    Scene().DeletePending();
    return lost;
  }
  // Too tough to be wrecked, so that every hit shows in its health.
  static void Armour(qzCar& c) {
    c.maxHealth = 1e6f;
    c.health = 1e6f;
  }
};
