// The triangle mesh's per-triangle dialogue: both owners are asked about
// every triangle a geom touches, the mesh's owner first; rays are not asked.
#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "engine/physics/physics_trimesh.h"
#include "tests/engine/physics/physics_fixture.h"

namespace {

// Two triangles 2 m apart in the plane y = 0 (owner "m"); ODE offers a
// triangle when its bounds meet the geom's.
class TriMeshTest : public PhysicsWorldTest {
 protected:
  TriMeshTest() : meshOwner("m", &journal), sphereOwner("s", &journal) {
    mesh.Vertices() = {qzVector3(-5.0f, 0.0f, -2.0f), qzVector3(-1.0f, 0.0f, -2.0f), qzVector3(-1.0f, 0.0f, 2.0f),
                       qzVector3(1.0f, 0.0f, -2.0f),  qzVector3(5.0f, 0.0f, -2.0f),  qzVector3(1.0f, 0.0f, 2.0f)};
    qzPhysicsTriangle first, second;
    // Counter-clockwise seen from above, so the faces point up.
    first.index[0] = 0, first.index[1] = 2, first.index[2] = 1;
    second.index[0] = 3, second.index[1] = 5, second.index[2] = 4;
    mesh.Triangles() = {first, second};
    mesh.Build();
    mesh.owner = &meshOwner;
    mesh.AddToWorld(&world);
    body.SetMass(1.0f);
    body.SetSphereInertia(1.5f);
    body.SetGeom(&sphere);
    body.Enable();
    sphere.owner = &sphereOwner;
    sphere.AddToWorld(&world);
    for (TestOwner* owner : {&meshOwner, &sphereOwner}) {
      owner->onTriangle = [this, owner](qzTriangleContactInfo& info) {
        asked.emplace_back(owner == &meshOwner ? 'm' : 's', info.triangle);
        EXPECT_EQ(info.ownGeom, owner == &meshOwner ? static_cast<qzPhysicsGeom*>(&mesh) : &sphere);
        if (rejects.count({asked.back().first, info.triangle})) info.accept = 0;
      };
    }
  }

  // Where a probe ray 10 long, cast from above the first triangle along
  // `way`, touches anything, the sphere's body moved out of its reach.
  std::vector<qzVector3> RayHits(const qzVector3& way) {
    TestOwner rayOwner("r", &journal);
    qzPhysicsRay ray(10.0f);
    ray.owner = &rayOwner;
    ray.flags |= qzGeomProbe | qzGeomPassive;
    ray.Set(qzVector3(-2.0f, 5.0f, -1.0f), way);
    ray.AddToWorld(&world);
    body.SetPosition(qzVector3(10.0f, 10.0f, 10.0f));
    std::vector<qzVector3> hits;
    rayOwner.onContact = [&](qzContactInfo& c) {
      hits.push_back(c.position);
      return 1;
    };
    ray.Collide();
    ray.RemoveFromWorld(&world);
    return hits;
  }

  Journal journal;
  TestOwner meshOwner;
  TestOwner sphereOwner;
  qzPhysicsTriMesh mesh;
  qzPhysicsBody body{&world};
  qzPhysicsSphere sphere{1.5f};
  std::vector<std::pair<char, int32_t>> asked;
  std::set<std::pair<char, int32_t>> rejects;
};

// ODE offers every triangle whose bounds in its tree meet the geom, so
// the test checks the order of the questions and that the triangles the
// sphere really touches are among them.
TEST_F(TriMeshTest, BothOwnersAreAskedAboutEachOfferedTriangle) {
  struct Case {
    const char* name;
    std::set<std::pair<char, int32_t>> rejects;
    qzVector3 position;
    std::set<int32_t> touched;
    bool contacts;
  };
  const Case cases[] = {
      {"one triangle", {}, qzVector3(-2.0f, 0.5f, -1.0f), {0}, true},
      {"the gap between them touches both", {}, qzVector3(0.0f, 0.5f, -1.0f), {0, 1}, true},
      {"the mesh's owner skips one", {{'m', 0}}, qzVector3(0.0f, 0.5f, -1.0f), {0, 1}, true},
      {"the mesh's owner skips both", {{'m', 0}, {'m', 1}}, qzVector3(0.0f, 0.5f, -1.0f), {0, 1}, false},
      {"the sphere's owner skips the touched one", {{'s', 0}}, qzVector3(-2.0f, 0.5f, -1.0f), {0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    journal.lines.clear();
    rejects = c.rejects;
    body.SetPosition(c.position);
    world.Collide();
    SCOPED_TRACE(testing::PrintToString(asked));
    std::set<int32_t> offered;
    for (size_t k = 0; k < asked.size(); ++k) {
      ASSERT_EQ(asked[k].first, 'm');  // the mesh's owner is asked first
      const int32_t triangle = asked[k].second;
      offered.insert(triangle);
      if (rejects.count({'m', triangle})) continue;
      ASSERT_LT(k + 1, asked.size());
      EXPECT_EQ(asked[++k], std::make_pair('s', triangle));
    }
    EXPECT_TRUE(std::includes(offered.begin(), offered.end(), c.touched.begin(), c.touched.end()));
    EXPECT_EQ(world.GetContactCount() > 0, c.contacts);
    EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "s collision"), c.contacts ? 1 : 0);
    world.Step(kStep);
  }
}

TEST_F(TriMeshTest, RaysHitTheMeshWithoutTriangleQuestions) {
  const std::vector<qzVector3> hits = RayHits(qzVector3(0.0f, -1.0f, 0.0f));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].y, 0.0f, 1e-5f);
  EXPECT_TRUE(asked.empty());
  // Neither side has a body: the hit is reported but makes no joint.
  EXPECT_EQ(world.GetContactCount(), 0);
}

// A ray given a direction the physics library cannot normalise (all zero,
// or not a number: a walker whose target stands at its eye, or a target's
// position from a damaged message) aborted the process; it looks straight
// down instead and finds the mesh below it.
TEST_F(TriMeshTest, ARayWithNoUsableDirectionLooksDown) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const qzVector3& way : {qzVector3(0.0f, 0.0f, 0.0f), qzVector3(nan, 0.0f, 1.0f)}) {
    const std::vector<qzVector3> hits = RayHits(way);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].y, 0.0f, 1e-5f);
  }
}

}  // namespace
