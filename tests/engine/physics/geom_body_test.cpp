// Shapes, bodies and joints: what the wrappers hand to ODE and read back,
// checked through the bounds ODE computes and the motion it integrates.
#include <ode/ode.h>

#include <cmath>

#include "engine/physics/physics_joint.h"
#include "engine/physics/physics_trimesh.h"
#include "tests/engine/physics/physics_fixture.h"

namespace {

// The checks are non-fatal, so one call can report several wrong components. The default tolerance
// is absolute and leaves room for single-precision rounding.
void ExpectNear(const qzVector3& actual, const qzVector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The base constructor has already set the game's gravity when this one runs and overrides it with
// zero. Velocities read after a step then come only from the forces and torques a test applies.
class WeightlessWorldTest : public PhysicsWorldTest {
 protected:
  WeightlessWorldTest() { world.SetGravity(qzVector3::Zero); }
};

TEST_F(WeightlessWorldTest, BoxReportsFullLengthsToOdeAndHalfExtentsBack) {
  // The wrapper speaks in half extents while ODE wants full side lengths, here 2, 4 and 6. Passing
  // the halves straight through would give bounds of (0.5, 1, 1.5). The box is unrotated, so its
  // axis-aligned bounds equal its own extents.
  qzPhysicsBox box(qzVector3(1.0f, 2.0f, 3.0f));
  box.SetPosition(qzVector3(5.0f, 0.0f, 0.0f));
  const qzBox bounds = box.GetBounds();
  ExpectNear(bounds.centre, qzVector3(5.0f, 0.0f, 0.0f));
  ExpectNear(bounds.halfExtents, qzVector3(1.0f, 2.0f, 3.0f));
  ExpectNear(box.GetHalfExtents(), qzVector3(1.0f, 2.0f, 3.0f));
  box.SetHalfExtents(qzVector3(0.5f, 0.5f, 0.5f));
  ExpectNear(box.GetBounds().halfExtents, qzVector3(0.5f, 0.5f, 0.5f));
}

// Inertia is checked by what ODE does with it: a torque of 8 about x for one
// second spins a body with inertia 8 up to 1 rad/s.
TEST_F(WeightlessWorldTest, InertiaOperationsSetTheDiagonalOdeIntegrates) {
  struct Case {
    const char* name;
    float mass;
    std::function<void(qzPhysicsBody&)> apply;
    float expectedInertia;
  };
  // Each case is tuned to reach 8. The sphere gives 0.4 * 5 * 2 * 2 = 8, and the box with sides of
  // 2 gives 12 / 12 * (4 + 4) = 8. A diagonal of 96 at mass 1 must also act as 8, a twelfth of the
  // value passed in.
  const Case cases[] = {
      {"sphere of radius 2, mass 5", 5.0f, [](qzPhysicsBody& b) { EXPECT_FLOAT_EQ(b.SetSphereInertia(2.0f), 8.0f); },
       8.0f},
      {"unit half-extent box, mass 12", 12.0f,
       [](qzPhysicsBody& b) {
         // The return value is the squared full side per axis, (2 * 1)^2 = 4, not the inertia
         // itself.
         const qzVector3 squares = b.SetBoxInertia(qzVector3(1.0f, 1.0f, 1.0f));
         EXPECT_EQ(squares, qzVector3(4.0f, 4.0f, 4.0f));
       },
       8.0f},
      {"mass changed after the box inertia", 12.0f,
       [](qzPhysicsBody& b) {
         b.SetBoxInertia(qzVector3(1.0f, 1.0f, 1.0f));
         // Changing the mass must leave the inertia alone. Rescaling it with the mass would give
         // 2, and the body would spin at 4 rad/s instead of 1.
         b.SetMass(3.0f);
         EXPECT_FLOAT_EQ(b.GetMass(), 3.0f);
       },
       8.0f},
      {"diagonal of 96 at mass 1", 1.0f, [](qzPhysicsBody& b) { b.SetInertiaDiagonal(qzVector3(96.0f, 96.0f, 96.0f)); },
       8.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qzPhysicsBody body(&world);
    body.SetMass(c.mass);
    c.apply(body);
    // ODE skips disabled bodies when it steps, so the body must be awake for the torque to count.
    body.Enable();
    body.AddTorque(qzVector3(8.0f, 0.0f, 0.0f));
    world.Step(1.0f);
    EXPECT_NEAR(body.GetAngularVel().x, 8.0f / c.expectedInertia, 1e-4f);
  }
}

// ODE aborts the process on a mass it cannot integrate; data must not reach it.
TEST_F(WeightlessWorldTest, MassesOdeCannotIntegrateAreRefusedWithAWarning) {
  LogCapture log;
  qzPhysicsBody body(&world);
  body.SetMass(2.0f);
  body.SetMass(0.0f);
  // NaN fails every ordered comparison, so a plain "mass <= 0" test would let it through.
  body.SetMass(std::nanf(""));
  EXPECT_FLOAT_EQ(body.GetMass(), 2.0f);
  body.SetInertiaDiagonal(qzVector3(0.0f, 12.0f, 12.0f));
  // Three refusals are counted: the zero mass, the NaN and the diagonal with a zero on x. The
  // valid mass of 2 logs nothing.
  EXPECT_EQ(log.Count("Physics: ignoring a body mass"), 3);
  // ODE integrates about the body origin; the centre is kept for the owner.
  body.SetCentreOfMass(qzVector3(0.0f, -0.5f, 0.2f));
  EXPECT_EQ(body.GetCentreOfMass(), qzVector3(0.0f, -0.5f, 0.2f));
}

// q((0, 1, 0), pi/2) maps (1, 0, 0) to (0, 0, -1) for row vectors; ODE must
// agree once the quaternion and matrix have crossed over.
TEST_F(WeightlessWorldTest, OrientationCrossingsAgreeWithOde) {
  const qzQuaternion q = qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), 1.5707964f);
  qzMatrix expected;
  q.ToMatrix(expected);
  // One pass goes in through the quaternion and the other through the matrix; both must read back
  // the same in either form.
  for (int viaMatrix = 0; viaMatrix < 2; ++viaMatrix) {
    SCOPED_TRACE(viaMatrix ? "SetRotation" : "SetQuaternion");
    qzPhysicsBody body(&world);
    if (viaMatrix) {
      body.SetRotation(expected);
    } else {
      body.SetQuaternion(q);
    }
    const qzQuaternion back = body.GetQuaternion();
    // q and -q are the same rotation, so only the size of the dot product counts.
    EXPECT_NEAR(std::fabs(back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w), 1.0f, 1e-5f);
    const qzMatrix rotation = body.GetRotation();
    // The fourth column is compared too, because ODE pads its rotation rows to four values and
    // stray padding would show up here.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(rotation.m[r][c], expected.m[r][c], 1e-5f);
    body.Enable();
    // The force is given in body axes, so ODE's own rotation decides where it points. A transposed
    // matrix would send the body towards +z instead of -z.
    body.AddRelForce(qzVector3(1.0f, 0.0f, 0.0f));
    world.Step(1.0f);
    ExpectNear(body.GetLinearVel(), qzVector3(0.0f, 0.0f, -1.0f));
  }
  qzPhysicsBox box(qzVector3(1.0f, 2.0f, 3.0f));
  box.SetQuaternion(q);
  // A quarter turn about y swaps the x and z extents. Bounds cannot tell the direction of the
  // turn, which is why the sign of m[0][2] is checked below.
  ExpectNear(box.GetBounds().halfExtents, qzVector3(3.0f, 2.0f, 1.0f));
  qzMatrix transform = expected;
  transform.m[3][0] = 7.0f;
  box.SetTransform(transform);
  EXPECT_EQ(box.GetTransform().m[3][0], 7.0f);
  EXPECT_NEAR(box.GetTransform().m[0][2], -1.0f, 1e-6f);
}

TEST_F(WeightlessWorldTest, OffsetBodyPlacesItsReferencePoint) {
  struct Case {
    const char* name;
    qzQuaternion orientation;
    qzVector3 centre;
  };
  // The shape's centre is the reference point plus the turned offset. Unturned, (0, 1, 0) lifts it
  // to (5, 6, 5); a quarter turn about z makes the offset (-1, 0, 0), giving (4, 5, 5).
  const Case cases[] = {
      {"identity", qzQuaternion::Identity, qzVector3(5.0f, 6.0f, 5.0f)},
      {"quarter turn about z", qzQuaternion::FromAxisAngle(qzVector3(0.0f, 0.0f, 1.0f), 1.5707964f),
       qzVector3(4.0f, 5.0f, 5.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qzPhysicsOffsetBody body(&world);
    qzPhysicsSphere sphere(0.5f);
    body.SetGeom(&sphere);
    body.offset = qzVector3(0.0f, 1.0f, 0.0f);
    body.SetQuaternion(c.orientation);
    body.SetPosition(qzVector3(5.0f, 5.0f, 5.0f));
    ExpectNear(sphere.GetPosition(), c.centre);
    ExpectNear(body.GetPosition(), qzVector3(5.0f, 5.0f, 5.0f));
    ExpectNear(body.GetReferencePosition(), qzVector3(5.0f, 5.0f, 5.0f));
    const qzMatrix m = body.GetTransform();
    ExpectNear(qzVector3(m.m[3][0], m.m[3][1], m.m[3][2]), qzVector3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(m.m[3][3], 1.0f);
    // Feeding the body its own transform must change nothing. If reading and writing treated the
    // offset differently, the sphere would drift by it.
    body.SetTransform(m);
    ExpectNear(sphere.GetPosition(), c.centre);
  }
}

TEST_F(WeightlessWorldTest, OffsetPositionWrapsTheShapeOnce) {
  qzPhysicsBody body(&world);
  body.SetPosition(qzVector3(10.0f, 0.0f, 0.0f));
  qzPhysicsSphere sphere(1.0f);
  sphere.SetCategoryBits(0x4);
  sphere.SetCollideBits(0x3);
  body.SetGeom(&sphere);
  sphere.AddToWorld(&world);

  sphere.SetOffsetPosition(qzVector3(0.0f, 2.0f, 0.0f));
  // After the first offset the wrapper's ODE geom is the enclosing transform, so body, collision
  // bits and space membership must all be found through it.
  dxGeom* transform = sphere.GetOdeGeom();
  EXPECT_TRUE(sphere.flags & qzGeomTransformed);
  EXPECT_EQ(sphere.GetBody(), &body);
  EXPECT_EQ(sphere.GetCategoryBits(), 0x4u);
  EXPECT_EQ(sphere.GetCollideBits(), 0x3u);
  EXPECT_EQ(dGeomGetSpace(transform), reinterpret_cast<dSpaceID>(world.GetOdeSpace()));
  ExpectNear(sphere.GetBounds().centre, qzVector3(10.0f, 2.0f, 0.0f));

  sphere.SetOffsetPosition(qzVector3(3.0f, 0.0f, 0.0f));
  // A second offset reuses the same transform and replaces the first offset: the centre is (13, 0,
  // 0), not (13, 2, 0).
  EXPECT_EQ(sphere.GetOdeGeom(), transform);
  ExpectNear(sphere.GetBounds().centre, qzVector3(13.0f, 0.0f, 0.0f));
  // Shape operations reach the encapsulated sphere.
  EXPECT_FLOAT_EQ(sphere.GetRadius(), 1.0f);
  sphere.SetRadius(2.0f);
  ExpectNear(sphere.GetBounds().halfExtents, qzVector3(2.0f, 2.0f, 2.0f));
}

TEST_F(WeightlessWorldTest, HingeConnectsBodiesAndHoldsItsStops) {
  qzPhysicsBody door(&world);
  qzPhysicsBody frame(&world);
  door.SetPosition(qzVector3(1.0f, 0.0f, 0.0f));
  EXPECT_FALSE(door.IsConnectedTo(&frame));
  qzHingeJoint hinge(&world);
  hinge.SetBodies(&door, &frame);
  hinge.Attach();
  // Anchor and axis come after Attach because ODE stores them relative to the attached bodies.
  hinge.SetAnchor(qzVector3(0.0f, 0.0f, 0.0f));
  hinge.SetAxis(0.0f, 1.0f, 0.0f);
  EXPECT_TRUE(door.IsConnectedTo(&frame));

  hinge.SetLimits(qzJointLimits{1, -0.25f, 0.5f});
  EXPECT_FLOAT_EQ(static_cast<float>(dJointGetHingeParam(hinge.GetOdeJoint(), dParamLoStop)), -0.25f);
  EXPECT_FLOAT_EQ(static_cast<float>(dJointGetHingeParam(hinge.GetOdeJoint(), dParamHiStop)), 0.5f);
  // A zero first field switches the limits off even though the angles are still given. The stops
  // then move out to ODE's infinity, tested against 3.0e38, just under the largest float.
  hinge.SetLimits(qzJointLimits{0, -0.25f, 0.5f});
  EXPECT_GT(dJointGetHingeParam(hinge.GetOdeJoint(), dParamHiStop), 3.0e38);
  EXPECT_LT(dJointGetHingeParam(hinge.GetOdeJoint(), dParamLoStop), -3.0e38);
}

// A triangle that names a vertex beyond the list would make ODE read past
// it; it is kept in place (indices keep their meaning) but can touch nothing.
TEST_F(WeightlessWorldTest, MeshTrianglesWithMissingVerticesAreNeutralised) {
  LogCapture log;
  qzPhysicsTriMesh mesh;
  mesh.Vertices() = {qzVector3(-5.0f, 0.0f, -5.0f), qzVector3(5.0f, 0.0f, -5.0f), qzVector3(0.0f, 0.0f, 5.0f)};
  qzPhysicsTriangle good;
  // The order 0, 2, 1 makes the triangle face up, towards the sphere placed above it.
  good.index[0] = 0;
  good.index[1] = 2;
  good.index[2] = 1;
  qzPhysicsTriangle bad = good;
  // This index is above the signed 32-bit range, so a check made on signed values would see a
  // negative number and miss it.
  bad.index[1] = 3000000000u;
  mesh.Triangles() = {bad, good};
  mesh.Build();
  EXPECT_EQ(log.Count("Physics: 1 of 2 mesh triangles name missing vertices"), 1);
  // The lists can change after the build without touching what ODE reads.
  mesh.Vertices().clear();
  qzPhysicsSphere sphere(1.0f);
  // With radius 1 and its centre 0.5 above the triangle's inside, the sphere overlaps the good
  // face by 0.5.
  sphere.SetPosition(qzVector3(0.0f, 0.5f, 0.0f));
  EXPECT_TRUE(sphere.CollideWith(&mesh));
  // An empty mesh builds to nothing ODE can touch.
  mesh.Triangles().clear();
  // Clearing the list takes effect through this rebuild. The sphere has not moved, so losing the
  // contact shows the old triangles are gone.
  mesh.Build();
  EXPECT_FALSE(sphere.CollideWith(&mesh));
}

}  // namespace
