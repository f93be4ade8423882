// The world between and around collisions: queued geom operations, nested
// collisions from inside handlers, the contact-joint pool, the step's repair
// and rest of tracked bodies, and what is forgotten when bodies and geoms go.
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>

#include "tests/engine/physics/physics_fixture.h"

namespace {

bool InSpace(const qzPhysicsWorld& world, const qzPhysicsGeom& geom) {
  return dGeomGetSpace(geom.GetOdeGeom()) == reinterpret_cast<dSpaceID>(world.GetOdeSpace());
}

// A dynamic box (owner "a") sunk into a static box (owner "b"), weightless.
class StackTest : public PhysicsWorldTest {
 protected:
  StackTest() : ownerA("a", &journal), ownerB("b", &journal) {
    world.SetGravity(qzVector3::Zero);
    bodyA = std::make_unique<qzPhysicsBody>(&world);
    MakeBoxBody(*bodyA, boxA, qzVector3(0.0f, 0.45f, 0.0f));
    boxA.owner = &ownerA;
    boxB.owner = &ownerB;
    boxB.SetPosition(qzVector3(0.0f, -1.0f, 0.0f));
    boxA.AddToWorld(&world);
    boxB.AddToWorld(&world);
  }

  Journal journal;
  TestOwner ownerA;
  TestOwner ownerB;
  qzPhysicsBox boxA{qzVector3(0.5f, 0.5f, 0.5f)};
  qzPhysicsBox boxB{qzVector3(2.0f, 1.0f, 2.0f)};
  std::unique_ptr<qzPhysicsBody> bodyA;
};

TEST_F(StackTest, GeomOperationsDuringACollisionWaitForItsEnd) {
  TestOwner ownerC("c", &journal), ownerD("d", &journal), ownerE("e", &journal);
  qzPhysicsSphere c(0.3f), d(0.3f);
  auto e = std::make_unique<qzPhysicsSphere>(0.3f);
  for (auto [geom, owner] : {std::pair<qzPhysicsGeom*, TestOwner*>{&c, &ownerC}, {&d, &ownerD}, {e.get(), &ownerE}}) {
    geom->owner = owner;
    geom->SetPosition(qzVector3(0.0f, 0.8f, 0.0f));  // inside box a
  }
  c.AddToWorld(&world);
  e->AddToWorld(&world);
  dSpaceID space = reinterpret_cast<dSpaceID>(world.GetOdeSpace());
  const int geomsBefore = dSpaceGetNumGeoms(space);
  const qzPhysicsGeom* destroyed = nullptr;
  bool requested = false;
  auto request = [&](qzCollisionInfo&) {
    if (requested) return;
    requested = true;
    // Asked in the reverse order of how they are applied: add, remove, destroy.
    c.RemoveFromWorld(&world);
    c.AddToWorld(&world);
    d.AddToWorld(&world);
    destroyed = e.get();
    e.reset();
    EXPECT_TRUE(InSpace(world, c));
    EXPECT_FALSE(InSpace(world, d));
    EXPECT_EQ(dSpaceGetNumGeoms(space), geomsBefore);  // the destroyed geom too
    journal.lines.push_back("requested");
  };
  ownerA.onCull = request;
  ownerB.onCull = request;
  auto neverDestroyed = [&](qzCollisionInfo& info) {
    EXPECT_TRUE(destroyed == nullptr || info.otherGeom != destroyed);
  };
  ownerA.onCollision = neverDestroyed;
  ownerC.onCull = neverDestroyed;
  world.Collide();
  ASSERT_TRUE(requested);
  const auto mark = std::find(journal.lines.begin(), journal.lines.end(), "requested");
  EXPECT_EQ(std::count_if(mark, journal.lines.end(), [](const std::string& l) { return l[0] == 'e' || l[0] == 'd'; }),
            0);
  EXPECT_FALSE(InSpace(world, c));
  EXPECT_TRUE(InSpace(world, d));
  EXPECT_EQ(dSpaceGetNumGeoms(space), geomsBefore - 1);

  world.Step(kStep);
  journal.lines.clear();
  ownerA.onCull = ownerB.onCull = nullptr;
  world.Collide();
  EXPECT_GT(std::count(journal.lines.begin(), journal.lines.end(), "d cull"), 0);
  EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "c cull"), 0);
}

