// The weapons in the sample city, between real cars: mines burst on their
// fuse on the road, the minigun's rates hold while it hits a car, and the
// flame burns a car in front only while it is fully up, never its own.
#include <algorithm>

#include "effects/projectiles/bullet.h"
#include "effects/projectiles/grenade.h"
#include "effects/shells/shell.h"
#include "tests/vehicles/weapons/city_weapon_fixture.h"
#include "vehicles/weapons/flamer.h"
#include "vehicles/weapons/launchers.h"
#include "vehicles/weapons/minigun.h"

namespace {

template <class T>
bool Within(const std::vector<T*>& list, const T* one) {
  return std::find(list.begin(), list.end(), one) != list.end();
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
