// The minigun on a real car: spin-up, the firing threshold and its sounds,
// the bullet and shell-sensor rates, and what stops a burst.
#include "vehicles/weapons/minigun.h"

#include "effects/projectiles/bullet.h"
#include "effects/shells/shell.h"
#include "engine/sound/sound_instance.h"
#include "tests/vehicles/weapons/weapon_fixture.h"

// Works the trigger, steps the world at 75 steps a second and reads the gun's spin, ammunition and
// sounds. Firing waits until the spin passes 0.125, so the number of steps after a press decides
// whether a test sees a tap or a burst.
class MiniGunTest : public WeaponTest {
 protected:
  qzCarMiniGun* Gun(qzCar* on) { return static_cast<qzCarMiniGun*>(GiveMiniGunItem(on, 0)); }
  // Bullets ever made: those flying and those back in the pool.
  size_t Bullets() { return InScene<qzBullet>().size() + qzBullet::Pool().size(); }
  size_t Sensors() { return InScene<qzShellSensor>().size() + qzShellSensor::Pool().size(); }
};

TEST_F(MiniGunTest, ATapBelowTheThresholdOnlyPlaysTheStartSound) {
  qzCarMiniGun* gun = Gun(car);
  EXPECT_EQ(Played("CHAIN_ACTIVE.WAV"), 1);
  const size_t before = Bullets();
  gun->Trigger(true, true, false, false);
  // Seven steps are 7/75 s, about 0.093 s, so the trigger is let go before the spin reaches its
  // threshold.
  Steps(7);  // under 0.125 s
  gun->Trigger(false, false, true, false);
  Steps(40);
  EXPECT_EQ(Bullets(), before);
  EXPECT_EQ(gun->bulletsLeft, 1000);
  EXPECT_LT(gun->spin, 0.125f);
  ASSERT_NE(gun->fireSound, nullptr);
  EXPECT_FALSE(gun->fireSound->IsPlaying());
  EXPECT_FALSE(gun->endSound->IsPlaying()) << "no crossing, no end sound";
}

TEST_F(MiniGunTest, ASpunUpGunMakesAHundredBulletsAndFourShellSensorsASecond) {
  qzCarMiniGun* gun = Gun(car);
  gun->Trigger(true, true, false, false);
  // The rates are measured only after a full second of spinning up, so the slower start does not
  // lower the counts.
  Steps(75);  // fully spun
  EXPECT_GT(gun->spin, 0.999f);
  EXPECT_TRUE(gun->fireSound->IsPlaying());
  const int32_t left = gun->bulletsLeft;
  // This call steps the world itself, so the bullets used between the two readings cover the same
  // 75 steps. A shot may fall just outside either end, hence the tolerance of 1.
  const int sensorsMade = ShellSensorsMade(*gun, 75);
  EXPECT_NEAR(left - gun->bulletsLeft, 100, 1);
  EXPECT_NEAR(sensorsMade, 4, 1);
  gun->Trigger(false, false, true, false);
  Steps(75);
  EXPECT_FALSE(gun->fireSound->IsPlaying());
  EXPECT_EQ(gun->shellSensor, nullptr) << "let go below the threshold";
}

TEST_F(MiniGunTest, WhatStopsOrStarvesABurst) {
  struct Row {
    const char* what;
    bool driver;
    int32_t bullets;
    bool wreck;
    bool shoots;
  } const rows[] = {
      {"no driver: spins and sounds only", false, 1000, false, false},
      {"one bullet left: the burst goes on", true, 1, false, true},
      {"a wreck stops firing at its next update", true, 1000, true, false},
  };
  float x = 200.0f;
  for (const Row& row : rows) {
    qzCar* on = MakeCar(qzVector3(x, 0.0f, 0.0f), row.driver);
    x += 100.0f;
    qzCarMiniGun* gun = Gun(on);
    gun->Trigger(true, true, false, false);
    // The count is set before any step has run, so the burst begins with exactly this many
    // bullets.
    gun->bulletsLeft = row.bullets;
    if (row.wreck) on->health = 0.0f;
    // Bullets from earlier rows are still in the scene or the pool, so only growth beyond this
    // number belongs to the row.
    const size_t before = Bullets();
    // Forty steps are about 0.53 s, well past the threshold.
    Steps(40);
    EXPECT_EQ(Bullets() > before, row.shoots) << row.what;
    if (row.bullets == 1) {
      EXPECT_EQ(gun->bulletsLeft, 0) << row.what;
      Step();
      EXPECT_EQ(on->Weapon(), nullptr) << "dropped at ammunition 0";
    }
    if (!row.driver) EXPECT_GT(gun->spin, 0.125f) << row.what;
    if (row.wreck) EXPECT_FALSE(gun->firing) << row.what;
  }
}
