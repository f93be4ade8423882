// Bodies on a triangle ground the way cars meet the city's: two triangles
// sharing their diagonal, the game's gravity, car-sized spheres and boxes
// dropped on the shared edge or slid across it fast. Nothing sinks through
// the edge or the faces, and a probe sphere centred exactly in the
// ground's plane, on the edge, a corner or a face (where ODE answers with a
// depth that is not a number), neither breaks the step nor pulls down.
#include <cmath>
#include <memory>

#include "engine/physics/physics_trimesh.h"
#include "tests/engine/physics/physics_fixture.h"

namespace {

constexpr float kGravity = -147.15f;

// The square from (-4000, -4000) to (4000, 4000) at y = 0 as two triangles
// facing up, sharing the edge from (-4000, -4000) to (4000, 4000).
class GroundMeshTest : public ::testing::Test {
 protected:
  GroundMeshTest() {
    world.CreateSpace(qzBox{qzVector3(), qzVector3(5000.0f, 500.0f, 5000.0f)}, 4);
    world.SetGravity(qzVector3(0.0f, kGravity, 0.0f));
    ground.Vertices() = {qzVector3(-4000.0f, 0.0f, -4000.0f), qzVector3(4000.0f, 0.0f, -4000.0f),
                         qzVector3(4000.0f, 0.0f, 4000.0f), qzVector3(-4000.0f, 0.0f, 4000.0f)};
    qzPhysicsTriangle a, b;
    a.index[0] = 0, a.index[1] = 2, a.index[2] = 1;
    b.index[0] = 0, b.index[1] = 3, b.index[2] = 2;
    ground.Triangles() = {a, b};
    ground.Build();
    ground.SetCategoryBits(1);
    ground.SetCollideBits(0);
    ground.AddToWorld(&world);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) {
      world.Collide();
      world.Step(1.0f / 75.0f);
    }
  }

  qzPhysicsWorld world;
  qzPhysicsTriMesh ground;
};

TEST_F(GroundMeshTest, CarSizedBodiesDroppedOnOrSlidAcrossTheSharedEdgeStayOnTheGround) {
  const struct Case {
    const char* what;
    bool sphere;
    qzVector3 start, velocity;
  } cases[] = {
      {"a wheel-sized sphere dropped on the edge", true, {50, 40, 50}, {0, -150, 0}},
      {"a wheel-sized sphere slid across the edge", true, {-150, 3, 50}, {600, 0, 0}},
      {"a chassis-sized box dropped on the edge", false, {50, 40, 50}, {0, -150, 0}},
      {"a chassis-sized box slid across the edge", false, {-150, 4, 50}, {600, 0, 0}},
      {"a chassis-sized box landing fast across the edge", false, {-100, 30, -50}, {300, -200, 300}},
  };
  // A car answers its contacts without friction: its own rules grip the road.
  TestOwner car("car", nullptr);
  car.onContact = [](qzContactInfo& contact) {
    contact.friction = 0.0f;
    return 1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzPhysicsBody body(&world);
    std::unique_ptr<qzPhysicsGeom> geom;
    float rest;
    body.SetMass(120.0f);
    if (c.sphere) {
      auto sphere = std::make_unique<qzPhysicsSphere>(3.0f);
      body.SetSphereInertia(3.0f);
      rest = 3.0f;
      geom = std::move(sphere);
    } else {
      auto box = std::make_unique<qzPhysicsBox>(qzVector3(7.0f, 4.0f, 14.0f));
      body.SetBoxInertia(box->GetHalfExtents());
      rest = 4.0f;
      geom = std::move(box);
    }
    geom->SetCategoryBits(0x204);
    geom->SetCollideBits(7);
    geom->owner = &car;
    body.SetGeom(geom.get());
    body.SetPosition(c.start);
    body.SetLinearVel(c.velocity);
    body.Enable();
    geom->AddToWorld(&world);
    float lowest = 1e9f;
    for (int i = 0; i < 150; ++i) {
      Steps(1);
      lowest = std::min(lowest, body.GetPosition().y);
    }
    EXPECT_GT(lowest, 0.0f) << "the centre never passed below the ground";
    EXPECT_NEAR(body.GetPosition().y, rest, 0.5f) << "resting on the ground";
    geom->RemoveFromWorld(&world);
    body.SetGeom(nullptr);
  }
}

TEST_F(GroundMeshTest, AProbeCentredInTheGroundsPlaneNeitherBreaksTheStepNorPullsTheCarDown) {
  // A car's wheel: a bodiless probe that names the car's body in its contacts.
  qzPhysicsBody car(&world);
  car.SetMass(120.0f);
  car.SetSphereInertia(3.0f);
  car.SetPosition(qzVector3(10.0f, 0.0f, 10.0f));
  car.Enable();
  Journal journal;
  TestOwner owner("wheel", &journal);
  qzPhysicsSphere wheel(3.0f);
  wheel.flags |= qzGeomProbe;
  wheel.SetCategoryBits(0);
  wheel.SetCollideBits(1);
  wheel.owner = &owner;
  int contacts = 0;
  owner.onContact = [&](qzContactInfo& contact) {
    ++contacts;
    EXPECT_GE(contact.normal.y, 0.0f) << "a contact never pushes the wheel down through the ground";
    contact.ownBody = &car;
    return 1;
  };
  wheel.AddToWorld(&world);
  for (const qzVector3& at :
       {qzVector3(10.0f, 0.0f, 10.0f), qzVector3(0.0f, 0.0f, 0.0f), qzVector3(4000.0f, 0.0f, 4000.0f),
        qzVector3(0.0f, 0.0f, 200.0f), qzVector3(10.0f, 0.5f, 10.0f)}) {
    wheel.SetPosition(at);
    world.Collide();
    world.Step(1.0f / 75.0f);
    const qzVector3 p = car.GetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
  EXPECT_GT(contacts, 0) << "the raised probe touches the ground";
  wheel.RemoveFromWorld(&world);
}

}  // namespace