TEST(PhysicsWorldQueue, GeomsAddedBeforeTheSpaceJoinItAfterTheFirstCollision) {
  qzPhysicsWorld world;
  qzPhysicsSphere early(1.0f);
  early.AddToWorld(&world);
  world.Collide();  // no space yet: nothing to do
  EXPECT_EQ(dGeomGetSpace(early.GetOdeGeom()), nullptr);
  world.CreateSpace(qzBox{qzVector3::Zero, qzVector3(10.0f, 10.0f, 10.0f)}, 4);
  world.Collide();
  EXPECT_EQ(dGeomGetSpace(early.GetOdeGeom()), reinterpret_cast<dSpaceID>(world.GetOdeSpace()));
}

// A handler that collides again must not overwrite the outer pair's contact
// points or its listeners.
TEST_F(StackTest, NestedCollisionsKeepTheOuterPairIntact) {
  TestOwner ownerP("p", &journal), ownerF("f", &journal);
  qzPhysicsBody probeBody(&world);
  qzPhysicsSphere probe(1.0f);
  probeBody.SetGeom(&probe);
  probeBody.SetPosition(qzVector3(50.0f, 0.9f, 0.0f));
  probeBody.Enable();
  probe.owner = &ownerP;
  qzPhysicsBox floor(qzVector3(2.0f, 1.0f, 2.0f));
  floor.owner = &ownerF;
  floor.SetPosition(qzVector3(50.0f, -1.0f, 0.0f));
  probe.AddToWorld(&world);
  floor.AddToWorld(&world);

  std::vector<qzVector3> seenByA, seenByB;
  ownerA.onContact = [&](qzContactInfo& c) {
    seenByA.push_back(c.position);
    if (seenByA.size() == 1) probe.Collide();
    return 1;
  };
  ownerB.onContact = [&](qzContactInfo& c) {
    seenByB.push_back(c.position);
    return 1;
  };
  world.TestPair(&boxA, &boxB);
  ASSERT_EQ(seenByA.size(), 4u);
  EXPECT_EQ(seenByB, seenByA);
  for (const qzVector3& p : seenByB) EXPECT_LT(std::fabs(p.x), 1.0f);
  EXPECT_GT(world.GetContactCount(), 4);

  world.Step(kStep);
  auto expectJointsOf = [](const TestOwner& owner, const qzPhysicsGeom* g1, const qzPhysicsGeom* g2) {
    EXPECT_FALSE(owner.forces.empty());
    for (const qzPhysicsForceInfo& f : owner.forces) {
      const std::set<const qzPhysicsGeom*> geoms{f.joint->GetGeom1(), f.joint->GetGeom2()};
      EXPECT_EQ(geoms, (std::set<const qzPhysicsGeom*>{g1, g2}));
    }
  };
  expectJointsOf(ownerA, &boxA, &boxB);
  expectJointsOf(ownerB, &boxA, &boxB);
  expectJointsOf(ownerP, &probe, &floor);
  expectJointsOf(ownerF, &probe, &floor);
  EXPECT_EQ(ownerA.forces.size(), 4u);
}

// The pool keeps 4096 joints a step; the first one it drops says so, once per world.
TEST_F(StackTest, AFullContactPoolWarnsOnce) {
  LogCapture log;
  for (int i = 0; i < 1024; ++i) world.TestPair(&boxA, &boxB);
  EXPECT_EQ(world.GetContactCount(), qzPhysicsWorld::kContactPoolSize);
  EXPECT_EQ(log.Count("contact joints in one step"), 0);
  for (int i = 0; i < 5; ++i) world.TestPair(&boxA, &boxB);
  EXPECT_EQ(world.GetContactCount(), qzPhysicsWorld::kContactPoolSize);
  EXPECT_EQ(log.Count("Physics: more than 4096 contact joints in one step; the rest are dropped"), 1);
  world.Step(kStep);
  EXPECT_EQ(world.GetContactCount(), 0);
  for (int i = 0; i < 1030; ++i) world.TestPair(&boxA, &boxB);
  EXPECT_EQ(log.Count("contact joints in one step"), 1);
}

