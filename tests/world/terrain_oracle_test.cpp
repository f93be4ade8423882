// Ground nobody here made: Debian's assimp test terrain, exported to OBJ by
// assimp, is the world's collision mesh. Where lamps lay their pools, where
// traffic lights find the ground, which road a drop point names and where
// things come to rest are checked against the height and normal under each
// point, worked out straight from the OBJ.
#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/world/world_fixture.h"
#include "tools/models/obj_mesh.h"
#include "world/city/world_light.h"
#include "world/environment/traffic_light.h"

namespace {

constexpr float kScale = 10.0f;  // the terrain is 160 x 160 with heights of +-20

struct Ground {
  std::vector<qzVector3> vertices;  // world space: y up
  std::vector<std::array<int32_t, 3>> triangles;

  // Height and unit normal of the triangle under (x, z); false off the terrain.
  bool Under(float x, float z, float& height, qzVector3& normal) const {
    for (const auto& t : triangles) {
      const qzVector3 &a = vertices[t[0]], &b = vertices[t[1]], &c = vertices[t[2]];
      const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
      if (d == 0.0f) continue;
      const float u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
      const float v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
      if (u < -1e-5f || v < -1e-5f || u + v > 1.0f + 1e-5f) continue;
      height = u * a.y + v * b.y + (1.0f - u - v) * c.y;
      (b - a).Cross(c - a, normal);
      normal.Normalize();
      if (normal.y < 0.0f) normal = normal * -1.0f;
      return true;
    }
    return false;
  }

  // The distance from p to the nearest point of the terrain.
  float Distance(const qzVector3& p) const {
    float best = 1e30f;
    for (const auto& t : triangles)
      best = std::min(best, TriangleDistance(p, vertices[t[0]], vertices[t[1]], vertices[t[2]]));
    return best;
  }

  // The closest point of a triangle, region by region (Ericson, Real-Time
  // Collision Detection, 5.1.5).
  static float TriangleDistance(const qzVector3& p, const qzVector3& a, const qzVector3& b, const qzVector3& c) {
    const qzVector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return Length(p - a);
    const qzVector3 bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return Length(p - b);
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return Length(p - (a + ab * (d1 / (d1 - d3))));
    const qzVector3 cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return Length(p - c);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return Length(p - (a + ac * (d2 / (d2 - d6))));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
      return Length(p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)))));
    const float denom = 1.0f / (va + vb + vc);
    return Length(p - (a + ab * (vb * denom) + ac * (vc * denom)));
  }
  static float Length(const qzVector3& v) { return std::sqrt(Dot(v, v)); }
};

class TerrainTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Run("assimp export /usr/share/assimp/models/HMP/terrain.hmp terrain.obj -tri");
    std::ifstream in("terrain.obj");
    std::stringstream text;
    text << in.rdbuf();
    qzObjModel obj;
    std::string error;
    ASSERT_TRUE(ReadObj(text.str(), obj, error)) << error;
    ASSERT_EQ(obj.triangles.size(), 2048u) << "the terrain as assimp gives it";
    // z up in the file: (x, y, z) becomes (x, z, y), centred and scaled.
    for (const qzVector3& p : obj.positions)
      ground.vertices.push_back(qzVector3(p.x - 80.0f, p.z, p.y - 80.0f) * kScale);
    for (auto t : obj.triangles) {
      qzVector3 n;
      (ground.vertices[t[1]] - ground.vertices[t[0]]).Cross(ground.vertices[t[2]] - ground.vertices[t[0]], n);
      if (n.y < 0.0f) std::swap(t[1], t[2]);  // faces up, as a world tool exports ground
      ground.triangles.push_back(t);
    }
  }

  // The terrain as collision, its west half the road "West", its east half "East".
  qzWorldFile TerrainWorld() {
    qzWorldFile w = GroundWorld();
    w.vertices = ground.vertices;
    w.triangles.clear();
    for (const auto& t : ground.triangles) {
      const float x = (ground.vertices[t[0]].x + ground.vertices[t[1]].x + ground.vertices[t[2]].x) / 3.0f;
      w.triangles.push_back({t[0], t[1], t[2], x < 0.0f ? 0 : 1});
    }
    w.worldBox = {{0, 0, 0}, {800, 500, 800}};
    w.objects = {StaticRecord(u"ROAD_West", {0, 0, 0}), StaticRecord(u"ROAD_East", {0, 0, 0})};
    return w;
  }

  Ground ground;
};

const qzVector2 kPoints[] = {{-512.5f, -333.0f}, {-105.0f, 412.0f}, {37.0f, -608.0f}, {333.3f, 95.5f},
                             {611.0f, 611.0f},   {-700.0f, 12.0f},  {0.5f, 0.5f},     {250.0f, -250.0f}};

TEST_F(TerrainTest, LampPoolsLieOnTheGroundUnderEachLamp) {
  qzWorldFile w = TerrainWorld();
  for (const qzVector2& p : kPoints)
    w.dynamics.push_back(DynamicRecord(u"LAMP", {p.x, 300.0f, p.y}, 0, 0, u"-LIGHTDECAL -LIGHTFLARE"));
  WriteWorld(w);
  LoadAll();
  ASSERT_EQ(qzWorldLightList.size(), std::size(kPoints));
  for (size_t i = 0; i < std::size(kPoints); ++i) {
    SCOPED_TRACE(i);
    float height = 0.0f;
    qzVector3 n;
    ASSERT_TRUE(ground.Under(kPoints[i].x, kPoints[i].y, height, n));
    const qzWorldLight& lamp = *qzWorldLightList[i];
    ASSERT_EQ(lamp.decalShown, 1);
    // The pool's centre is the hit raised 1.6 along the normal, and its
    // corners lie in the ground's plane there.
    const qzVector3 centre = (lamp.decal.corners[0] + lamp.decal.corners[3]) * 0.5f;
    const qzVector3 hit(kPoints[i].x, height, kPoints[i].y);
    const qzVector3 expected = hit + n * 1.6f;
    EXPECT_NEAR(centre.x, expected.x, 0.05f);
    EXPECT_NEAR(centre.y, expected.y, 0.05f);
    EXPECT_NEAR(centre.z, expected.z, 0.05f);
    for (const qzVector3& corner : lamp.decal.corners) EXPECT_NEAR(Dot(corner - centre, n), 0.0f, 0.05f);
  }
}

