// The flame thrower on a real car: its sensors burn what stands in the
// flame only while the flame is fully up, never the car itself, and the fuel
// lasts 15 seconds of flame.
#include "vehicles/weapons/flamer.h"

#include "effects/messages/entity_messages.h"
#include "engine/physics/physics_geom.h"
#include "tests/vehicles/weapons/weapon_fixture.h"

class FlamerTest : public WeaponTest {
 protected:
  qzCarFlamer* Flamer() { return static_cast<qzCarFlamer*>(GiveFlamerItem(car, 0)); }
  qzVector3 Body() {
    qzVector3 at;
    car->GetPosition(at);
    return at;
  }
};

TEST_F(FlamerTest, SensorsSitOnTheMountsMirroredOnTheLeftAndBurnOnlyAboveNineTenths) {
  qzCarFlamer* flamer = Flamer();
  ASSERT_EQ(flamer->sensors.size(), 2u) << "one per mount";
  for (const auto& sensor : flamer->sensors) {
    EXPECT_EQ(sensor->flags & 0x22u, 0x22u);
    EXPECT_EQ(sensor->GetCategoryBits(), 32u);
    EXPECT_EQ(sensor->GetCollideBits(), 0x1201u);
    EXPECT_FALSE(sensor->IsEnabled());
  }
  // Two posts standing on the ground through the mounts' height, where the
  // blades start (the blade model's box lies ahead of its origin, along -z,
  // centred on x, so the mirrored sensor keeps its mount's x).
  const qzVector3 body = Body();
  TestTarget* left = AddTarget(qzVector3(body.x - 5.0f, 20.0f, body.z - 22.0f), {1.5f, 20.0f, 1.5f}, true);
  TestTarget* right = AddTarget(qzVector3(body.x + 5.0f, 20.0f, body.z - 22.0f), {1.5f, 20.0f, 1.5f}, true);
  const float health = car->health;
  flamer->Trigger(true, true, false, false);
  EXPECT_TRUE(flamer->firing);
  float lastIntensity = 0.0f;
  for (int i = 0; i < 60; ++i) {
    Step();
    if (flamer->intensity <= 0.9f) {
      EXPECT_TRUE(left->damage.empty()) << "at intensity " << flamer->intensity;
      EXPECT_FALSE(flamer->sensors[0]->IsEnabled());
    }
    lastIntensity = flamer->intensity;
  }
  EXPECT_EQ(lastIntensity, 1.0f);
  ASSERT_FALSE(left->damage.empty());
  ASSERT_FALSE(right->damage.empty());
  EXPECT_EQ(left->damage[0].amount, 10.0f);
  EXPECT_EQ(left->damage[0].kind, qzDamageFire);
  EXPECT_EQ(left->damage[0].source, car);
  EXPECT_EQ(car->health, health) << "its own car never burns";
  EXPECT_NEAR(flamer->sensors[0]->GetPosition().x, Body().x - 5.0f, 0.01f);
  EXPECT_NEAR(flamer->sensors[1]->GetPosition().x, Body().x + 5.0f, 0.01f);

  flamer->Trigger(false, false, true, false);
  Steps(30);
  EXPECT_EQ(flamer->intensity, 0.0f);
  EXPECT_FALSE(flamer->sensors[0]->IsEnabled());
}

TEST_F(FlamerTest, FifteenSecondsOfFlameEmptyItAndTheCarDropsIt) {
  qzCarFlamer* flamer = Flamer();
  int32_t stop = 0;
  flamer->HandleMessage(qzCarWeaponFireMessage.id, &stop, 4, 0);
  EXPECT_FALSE(flamer->firing) << "flame-off is sent even when already off";
  int32_t go = 1;
  flamer->HandleMessage(qzCarWeaponFireMessage.id, &go, 4, 0);
  EXPECT_TRUE(flamer->firing);
  Steps(75 * 14);
  EXPECT_GT(flamer->AmmoFraction(), 0.0f);
  EXPECT_EQ(car->Weapon(), flamer);
  Steps(80);
  EXPECT_EQ(car->Weapon(), nullptr) << "fuel exactly 0: dropped";
  EXPECT_EQ(flamer->GetScene(), nullptr);
  EXPECT_TRUE(flamer->sensors.empty()) << "its sensors left with it";
  EXPECT_EQ(flamer->intensity, 0.0f);
}
