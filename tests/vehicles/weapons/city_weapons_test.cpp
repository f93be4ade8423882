// The weapons in the sample city, between real cars: rockets leave the
// tubes in turn and hit the car ahead, a computer driver's rocket homes on
// the car it chases, a wreck's launcher fires its last gasp at it, mines
// burst on their fuse on the road, the minigun's rates hold while it hits a
// car, and the flame burns a car in front only while it is fully up, never
// its own.
#include <algorithm>
#include <memory>

#include "effects/projectiles/bullet.h"
#include "effects/projectiles/grenade.h"
#include "effects/projectiles/missile.h"
#include "effects/shells/shell.h"
#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "render/models/mesh_file.h"
#include "tests/vehicles/weapons/city_weapon_fixture.h"
#include "vehicles/drivers/ai_driver.h"
#include "vehicles/weapons/flamer.h"
#include "vehicles/weapons/launchers.h"
#include "vehicles/weapons/minigun.h"

namespace {

template <class T>
bool Within(const std::vector<T*>& list, const T* one) {
  return std::find(list.begin(), list.end(), one) != list.end();
}

// The sample car's tape "Rocket_<n>" as its chassis file holds it.
qzTape RocketTape(int n) {
  qzMeshFile file;
  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(u"Vehicles\\Scooter1\\Chassis1.QZM"));
  EXPECT_TRUE(ReadMeshFile(*stream, qzMeshReadMode::Static, file));
  qzWideString name;
  qzFormat(name, "Rocket_%d", n);
  for (const qzTape& tape : file.tapes)
    if (tape.name == name) return tape;
  ADD_FAILURE() << "no tape Rocket_" << n;
  return qzTape();
}

// The blast a projectile set off on a car, owned by the shooter.
const qzExplosion* BlastOn(const qzCar& victim, const qzCar& shooter) {
  for (const qzExplosion* blast : qzExplosion::Live())
    if (blast->attached == victim.GetId() && blast->owner == shooter.GetId()) return blast;
  return nullptr;
}

}  // namespace

using CityWeaponsTest = CityWeaponTest;

TEST_F(CityWeaponsTest, ThrownMinesBurstOnTheRoadOneToOneAndAQuarterSecondsLater) {
  auto* mines = static_cast<qzCarMine*>(GiveMineItem(car, 0));
  Steps(30);
  for (int throwN = 0; throwN < 4; ++throwN) {
    const std::vector<qzMine*> before = InScene<qzMine>();
    mines->Trigger(true, true, false, false);
    Step();
    mines->Trigger(false, false, true, false);
    qzMine* mine = nullptr;
    for (qzMine* one : InScene<qzMine>())
      if (!Within(before, one)) mine = one;
    ASSERT_NE(mine, nullptr) << "throw " << throwN;
    const float fuse = mine->fuse;
    int steps = 0;
    while (!mine->exploded && steps < 200) {
      Step();
      ++steps;
    }
    ASSERT_TRUE(mine->exploded) << "throw " << throwN;
    const float after = static_cast<float>(steps) * kStep;
    EXPECT_GE(after, 1.0f - 1e-4f) << "throw " << throwN;
    EXPECT_LE(after, 1.25f + kStep) << "throw " << throwN;
    EXPECT_NEAR(after, fuse, kStep + 1e-4f) << "on its fuse, throw " << throwN;
    EXPECT_GT(mine->sphere.GetPosition().z, Where(*car).z + 20.0f) << "behind the car";
    Steps(10);
  }
  EXPECT_EQ(mines->minesLeft, 5);
}

TEST_F(CityWeaponsTest, ASpunUpMinigunKeepsItsRatesWhileItHitsTheCarAhead) {
  qzCar* target = CarAt(0.0f, -60.0f, false);
  Armour(*target);
  Steps(30);
  AimAt(*target);
  auto* gun = static_cast<qzCarMiniGun*>(GiveMiniGunItem(car, 0));
  gun->Trigger(true, true, false, false);
  Steps(75);
  ASSERT_GT(gun->spin, 0.999f);
  const int32_t left = gun->bulletsLeft;
  const float health = target->health, own = car->health;
  const int sensorsMade = ShellSensorsMade(*gun, 75);
  EXPECT_NEAR(left - gun->bulletsLeft, 100, 1);
  EXPECT_NEAR(sensorsMade, 4, 1);
  EXPECT_LT(target->health, health - 50.0f) << "most of a hundred bullets hit";
  EXPECT_EQ(car->health, own) << "its own shells and bullets spare it";
}