TEST_F(TerrainTest, TrafficLightRaysFindTheGroundUnderTheirLastLamp) {
  qzWorldFile w = TerrainWorld();
  w.roadGraph1 = {{1, {0, 0, 0}, 1, {}, 0}};
  w.roadGraph2 = w.roadGraph1;
  for (const qzVector2& p : kPoints) {
    float height = 0.0f;
    qzVector3 n;
    ASSERT_TRUE(ground.Under(p.x, p.y, height, n));
    w.dynamics.push_back(DynamicRecord(u"TRAFFICLITE001_STATE00_BOX001", {p.x, height + 60.0f, p.y}, 1, 2));
  }
  WriteWorld(w);
  LoadAll();
  const auto& lights = qzTLGroupList.at(0)->lights;
  ASSERT_EQ(lights.size(), std::size(kPoints));
  for (size_t i = 0; i < lights.size(); ++i) {
    SCOPED_TRACE(i);
    // Every lamp finds ground within 100; the green one, lowest and last, decides.
    const qzVector3& green = lights[i]->lampPositions[2];
    float height = 0.0f;
    qzVector3 n;
    ASSERT_TRUE(ground.Under(green.x, green.z, height, n));
    const qzVector3 centre = (lights[i]->redDecal.corners[0] + lights[i]->redDecal.corners[3]) * 0.5f;
    EXPECT_NEAR(centre.y, height + 1.6f * n.y, 0.05f);
    EXPECT_NEAR(centre.x, green.x + 1.6f * n.x, 0.05f);
    EXPECT_EQ(Dynamic(i).lightDecal, 1);
  }
}

TEST_F(TerrainTest, DropPointsNameTheRoadWithinReach) {
  qzWorldFile w = TerrainWorld();
  std::vector<qzWideString> expected;
  for (const qzVector2& p : kPoints) {
    if (std::fabs(p.x) < 120.0f) continue;  // near the border both roads are in reach
    float height = 0.0f;
    qzVector3 n;
    ASSERT_TRUE(ground.Under(p.x, p.y, height, n));
    w.markers.push_back({u"DROPPOINT", {p.x, height + 20.0f, p.y}, {}});
    expected.push_back(p.x < 0.0f ? u"West" : u"East");
    // 150 above the terrain's highest point: no ground within the sphere's 100 units.
    w.markers.push_back({u"DROPPOINT", {p.x, 20.0f * kScale + 150.0f, p.y}, {}});
    expected.push_back(u"");
  }
  WriteWorld(w);
  LoadAll();
  ASSERT_EQ(Contents().markers.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Contents().markers[i].name, expected[i]) << i;
}

TEST_F(TerrainTest, ThingsComeToRestOnTheGroundAndBelowItMeetTheCatchPlane) {
  WriteWorld(TerrainWorld());
  LoadAll();
  qzPhysicsWorld& physics = World().Physics();
  struct Box {
    qzPhysicsBody body;
    qzPhysicsSphere ball;
    Box(qzPhysicsWorld& world, const qzVector3& p) : body(&world), ball(2.0f) {
      ball.SetCategoryBits(0x204);
      ball.SetCollideBits(0xFFFFFFFF);
      body.SetGeom(&ball);
      body.SetMass(10.0f);
      body.SetSphereInertia(2.0f);
      body.SetPosition(p);
      body.Enable();
      ball.AddToWorld(&world);
    }
  };
  std::vector<std::unique_ptr<Box>> above;
  for (const qzVector2& p : kPoints) {
    float height = 0.0f;
    qzVector3 n;
    ASSERT_TRUE(ground.Under(p.x, p.y, height, n));
    above.push_back(std::make_unique<Box>(physics, qzVector3(p.x, height + 20.0f, p.y)));
  }
  Box under(physics, {0, -300.0f, 0});
  // A ball of radius 2 rolls down the slopes keeping its centre 2 from the
  // nearest ground, sinking in no more than the one step of its landing
  // (about 1 unit at 77 units a second).
  std::vector<float> nearest(above.size(), 1e9f);
  std::vector<int> touching(above.size(), 0);
  for (int step = 0; step < 150; ++step) {
    physics.Collide();
    physics.Step(1.0f / 75.0f);
    if (step % 3 != 0) continue;
    for (size_t i = 0; i < above.size(); ++i) {
      const float d = ground.Distance(above[i]->body.GetPosition());
      nearest[i] = std::min(nearest[i], d);
      touching[i] += d < 2.5f;
    }
  }
  for (size_t i = 0; i < above.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(nearest[i], 1.0f) << "sank into the ground";
    EXPECT_GT(touching[i], 7) << "never rested on the ground";
  }
  EXPECT_NEAR(under.body.GetPosition().y, -360.0f + 2.0f, 0.5f) << "the catch plane holds what fell through";
}

}  // namespace
