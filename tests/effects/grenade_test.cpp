// Grenades and mines on the test ground: bounces counted once per spell of
// contact, the blast at the second, at the fuse's end or on touching a car,
// the mine's slowing roll, and the pools.
#include "effects/projectiles/grenade.h"

#include <ode/ode.h>

#include "tests/effects/projectile_fixture.h"

namespace {

class GrenadeTest : public ProjectileTest {
 protected:
  int Blasts() const { return Played("MINE_EXPLOSION1.WAV"); }
};

TEST_F(GrenadeTest, ALandingIsOneBounceAndTheSecondSetsItOff) {
  // Dropped, it falls at half the world's gravity: 25 units take 0.82 s.
  qzGrenade* grenade = qzGrenade::Create(nullptr, qzVector3(0, 30, 0), qzVector3(), 10.0f);
  ASSERT_NE(grenade, nullptr);
  int landed = 0, blast = 0;
  for (int u = 1; u <= 600 && !blast; ++u) {
    Step();
    if (!landed && grenade->bounces == 1) {
      landed = u;
      EXPECT_NE(grenade->GetScene(), nullptr) << "the first bounce sets nothing off";
    }
    if (Blasts()) blast = u;
  }
  EXPECT_GT(landed, 55);
  EXPECT_LT(landed, 70);
  ASSERT_GT(blast, landed) << "a later separate touch of the ground is the second bounce";
  EXPECT_LT(blast, 750) << "long before the fuse's end";
  EXPECT_EQ(grenade->GetScene(), nullptr);
  EXPECT_EQ(qzGrenade::PoolList().back(), grenade);
  ASSERT_EQ(qzExplosion::Live().size(), 1u);
  EXPECT_EQ(qzExplosion::Live()[0]->attached, 0);
}

TEST_F(GrenadeTest, ExplodesAtTheFuseEndOrAtOnceOnACarAttachedToIt) {
  qzGrenade* fused = qzGrenade::Create(nullptr, qzVector3(0, 900, 0), qzVector3(), 0.1f);
  Steps(7);
  EXPECT_NE(fused->GetScene(), nullptr);
  Step();
  EXPECT_EQ(fused->GetScene(), nullptr) << "0.1 s of fuse is gone in the eighth update";
  EXPECT_EQ(Blasts(), 1);
  ASSERT_EQ(qzExplosion::Live().size(), 1u);
  EXPECT_EQ(qzExplosion::Live()[0]->attached, 0);
  GameReset();

  TestTarget* thrower = AddTarget(qzVector3(-100, 10, 0), {5, 5, 5}, false);
  TestTarget* car = AddTarget(qzVector3(0, 10, 0), {10, 10, 10}, true);
  qzGrenade* grenade = qzGrenade::Create(&thrower->box, qzVector3(-40, 12, 0), qzVector3(600, 0, 0), 5.0f);
  for (int i = 0; i < 20 && grenade->GetScene(); ++i) Step();
  EXPECT_EQ(grenade->GetScene(), nullptr);
  ASSERT_EQ(qzExplosion::Live().size(), 1u);
  EXPECT_EQ(qzExplosion::Live()[0]->attached, car->GetId());
  EXPECT_EQ(qzExplosion::Live()[0]->owner, thrower->GetId());
}

TEST_F(GrenadeTest, AMineRollsToAStopAndExplodesAtItsFuseEnd) {
  qzEffectCountdown = -1.0f;
  qzMine* mine = qzMine::Create(nullptr, qzVector3(0, 2, 0), qzVector3(100, 0, 0), 2.0f);
  ASSERT_NE(mine, nullptr);
  Step();
  const float first = mine->body->GetLinearVel().x;
  Step();
  // Each update keeps 1 - dt of the velocity (the ground's friction aside).
  EXPECT_LE(mine->body->GetLinearVel().x, first * (1.0f - kStep) + 1e-3f);
  Steps(148);
  EXPECT_NE(mine->GetScene(), nullptr);
  Step();
  EXPECT_EQ(mine->GetScene(), nullptr);
  EXPECT_EQ(Blasts(), 1);
  EXPECT_EQ(qzEffectCountdown, 0.25f) << "a mine's blast winds the effect countdown up";
  EXPECT_EQ(qzMine::PoolList().back(), mine);
}

TEST_F(GrenadeTest, ACarDrivingOverAMineSetsItOffAttached) {
  qzMine* mine = qzMine::Create(nullptr, qzVector3(0, 1, 0), qzVector3(), 30.0f);
  Steps(5);
  ASSERT_NE(mine->GetScene(), nullptr);
  TestTarget* car = AddTarget(qzVector3(0, 10, 0), {10, 10, 10}, true);
  Steps(2);
  EXPECT_EQ(mine->GetScene(), nullptr);
  ASSERT_EQ(qzExplosion::Live().size(), 1u);
  EXPECT_EQ(qzExplosion::Live()[0]->attached, car->GetId());
}

// In free flight a grenade is a bare ODE sphere of the same mass and inertia
// that gets half the world's gravity as a force after each step: the
// physics world's ERP and CFM, three quick-step iterations, float steps.
TEST_F(GrenadeTest, InFreeFlightAGrenadeFollowsABareOdeSphere) {
  const qzVector3 start(0, 600, 0), velocity(50, 100, 30);
  qzGrenade* grenade = qzGrenade::Create(nullptr, start, velocity, 10.0f);
  ASSERT_NE(grenade, nullptr);

  dWorldID world = dWorldCreate();
  dWorldSetCFM(world, 1e-8);
  dWorldSetERP(world, 0.1);
  const qzVector3 g = World().Physics().GetGravity();
  dWorldSetGravity(world, g.x, g.y, g.z);
  dWorldSetQuickStepNumIterations(world, 3);
  dBodyID sphere = dBodyCreate(world);
  dMass mass;
  dMassSetZero(&mass);
  mass.mass = 10.0;
  mass.I[0] = mass.I[5] = mass.I[10] = 0.4f * 10.0f * 1.0f;
  dBodySetMass(sphere, &mass);
  dBodySetGravityMode(sphere, 0);
  dBodySetPosition(sphere, start.x, start.y, start.z);
  dBodySetLinearVel(sphere, velocity.x, velocity.y, velocity.z);
  const qzVector3 force = g * 0.5f * 10.0f;
  for (int i = 0; i < 60; ++i) {
    Step();
    dWorldQuickStep(world, kStep);
    dBodyAddForce(sphere, force.x, force.y, force.z);
  }
  const dReal* bare = dBodyGetPosition(sphere);
  const qzVector3 flown = grenade->body->GetPosition();
  EXPECT_NEAR(flown.x, bare[0], 1e-4);
  EXPECT_NEAR(flown.y, bare[1], 1e-4);
  EXPECT_NEAR(flown.z, bare[2], 1e-4);
  EXPECT_GT(flown.y, 600.0f) << "still in the air";
  dBodyDestroy(sphere);
  dWorldDestroy(world);
}

}  // namespace
