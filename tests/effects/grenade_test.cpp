// Grenades and mines on the test ground: bounces counted once per spell of
// contact, the blast at the second, at the fuse's end or on touching a car,
// the mine's slowing roll, and the pools.
#include "effects/projectiles/grenade.h"

#include <ode/ode.h>

#include <functional>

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
// that gets half the world's gravity as a force after each step, and a mine
// one under the world's gravity that keeps 1 - dt of its velocity after each:
// the physics world's ERP and CFM, three quick-step iterations, float steps.
// 60 steps from the start state, then positions and spins compared.
void ExpectFlightOfABareOdeSphere(qzThrownProjectile* thrown, const qzVector3& start, const qzVector3& velocity,
                                  const std::function<void()>& step, const qzVector3& gravity) {
  const bool grenade = dynamic_cast<qzGrenade*>(thrown) != nullptr;
  dWorldID world = dWorldCreate();
  dWorldSetCFM(world, 1e-8);
  dWorldSetERP(world, 0.1);
  dWorldSetGravity(world, gravity.x, gravity.y, gravity.z);
  dWorldSetQuickStepNumIterations(world, 3);
  dBodyID sphere = dBodyCreate(world);
  dMass mass;
  dMassSetZero(&mass);
  mass.mass = 10.0;
  mass.I[0] = mass.I[5] = mass.I[10] = 0.4f * 10.0f * 1.0f;
  dBodySetMass(sphere, &mass);
  dBodySetGravityMode(sphere, grenade ? 0 : 1);
  dBodySetPosition(sphere, start.x, start.y, start.z);
  dBodySetLinearVel(sphere, velocity.x, velocity.y, velocity.z);
  const qzVector3 force = gravity * 0.5f * 10.0f;
  for (int i = 0; i < 60; ++i) {
    step();
    dWorldQuickStep(world, kStep);
    if (grenade) {
      dBodyAddForce(sphere, force.x, force.y, force.z);
    } else {
      const dReal* v = dBodyGetLinearVel(sphere);
      const qzVector3 slowed = Lerp(
          qzVector3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])), qzVector3(), kStep);
      dBodySetLinearVel(sphere, slowed.x, slowed.y, slowed.z);
    }
  }
  const dReal* bare = dBodyGetPosition(sphere);
  const qzVector3 flown = thrown->body->GetPosition();
  EXPECT_NEAR(flown.x, bare[0], 1e-4);
  EXPECT_NEAR(flown.y, bare[1], 1e-4);
  EXPECT_NEAR(flown.z, bare[2], 1e-4);
  EXPECT_GT(flown.y, start.y - 300.0f) << "still in the air";
  const dReal* spin = dBodyGetAngularVel(sphere);
  EXPECT_EQ(thrown->body->GetAngularVel(),
            qzVector3(static_cast<float>(spin[0]), static_cast<float>(spin[1]), static_cast<float>(spin[2])));
  dBodyDestroy(sphere);
  dWorldDestroy(world);
}

TEST_F(GrenadeTest, InFreeFlightAGrenadeFollowsABareOdeSphere) {
  const qzVector3 start(0, 600, 0), velocity(50, 100, 30);
  qzGrenade* grenade = qzGrenade::Create(nullptr, start, velocity, 10.0f);
  ASSERT_NE(grenade, nullptr);
  ExpectFlightOfABareOdeSphere(
      grenade, start, velocity, [this] { Step(); }, World().Physics().GetGravity());
}

// A throw from the pool gets the body of the last one back, as a new one: a
// grenade that went off at its fuse's end had just been given its half
// gravity for the coming step, and both had rolled and touched the ground
// in that update. None of it may reach the next flight.
TEST_F(GrenadeTest, AThrowFromThePoolFliesOnTheLastThrowsBodyAsIfItWereNew) {
  struct Case {
    const char* name;
    std::function<qzThrownProjectile*(const qzVector3&, const qzVector3&, float)> create;
  };
  const Case cases[] = {
      {"grenade",
       [](const qzVector3& p, const qzVector3& v, float fuse) { return qzGrenade::Create(nullptr, p, v, fuse); }},
      {"mine", [](const qzVector3& p, const qzVector3& v, float fuse) { return qzMine::Create(nullptr, p, v, fuse); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qzThrownProjectile* first = c.create(qzVector3(0, 6, 0), qzVector3(150, 0, 40), 1.0f);
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 100 && first->GetScene(); ++i) Step();
    ASSERT_EQ(first->GetScene(), nullptr) << "gone off at its fuse's end";
    EXPECT_EQ(first->body, nullptr) << "no body while pooled";
    const qzPhysicsBody* firstBody = nullptr;
    for (const qzBodyHistory& history : World().Physics().Bodies())
      if (!history.body->IsEnabled() && !history.body->GetGeom()) firstBody = history.body;
    ASSERT_NE(firstBody, nullptr) << "the body waits, disabled and unlinked, in the world";
    GameReset();

    const qzVector3 start(0, 600, 0), velocity(50, 100, 30);
    qzThrownProjectile* again = c.create(start, velocity, 10.0f);
    ASSERT_EQ(again, first);
    EXPECT_EQ(again->body.get(), firstBody);
    EXPECT_EQ(again->sphere.GetBody(), firstBody);
    ExpectFlightOfABareOdeSphere(
        again, start, velocity, [this] { Step(); }, World().Physics().GetGravity());
    GameReset();
  }
}

// A new session is a new physics world: what the last one threw goes with
// it, and the next throw's body lives in the new world.
TEST_F(GrenadeTest, AfterTheSessionEndsAThrowGetsABodyOfTheNewWorld) {
  qzGrenade* grenade = qzGrenade::Create(nullptr, qzVector3(0, 30, 0), qzVector3(), 0.05f);
  qzMine* mine = qzMine::Create(nullptr, qzVector3(40, 2, 0), qzVector3(), 0.05f);
  ASSERT_NE(grenade, nullptr);
  ASSERT_NE(mine, nullptr);
  Steps(10);
  ASSERT_EQ(grenade->GetScene(), nullptr);
  ASSERT_EQ(mine->GetScene(), nullptr);
  qzGrenade::Create(nullptr, qzVector3(0, 30, 0), qzVector3(), 5.0f);  // one still flying at the end
  OpenSession();

  std::vector<qzThrownProjectile*> thrown{qzGrenade::Create(nullptr, qzVector3(0, 300, 0), qzVector3(), 5.0f),
                                          qzMine::Create(nullptr, qzVector3(40, 300, 0), qzVector3(), 5.0f)};
  for (qzThrownProjectile* t : thrown) {
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->body, nullptr);
    EXPECT_EQ(t->body->GetWorld(), &World().Physics());
  }
  Steps(10);
  for (qzThrownProjectile* t : thrown) EXPECT_LT(t->body->GetPosition().y, 299.75f) << "the new world's step moves it";
}

}  // namespace
