// Whole-world checks against answers worked out by hand: free fall, bounce
// and rest of a box and a sphere, and a body resting on a triangle mesh that
// OpenSCAD (a tool nobody here wrote) exported as STL.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/physics/physics_trimesh.h"
#include "tests/engine/physics/physics_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr float kEarthGravity = 9.81f;

// A box or a sphere body of mass 1, half size 0.5, tracked like a car.
struct Dropped {
  Dropped(qzPhysicsWorld& world, bool sphere, const qzVector3& position) : body(&world) {
    if (sphere) {
      geom = std::make_unique<qzPhysicsSphere>(0.5f);
    } else {
      geom = std::make_unique<qzPhysicsBox>(qzVector3(0.5f, 0.5f, 0.5f));
    }
    body.SetMass(1.0f);
    if (sphere) {
      body.SetSphereInertia(0.5f);
    } else {
      body.SetBoxInertia(qzVector3(0.5f, 0.5f, 0.5f));
    }
    body.SetGeom(geom.get());
    body.SetPosition(position);
    body.flags |= qzBodyTracked;
    body.Enable();
    geom->AddToWorld(&world);
  }
  qzPhysicsBody body;
  std::unique_ptr<qzPhysicsGeom> geom;
};

class RealCheckTest : public PhysicsWorldTest {
 protected:
  RealCheckTest() : ground(qzPlane{qzVector3(0.0f, 1.0f, 0.0f), 0.0f}) { ground.AddToWorld(&world); }

  // Steps until the body sleeps; returns how many slow steps in a row it
  // took, the one that put it to sleep included (-1: it never slept).
  int SlowStepsUntilSleep(qzPhysicsBody& body, int limit) {
    int slowSince = -1;
    for (int i = 0; i < limit; ++i) {
      world.Collide();
      world.Step(kStep);
      if (!body.IsEnabled()) return slowSince < 0 ? -1 : i - slowSince + 1;
      const qzVector3 v = body.GetLinearVel(), w = body.GetAngularVel();
      const bool slow = Dot(v, v) < 1.0f && Dot(w, w) < 1.0f;
      if (!slow) slowSince = -1;
      if (slow && slowSince < 0) slowSince = i;
    }
    return -1;
  }

  qzPhysicsPlane ground;
};

// ODE's step is semi-implicit Euler: after n steps of h the fall is
// g h^2 n (n + 1) / 2, which is the closed form g t^2 / 2 plus g h t / 2.
TEST_F(RealCheckTest, BodiesFallAsTheIntegratorsClosedFormSays) {
  for (bool sphere : {false, true}) {
    SCOPED_TRACE(sphere ? "sphere" : "box");
    Dropped dropped(world, sphere, qzVector3(sphere ? 5.0f : -5.0f, 60.0f, 0.0f));
    const int n = 150;
    for (int i = 0; i < n; ++i) {
      world.Collide();
      world.Step(kStep);
    }
    const float t = n * kStep;
    EXPECT_NEAR(dropped.body.GetLinearVel().y, -kEarthGravity * t, 1e-3f);
    EXPECT_NEAR(dropped.body.GetPosition().y, 60.0f - kEarthGravity * kStep * kStep * n * (n + 1) / 2.0f, 1e-3f);
    EXPECT_NEAR(dropped.body.GetPosition().y, 60.0f - kEarthGravity * t * t / 2.0f,
                kEarthGravity * kStep * t / 2.0f + 1e-3f);
  }
}