TEST_F(StackTest, BodiesAndGeomsThatGoBeforeTheStepAreNotReported) {
  world.Collide();
  ASSERT_GT(world.GetContactCount(), 0);
  bodyA.reset();
  EXPECT_TRUE(world.Bodies().empty());
  world.Step(kStep);
  EXPECT_TRUE(ownerA.forces.empty());
  EXPECT_TRUE(ownerB.forces.empty());

  bodyA = std::make_unique<qzPhysicsBody>(&world);
  auto box = std::make_unique<qzPhysicsBox>(qzVector3(0.5f, 0.5f, 0.5f));
  box->owner = &ownerA;
  MakeBoxBody(*bodyA, *box, qzVector3(0.0f, 0.45f, 0.0f));
  box->AddToWorld(&world);
  world.Collide();
  ASSERT_GT(world.GetContactCount(), 0);
  box.reset();
  world.Step(kStep);
  EXPECT_TRUE(ownerB.forces.empty());
}

// A pooled owner parks its body between uses. Parked in the middle of a
// step, with a joint to an awake body (ODE wakes such a body and moves it)
// and a force, a torque and a spin waiting, it stays where it was put, still
// and asleep, and no report of the step's contacts names it.
TEST_F(StackTest, AParkedBodySitsOutTheStepAsANewOneWould) {
  TestOwner ownerC("c", &journal);
  qzPhysicsBox boxC(qzVector3(0.5f, 0.5f, 0.5f));
  qzPhysicsBody bodyC(&world);
  MakeBoxBody(bodyC, boxC, qzVector3(0.0f, 1.3f, 0.0f));  // sunk into box a
  boxC.owner = &ownerC;
  boxC.AddToWorld(&world);
  bodyA->SetMass(4.0f);
  bodyA->flags |= qzBodyTracked;
  world.Step(kStep);
  bodyA->AddForce(qzVector3(50.0f, 0.0f, 0.0f));
  bodyA->AddTorque(qzVector3(0.0f, 5.0f, 0.0f));
  bodyA->SetAngularVel(qzVector3(1.0f, 2.0f, 3.0f));
  world.Collide();
  ASSERT_TRUE(dAreConnected(bodyA->GetOdeBody(), bodyC.GetOdeBody())) << "a contact joint ties a to c";
  ownerA.forces.clear();
  ownerC.forces.clear();

  bodyA->Park();
  EXPECT_EQ(boxA.GetBody(), nullptr);
  EXPECT_EQ(bodyA->GetGeom(), nullptr);
  EXPECT_EQ(dBodyGetNumJoints(bodyA->GetOdeBody()), 0);
  world.Step(kStep);
  EXPECT_FALSE(bodyA->IsEnabled());
  EXPECT_EQ(bodyA->GetPosition(), qzVector3::Zero);
  EXPECT_EQ(bodyA->GetLinearVel(), qzVector3::Zero);
  EXPECT_EQ(bodyA->GetAngularVel(), qzVector3::Zero);
  EXPECT_TRUE(ownerA.forces.empty());
  EXPECT_GT(bodyC.GetLinearVel().y, 0.0f) << "the other body is still pushed out, as if a were gone";

  // Taken up again, it is the body a new one would be: unit mass, gravity
  // on, untracked, and the first step moves it by gravity alone.
  EXPECT_FLOAT_EQ(bodyA->GetMass(), 1.0f);
  EXPECT_EQ(bodyA->flags, 0u);
  EXPECT_TRUE(world.Bodies().at(0).snapshots.empty());
  world.SetGravity(qzVector3(0.0f, -9.81f, 0.0f));
  bodyA->SetPosition(qzVector3(40.0f, 40.0f, 40.0f));
  bodyA->Enable();
  world.Step(kStep);
  EXPECT_NEAR(bodyA->GetLinearVel().x, 0.0f, 1e-6f);
  EXPECT_NEAR(bodyA->GetLinearVel().y, -9.81f * kStep, 1e-5f);
  EXPECT_EQ(bodyA->GetAngularVel(), qzVector3::Zero);
}

// A world that goes first takes its ODE bodies with it; a body kept parked
// past it no longer names it and goes quietly.
TEST(PhysicsWorldLife, ABodyParkedPastItsWorldNoLongerNamesIt) {
  auto world = std::make_unique<qzPhysicsWorld>();
  auto body = std::make_unique<qzPhysicsBody>(world.get());
  body->Park();
  EXPECT_EQ(body->GetWorld(), world.get());
  world.reset();
  EXPECT_EQ(body->GetWorld(), nullptr);
  body->Park();  // nothing left to park
  body.reset();
}