TEST_F(CityWeaponsTest, TheFlameBurnsTheCarAheadOnlyAboveNineTenthsAndNeverItsOwn) {
  auto* flamer = static_cast<qzCarFlamer*>(GiveFlamerItem(car, 0));
  Steps(30);
  // Where the sensors stand at full flame, with nothing in front.
  flamer->Trigger(false, true, false, false);
  Steps(40);
  ASSERT_TRUE(flamer->sensors[0]->IsEnabled());
  const qzVector3 flame = flamer->sensors[0]->GetPosition();
  flamer->Trigger(false, false, true, false);
  Steps(40);
  ASSERT_EQ(flamer->intensity, 0.0f);

  // A car whose rear stands in the flame. Most of the flame's box lies
  // inside the own car's chassis; the rear goes midway between the flame's
  // far end and the own car's front, so the two cars do not overlap (the
  // target would be pushed up onto the own car and out of the flame).
  const float reach = flame.z - flamer->sensors[0]->GetHalfExtents().z;
  const float ownFront = Where(*car).z + type->boxCentre.z - type->boxHalfSize.z;
  ASSERT_LT(reach, ownFront) << "the flame reaches beyond the car's front";
  qzCar* target = CarAt(0.0f, (reach + ownFront) / 2.0f - type->boxCentre.z - type->boxHalfSize.z, false);
  // Wrecked, it would burst and knock the own car about.
  Armour(*target);
  Steps(30);
  const float ownHealth = car->health;
  float before = target->health;
  flamer->Trigger(false, true, false, false);
  bool burnt = false;
  for (int i = 0; i < 90; ++i) {
    const float intensity = flamer->intensity;
    Step();
    if (intensity <= 0.9f && flamer->intensity <= 0.9f) {
      EXPECT_EQ(target->health, before) << "burnt at intensity " << flamer->intensity;
    }
    burnt |= target->health < before;
    before = target->health;
  }
  EXPECT_TRUE(burnt);
  EXPECT_EQ(flamer->intensity, 1.0f);
  EXPECT_EQ(car->health, ownHealth) << "flaming at full intensity, it keeps its own health";
}

// A player's rockets fly along its aim line (its driver names no target),
// here from 10 above the car at the middle of a car 160 ahead. Each blast
// throws the car it hits off the road, so every rocket gets a fresh target
// once the last blast is over.
TEST_F(CityWeaponsTest, EightRocketsLeaveTheTubesInTurnAndEachHitsTheCarAhead) {
  auto* launcher = static_cast<qzCarRocket*>(GiveRocketItem(car, 0));
  ASSERT_EQ(launcher->tubes.size(), 4u) << "one tube per ROCKET tape, each once";
  ASSERT_EQ(launcher->rocketsLeft, 8);
  Steps(30);
  for (int shot = 0; shot < 8; ++shot) {
    SCOPED_TRACE(shot);
    qzCar* target = CarAt(0.0f, -60.0f, false);
    Armour(*target);
    Steps(30);
    AimAt(*target);
    driver->aim.target = 0;
    const std::vector<qzRocket*> before = InScene<qzRocket>();
    const qzVector3 at = Where(*car);
    qzQuaternion o;
    car->GetOrientation(o);
    qzMatrix r;
    o.ToMatrix(r);
    launcher->Trigger(false, true, false, false);
    qzRocket* rocket = nullptr;
    for (qzRocket* one : InScene<qzRocket>())
      if (!Within(before, one)) rocket = one;
    ASSERT_NE(rocket, nullptr);
    const qzTape tape = RocketTape(shot % 4 + 1);
    qzVector3 along = tape.second - tape.position;
    along.Normalize();
    EXPECT_LT((rocket->sphere.GetPosition() - (at + tape.position.TransformNormal(r))).Length(), 1e-3f);
    EXPECT_LT((rocket->direction - along.TransformNormal(r)).Length(), 1e-5f);
    EXPECT_EQ(launcher->rocketsLeft, 7 - shot);

    float hit = 0.0f;
    int steps = 0;
    for (; !rocket->exploded && steps < 150; ++steps) hit = StepNotingHit(*target);
    ASSERT_TRUE(rocket->exploded);
    EXPECT_GT(steps, 10) << "it left the tube before it burst";
    EXPECT_NE(BlastOn(*target, *car), nullptr) << "it burst on the target";
    // The direct hit: 50 of kind 1, which cars take whole while on their wheels.
    EXPECT_EQ(hit, 50.0f);
    EXPECT_EQ(car->health, car->maxHealth);
    Scene().DeleteEntity(target);
    Steps(80);
    EXPECT_TRUE(qzExplosion::Live().empty());
  }
  EXPECT_EQ(Played("ROCKET_START.WAV"), 8);
  Step();
  EXPECT_EQ(car->Weapon(), nullptr) << "spent, the launcher is dropped";
}