// With restitution e the body leaves the ground at e times its arrival speed
// and climbs back to e^2 of the height it fell, then comes to rest on the
// ground and sleeps after the rest time.
TEST_F(RealCheckTest, BodiesBounceThenRestAndSleep) {
  for (bool sphere : {false, true}) {
    SCOPED_TRACE(sphere ? "sphere" : "box");
    Journal journal;
    TestOwner owner("o", &journal);
    Dropped dropped(world, sphere, qzVector3(0.0f, 5.5f, 0.0f));
    dropped.geom->owner = &owner;
    owner.onContact = [](qzContactInfo& c) {
      c.bounce = 0.5f;
      return 1;
    };
    float arrival = 0.0f, departure = 0.0f, apex = 0.0f;
    bool bounced = false;
    for (int i = 0; i < 300 && !(bounced && dropped.body.GetLinearVel().y < 0.0f); ++i) {
      const float before = dropped.body.GetLinearVel().y;
      world.Collide();
      world.Step(kStep);
      const float after = dropped.body.GetLinearVel().y;
      if (!bounced && after > 0.0f) {
        bounced = true;
        arrival = -before;
        departure = after;
      }
      apex = std::max(apex, bounced ? dropped.body.GetPosition().y - 0.5f : 0.0f);
    }
    ASSERT_TRUE(bounced);
    EXPECT_NEAR(arrival, std::sqrt(2.0f * kEarthGravity * 5.0f), 0.15f);
    // Three QuickStep iterations with over-relaxation leave the impulse
    // within about a tenth of the exact answer (over for one contact point,
    // under for a box face's four).
    EXPECT_NEAR(departure, 0.5f * arrival, 0.15f * 0.5f * arrival);
    // The flight afterwards is ballistic again: from a little below the
    // ground (the depth the step let it sink) up to v^2 / 2g.
    EXPECT_NEAR(apex, departure * departure / (2.0f * kEarthGravity), 0.1f);

    EXPECT_EQ(SlowStepsUntilSleep(dropped.body, 1500), 76);
    EXPECT_NEAR(dropped.body.GetPosition().y, 0.5f, 0.01f);
    const qzVector3 up = qzVector3(0.0f, 1.0f, 0.0f).TransformNormal(dropped.body.GetRotation());
    EXPECT_NEAR(up.y, 1.0f, 1e-3f);
  }
}

// Reads the facets of an ASCII STL file as one triangle per facet.
bool ReadAsciiStl(const std::string& path, qzPhysicsTriMesh& mesh) {
  std::ifstream in(path);
  std::string word;
  while (in >> word) {
    if (word != "vertex") continue;
    qzVector3 v;
    if (!(in >> v.x >> v.y >> v.z)) return false;
    mesh.Vertices().push_back(v);
  }
  if (mesh.Vertices().empty() || mesh.Vertices().size() % 3 != 0) return false;
  for (uint32_t i = 0; i < mesh.Vertices().size(); i += 3) {
    qzPhysicsTriangle t;
    t.index[0] = i;
    t.index[1] = i + 1;
    t.index[2] = i + 2;
    mesh.Triangles().push_back(t);
  }
  return true;
}

// A slab whose top is at y = 1 with a tilted block and a dome on it, up
// along +y as the engine has it.
constexpr const char* kTerrainScad = R"(
union() {
  cube([40, 2, 40], center = true);
  translate([10, 1, 0]) rotate([0, 0, 20]) cube([10, 2, 10], center = true);
  translate([-12, 1, 12]) sphere(r = 3, $fn = 24);
}
)";

TEST_F(RealCheckTest, BodiesRestOnAMeshExportedByOpenScadAndSleep) {
  TempDir dir;
  {
    std::ofstream scad(dir.File("terrain.scad"));
    scad << kTerrainScad;
  }
  const std::string command = "openscad -o '" + dir.File("terrain.stl") + "' '" + dir.File("terrain.scad") + "' > '" +
                              dir.File("openscad.log") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(dir.File("openscad.log"));
  ground.RemoveFromWorld(&world);
  Journal journal;
  TestOwner meshOwner("m", &journal);
  qzPhysicsTriMesh terrain;
  ASSERT_TRUE(ReadAsciiStl(dir.File("terrain.stl"), terrain));
  const size_t triangles = terrain.Triangles().size();
  EXPECT_GT(triangles, 100u);
  terrain.Build();
  terrain.owner = &meshOwner;
  terrain.AddToWorld(&world);
  std::set<int32_t> offered;
  meshOwner.onTriangle = [&](qzTriangleContactInfo& info) { offered.insert(info.triangle); };

  for (bool sphere : {false, true}) {
    SCOPED_TRACE(sphere ? "sphere" : "box");
    Dropped dropped(world, sphere, qzVector3(sphere ? -5.0f : -8.0f, 4.0f, -8.0f));
    float lowest = 10.0f;
    int steps = 0;
    for (; steps < 1500 && dropped.body.IsEnabled(); ++steps) {
      world.Collide();
      world.Step(kStep);
      lowest = std::min(lowest, dropped.body.GetPosition().y);
    }
    EXPECT_FALSE(dropped.body.IsEnabled());
    EXPECT_GT(steps, 75);  // at least the rest time after landing
    EXPECT_NEAR(dropped.body.GetPosition().y, 1.5f, 0.01f);
    // It sinks at most the one step of travel at landing speed (7 m/s).
    EXPECT_GT(lowest, 1.38f);
  }
  ASSERT_FALSE(offered.empty());
  EXPECT_LT(*offered.rbegin(), static_cast<int32_t>(triangles));
}

}  // namespace