TEST_F(StackTest, CollidingAGeomNeverPairsItWithItself) {
  TestOwner ownerS("s", &journal);
  qzPhysicsSphere lonely(0.5f);
  lonely.owner = &ownerS;
  lonely.flags |= qzGeomProbe;
  lonely.SetPosition(qzVector3(30.0f, 30.0f, 30.0f));
  lonely.AddToWorld(&world);
  lonely.Collide();
  EXPECT_TRUE(journal.lines.empty());
  boxA.Collide();
  EXPECT_FALSE(journal.lines.empty());
  for (const std::string& line : journal.lines) EXPECT_NE(line[0], 's');
}

TEST(PhysicsWorldFree, GeomsOutsideAWorldTouchWithoutMessages) {
  Journal journal;
  TestOwner owner("o", &journal);
  qzPhysicsSphere a(1.0f), b(1.0f);
  a.owner = b.owner = &owner;
  b.SetPosition(qzVector3(1.5f, 0.0f, 0.0f));
  EXPECT_TRUE(a.CollideWith(&b));
  b.SetPosition(qzVector3(2.5f, 0.0f, 0.0f));
  EXPECT_FALSE(a.CollideWith(&b));
  EXPECT_TRUE(journal.lines.empty());
}

class TrackedBodyTest : public PhysicsWorldTest {
 protected:
  TrackedBodyTest() {
    body.SetMass(1.0f);
    body.flags |= qzBodyTracked;
    body.SetPosition(qzVector3(0.0f, 50.0f, 0.0f));
    body.Enable();
  }
  const qzBodyHistory& History() const { return world.Bodies().at(0); }
  qzPhysicsBody body{&world};
};