// A computer driver names its target, so its rockets home on the target's
// body, a quarter second ahead of it and 5 above its origin, and not along
// an aim line. The sample car's origin lies on the floor of its body, so
// that point is in the car: with the origin at its wheels' foot the point
// lay on the road, and every rocket a computer driver fired at a sample car
// dived into the asphalt short of it.
TEST_F(CityWeaponsTest, AComputerDriversRocketHomesOnTheCarItChasesAndHitsIt) {
  qzCar* target = CarAt(0.0f, -150.0f, false);
  Armour(*target);
  target->targetWeight = 1.0f;
  GiveRocketItem(car, 0);
  Steps(30);
  // The target drives off up the street; the computer driver chases it.
  target->gear = 1;
  target->throttle = 0.6f;
  auto* chaser = new qzAIDriver;
  chaser->SetCar(car);
  chaser->targets = {target->GetId()};
  chaser->weaponsAllowed = 1;
  chaser->AddToScene(0);
  qzRocket* rocket = nullptr;
  float hit = 0.0f;
  for (int i = 0; i < 75 * 10 && !(rocket && rocket->exploded); ++i) {
    hit = StepNotingHit(*target);
    for (qzRocket* one : InScene<qzRocket>()) rocket = rocket ? rocket : one;
  }
  ASSERT_NE(rocket, nullptr) << "the driver fired";
  ASSERT_TRUE(rocket->exploded);
  EXPECT_EQ(rocket->target, target->GetId()) << "at its target";
  qzVector3 velocity;
  target->GetVelocity(velocity);
  EXPECT_GT(velocity.Length(), 20.0f) << "which was driving";
  EXPECT_EQ(hit, 50.0f) << "the rocket itself hit it";
  EXPECT_NE(BlastOn(*target, *car), nullptr) << "and burst on it";
  Scene().DeleteEntity(chaser);
}

// A car's health brought to exactly 0 through the game's damage: its
// launcher fires once without a network, and the shot, homing on the car
// ahead its driver names, hits it.
TEST_F(CityWeaponsTest, AWrecksLauncherFiresItsLastGaspOnceAtTheCarAhead) {
  struct Row {
    const char* kind;
    qzCarWeapon* (*give)(qzCar*, int32_t);
    float directHit;
  };
  const Row rows[] = {{"missile", &GiveMissileItem, 10500.0f}, {"rocket", &GiveRocketItem, 50.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    qzCar* shooter = row.give == &GiveMissileItem ? car : MakeCar(Start(), true);
    qzCar* target = CarAt(0.0f, -60.0f, false);
    Armour(*target);
    row.give(shooter, 0);
    Steps(30);
    car = shooter;
    AimAt(*target);
    const std::vector<qzMissile*> missiles = InScene<qzMissile>();
    const std::vector<qzRocket*> rockets = InScene<qzRocket>();

    qzDamageMessage wreck;
    wreck.amount = shooter->health;
    wreck.kind = qzDamageScript;
    wreck.forced = 1;
    shooter->HandleMessage(qzDamageMessageMessage.id, &wreck, static_cast<int32_t>(sizeof wreck), 0);
    ASSERT_EQ(shooter->health, 0.0f);

    std::vector<qzHomingProjectile*> launched;
    const auto note = [&launched](qzHomingProjectile* one) {
      if (!Within(launched, one)) launched.push_back(one);
    };
    float hit = 0.0f;
    for (int i = 0; i < 150 && (launched.empty() || !launched[0]->exploded); ++i) {
      hit = StepNotingHit(*target);
      for (qzMissile* one : InScene<qzMissile>())
        if (!Within(missiles, one)) note(one);
      for (qzRocket* one : InScene<qzRocket>())
        if (!Within(rockets, one)) note(one);
    }
    ASSERT_EQ(launched.size(), 1u);
    const qzHomingProjectile* shot = launched[0];
    EXPECT_EQ(row.give == &GiveMissileItem, dynamic_cast<const qzMissile*>(shot) != nullptr);
    ASSERT_TRUE(shot->exploded);
    EXPECT_NE(BlastOn(*target, *shooter), nullptr);
    EXPECT_EQ(hit, row.directHit);
    Steps(80);
    EXPECT_TRUE(InScene<qzMissile>().size() == missiles.size() && InScene<qzRocket>().size() == rockets.size())
        << "nothing more left the wreck";
    EXPECT_EQ(shooter->Weapon(), nullptr) << "spent, the launcher is dropped";
    Scene().DeleteEntity(target);
    Scene().DeleteEntity(shooter);
    Steps(80);
  }
}