TEST_F(TrackedBodyTest, AnUnsoundBodyIsPutBackToItsLastSnapshot) {
  struct Case {
    const char* name;
    std::function<void(qzPhysicsBody&)> inject;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"NaN position", [nan](qzPhysicsBody& b) { b.SetPosition(qzVector3(nan, 0.0f, 0.0f)); }},
      {"NaN velocity", [nan](qzPhysicsBody& b) { b.SetLinearVel(qzVector3(0.0f, nan, 0.0f)); }},
      {"runaway velocity", [](qzPhysicsBody& b) { b.SetLinearVel(qzVector3(0.0f, 2.0e6f, 0.0f)); }},
      {"runaway spin", [](qzPhysicsBody& b) { b.SetAngularVel(qzVector3(0.0f, 0.0f, 2.0e6f)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    body.AddTorque(qzVector3(0.0f, 3.0f, 0.0f));
    for (int i = 0; i < 10; ++i) world.Step(kStep);
    const qzVector3 position = body.GetPosition();
    const qzQuaternion orientation = body.GetQuaternion();
    const size_t recorded = History().snapshots.size();
    c.inject(body);
    body.AddForce(qzVector3(5.0f, 0.0f, 0.0f));
    world.Step(kStep);
    EXPECT_EQ(body.GetPosition(), position);
    const qzQuaternion back = body.GetQuaternion();
    EXPECT_NEAR(back.x * orientation.x + back.y * orientation.y + back.z * orientation.z + back.w * orientation.w, 1.0f,
                1e-6f);
    EXPECT_EQ(body.GetLinearVel(), qzVector3::Zero);
    EXPECT_EQ(body.GetAngularVel(), qzVector3::Zero);
    char pos[96], rot[96];
    std::snprintf(pos, sizeof pos, "Pos = %.2f, %.2f, %.2f", position.x, position.y, position.z);
    std::snprintf(rot, sizeof rot, "Rot = %.2f, %.2f, %.2f", orientation.x, orientation.y, orientation.z);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Fixing body. Resetting to:", pos, rot}));
    // The repaired state is not recorded; the next sound one is.
    EXPECT_EQ(History().snapshots.size(), recorded);
    world.Step(kStep);
    EXPECT_LT(body.GetPosition().y, position.y);
    EXPECT_EQ(History().snapshots.size(), recorded + 1);
  }
}

// ODE aborts the process when a step has to turn a rotation that is not a
// number, so values that lead there are dealt with before the step: a
// tracked body goes back to its snapshot, any other body is stopped.
TEST_F(TrackedBodyTest, ValuesOdeCannotIntegrateAreCaughtBeforeTheStep) {
  const float nan = std::nanf("");
  qzPhysicsBody loose(&world);
  loose.SetPosition(qzVector3(5.0f, 20.0f, 0.0f));
  loose.Enable();
  for (int i = 0; i < 5; ++i) world.Step(kStep);
  const qzVector3 position = body.GetPosition();
  LogCapture log;
  body.AddTorque(qzVector3(0.0f, nan, 0.0f));
  loose.SetAngularVel(qzVector3(nan, 0.0f, 0.0f));
  world.Step(kStep);
  EXPECT_EQ(log.Count("Fixing body. Resetting to:"), 1);
  EXPECT_EQ(log.Count("Physics: a body went unsound with no sound state to restore"), 1);
  // Both moved on from sound states by one step of gravity.
  EXPECT_NEAR(body.GetPosition().y, position.y - 9.81f * kStep * kStep, 1e-4f);
  EXPECT_NEAR(body.GetLinearVel().y, -9.81f * kStep, 1e-4f);
  EXPECT_EQ(loose.GetAngularVel(), qzVector3::Zero);
  EXPECT_NEAR(loose.GetLinearVel().y, -9.81f * kStep, 1e-4f);
  loose.AddForce(qzVector3(nan, 0.0f, 0.0f));
  world.Step(kStep);
  EXPECT_EQ(log.Count("Physics: a body went unsound"), 1);
}

// A body that goes bad before anything sound was recorded has nothing to go
// back to: it is stopped, warned about once, and its bad state never recorded.
TEST_F(TrackedBodyTest, AnUnsoundFirstStateIsStoppedAndNeverRecorded) {
  LogCapture log;
  const float nan = std::nanf("");
  body.SetLinearVel(qzVector3(nan, 0.0f, 0.0f));
  body.AddForce(qzVector3(0.0f, 0.0f, 1.0f));
  for (int i = 0; i < 3; ++i) world.Step(kStep);
  EXPECT_TRUE(History().snapshots.empty());
  EXPECT_EQ(log.Count("Physics: a body went unsound with no sound state to restore; stopping it"), 1);
  EXPECT_EQ(log.Count("Fixing body"), 0);
  EXPECT_EQ(body.GetAngularVel(), qzVector3::Zero);

  body.SetPosition(qzVector3(0.0f, 10.0f, 0.0f));
  body.SetLinearVel(qzVector3::Zero);
  world.Step(kStep);
  ASSERT_EQ(History().snapshots.size(), 1u);
  EXPECT_FALSE(std::isnan(History().snapshots[0].position.x));
  body.SetPosition(qzVector3(nan, 0.0f, 0.0f));
  world.Step(kStep);
  EXPECT_EQ(log.Count("Fixing body. Resetting to:"), 1);
  EXPECT_FALSE(std::isnan(body.GetPosition().x));
}

TEST_F(TrackedBodyTest, HistoryKeepsTheLatestFiftyStatesInARing) {
  for (int i = 0; i < 60; ++i) world.Step(kStep);
  EXPECT_EQ(History().snapshots.size(), 50u);
  EXPECT_EQ(History().ringIndex, 10);
  const qzVector3 latest = body.GetPosition();
  body.SetPosition(qzVector3(std::nanf(""), 0.0f, 0.0f));
  world.Step(kStep);
  EXPECT_EQ(body.GetPosition(), latest);
}

TEST_F(TrackedBodyTest, SlowTrackedBodiesSleepAfterMoreThanOneSecond) {
  world.SetGravity(qzVector3::Zero);
  struct Case {
    const char* name;
    bool tracked;
    qzVector3 velocity;
    int steps;  // of 0.25 s
    bool awake;
  };
  const Case cases[] = {
      {"resting exactly 1 s", true, qzVector3::Zero, 4, true},
      {"resting 1.25 s", true, qzVector3::Zero, 5, false},
      {"creeping just below 1 m/s", true, qzVector3(0.0f, 0.0f, 0.99f), 5, false},
      {"at 1 m/s", true, qzVector3(0.0f, 0.0f, 1.0f), 8, true},
      {"not tracked", false, qzVector3::Zero, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qzPhysicsBody sleeper(&world);
    sleeper.flags = c.tracked ? qzBodyTracked : 0;
    sleeper.Enable();
    for (int i = 0; i < c.steps; ++i) {
      sleeper.SetLinearVel(c.velocity);
      world.Step(0.25f);
    }
    EXPECT_EQ(sleeper.IsEnabled(), c.awake);
  }
}

}  // namespace
