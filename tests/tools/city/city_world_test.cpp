// The sample city in the built game folder: made byte for byte from its text
// sources (so every build makes the same files), holding what the sources
// say, and read back by the python3-construct descriptions of the world and
// sky files, which are written apart from the engine's readers.
#include "tools/city/city_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/files/read_stream.h"
#include "engine/physics/physics_trimesh.h"
#include "tests/engine/physics/physics_fixture.h"
#include "tests/support/command_output.h"
#include "tests/tools/city/sample_city_sources.h"
#include "tools/models/qzm_writer.h"

namespace {

// An unset variable becomes an empty string, because building a std::string from the null that
// getenv returns would be undefined.
std::string Env(const char* name) { return std::getenv(name) ? std::getenv(name) : ""; }

// A model that cannot be read fails the test with its path, yet the caller still gets the mesh as
// it stands. ASSERT_TRUE cannot be used here, since it returns without a value and this function
// must return one.
qzMeshFile Mesh(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  qzMemoryReadStream stream(u"model", bytes.data(), static_cast<int32_t>(bytes.size()));
  qzMeshFile mesh;
  EXPECT_TRUE(ReadMeshFile(stream, qzMeshReadMode::Static, mesh)) << path;
  return mesh;
}

// Adds the two street-furniture meshes to the sources and game folder read by the base class, so
// that each test can call BuildCityWorld with the same three inputs.
class SampleCityTest : public SampleCityBuiltTest {
 protected:
  void SetUp() override {
    SampleCityBuiltTest::SetUp();
    // A fatal failure in the base SetUp leaves that function but not this one, so without this
    // check the models would be read after the sources had been refused.
    if (HasFatalFailure()) return;
    lamp = Mesh(std::string(CORVANTIS_CITY_WORK) + "/LampPost.QZM");
    pole = Mesh(std::string(CORVANTIS_CITY_WORK) + "/LightPole.QZM");
  }

  qzMeshFile lamp, pole;
};

TEST_F(SampleCityTest, TheBuiltFilesAreWhatItsSourcesMakeByteForByte) {
  // The world is built and written twice from the same inputs. Were those two results to differ,
  // the comparison with the file on disk below would pass or fail by chance.
  const std::vector<uint8_t> world = WriteWorldFile(BuildCityWorld(source, lamp, pole));
  EXPECT_EQ(WriteWorldFile(BuildCityWorld(source, lamp, pole)), world) << "the same sources make the same bytes";
  EXPECT_TRUE(Bytes(game + "/Maps/World.QZW") == world);
  // The size is part of the bytes: a sky built with another value than 20000 would not match the
  // file.
  EXPECT_TRUE(Bytes(game + "/Models/Sky.QZM") == WriteMeshFile(BuildSkyMesh(20000.0f)));
  EXPECT_EQ(Bytes(game + "/Skies/Evening1/Flare.OVS"), FlareFileBytes(source));
  EXPECT_EQ(Bytes(game + "/Skies/Evening1/Lighting.OVS"), LightingFileBytes(source, false));
  EXPECT_EQ(Bytes(game + "/Skies/Evening1/DynamicLighting.OVS"), LightingFileBytes(source, true));
}

TEST_F(SampleCityTest, TheWorldHoldsWhatItsSourcesSay) {
  const qzWorldFile w = BuildCityWorld(source, lamp, pole);
  EXPECT_EQ(w.format, 4);
  // Static objects: the ground, the road pieces, the buildings, each in a
  // buffer set, their triangles (and only theirs) the collision mesh.
  ASSERT_EQ(w.objects.size(), 1 + source.roads.size() + source.buildings.size());
  // The order is fixed: the ground at index 0, the roads from 1, then the buildings. Building
  // names count from 1, so with 12 buildings the last object is BUILDING_12. The fatal size check
  // above keeps these lookups in range.
  EXPECT_EQ(w.objects[0].name, u"GROUND");
  EXPECT_EQ(w.objects[1].name, u"ROAD_WestSouth");
  EXPECT_EQ(w.objects.back().name, u"BUILDING_" + qzWideFromUtf8(std::to_string(source.buildings.size())));
  // Counted per object through its model, three indices to a triangle: a part with 36 indices adds
  // 12. A model shared by two objects would count twice, as each object needs its own collision
  // triangles.
  size_t renderTriangles = 0;
  for (const qzWorldObjectRecord& o : w.objects)
    for (const qzWorldPartRecord& p : w.models.at(static_cast<size_t>(o.model)).parts) {
      EXPECT_GE(p.bufferSet, 0) << qzWideToUtf8(o.name) << " draws from the streaming pools";
      renderTriangles += static_cast<size_t>(p.indexCount / 3);
    }
  EXPECT_EQ(w.triangles.size(), renderTriangles);
  // As many distinct owners as objects, the lowest 0 and the highest the last index, leave no
  // gaps. With three objects the set can only be {0, 1, 2}, so each object has a triangle and no
  // triangle names an object that does not exist.
  std::set<int32_t> owners;
  for (const qzWorldTriangleRecord& t : w.triangles) owners.insert(t.object);
  EXPECT_EQ(owners.size(), w.objects.size());
  EXPECT_EQ(*owners.begin(), 0);
  EXPECT_EQ(*owners.rbegin(), static_cast<int32_t>(w.objects.size()) - 1);
  // The ground covers the world box.
  const qzBox& ground = w.models.at(0).box;
  // Compared exactly and across the ground plane alone; of the world's height it is asked merely
  // that it is not flat.
  EXPECT_EQ(ground.centre.x, w.worldBox.centre.x);
  EXPECT_EQ(ground.centre.z, w.worldBox.centre.z);
  EXPECT_EQ(ground.halfExtents.x, w.worldBox.halfExtents.x);
  EXPECT_EQ(ground.halfExtents.z, w.worldBox.halfExtents.z);
  EXPECT_GT(w.worldBox.halfExtents.y, 0.0f);

  // Road graphs: the same nodes in the same order; the second also has
  // every way back.
  ASSERT_EQ(w.roadGraph1.size(), source.roadNodes.size());
  // Fatal, because the loop below indexes both graphs with one counter.
  ASSERT_EQ(w.roadGraph2.size(), w.roadGraph1.size());
  std::set<int32_t> ids;
  for (size_t i = 0; i < w.roadGraph1.size(); ++i) {
    EXPECT_EQ(w.roadGraph1[i].id, w.roadGraph2[i].id);
    EXPECT_EQ(w.roadGraph1[i].position, w.roadGraph2[i].position);
    ids.insert(w.roadGraph1[i].id);
    // A link is an index into the node list, not a node's id. If node 2 of the first graph links
    // to 5, node 5 of the second must list 2. A link outside the list makes at() throw, which
    // fails the test.
    for (int32_t link : w.roadGraph1[i].links) {
      const auto& back = w.roadGraph2.at(static_cast<size_t>(link)).links;
      EXPECT_NE(std::find(back.begin(), back.end(), static_cast<int32_t>(i)), back.end());
    }
  }
  EXPECT_EQ(w.pathGraph.size(), source.walkNodes.size());
  EXPECT_EQ(w.decoGraph.size(), source.decoNodes.size());
  ASSERT_EQ(w.decoObjects.size(), 1u);
  EXPECT_GE(w.decoObjects[0].values.size(), 3u);
  // The values index the decoration graph, so each must lie below its node count.
  for (int32_t v : w.decoObjects[0].values) EXPECT_LT(v, static_cast<int32_t>(w.decoGraph.size()));

  // Lamps, then traffic-light poles naming their group, phase and node,
  // then the pick-ups, standing on the road without a collision box.
  const size_t knockable = source.lamps.size() + source.trafficLights.size();
  ASSERT_EQ(w.dynamics.size(), knockable + source.bonuses.size());
  std::vector<std::string> bonuses;
  // The dynamic objects are told apart by index: with 10 lamps and 4 traffic lights, 0 to 9 are
  // lamps, 10 to 13 poles, and pick-ups start at 14.
  for (size_t i = knockable; i < w.dynamics.size(); ++i) {
    const qzDynamicObjectRecord& d = w.dynamics[i];
    bonuses.push_back(qzWideToUtf8(d.name));
    EXPECT_EQ(d.collisionKind, 0) << bonuses.back();
    EXPECT_EQ(d.position.y, source.groundY) << bonuses.back();
    const qzBox& box = w.models[static_cast<size_t>(d.model)].box;
    // Centre minus half height is the underside of the box. A cube of 8 centred at height 4 gives
    // 4 - 4 = 0, so placing its origin at ground height rests it on the road.
    EXPECT_NEAR(box.centre.y - box.halfExtents.y, 0.0f, 1e-4f) << "stands on its origin";
  }
  EXPECT_EQ(bonuses, (std::vector<std::string>{"BONUS_A", "BONUS_B", "BONUS_C", "BONUS_R"}));
  std::set<int32_t> phases;
  for (size_t i = 0; i < knockable; ++i) {
    const qzDynamicObjectRecord& d = w.dynamics[i];
    EXPECT_EQ(d.collisionKind, 1);
    EXPECT_EQ(d.behaviour, 1) << "lamps and poles are knocked over";
    if (i < source.lamps.size()) {
      EXPECT_EQ(d.name.substr(0, 5), u"BULB_");
      EXPECT_EQ(d.tags, u"-LIGHTDECAL -LIGHTFLARE");
      continue;
    }
    const std::string name = qzWideToUtf8(d.name);
    // The name has fixed columns: the prefix in 0 to 14, the phase in 20 and 21, the node in 26 to
    // 28. The length check is fatal because substr throws when it starts beyond the end.
    ASSERT_EQ(name.size(), 29u) << name;
    EXPECT_EQ(name.substr(0, 15), "TRAFFICLITEJ01_") << name;
    phases.insert(std::stoi(name.substr(20, 2)));
    // The name holds the node's id rather than its index, hence the lookup in the ids gathered
    // from the road graph: "007" must find id 7.
    EXPECT_EQ(ids.count(std::stoi(name.substr(26, 3))), 1u) << name;
  }
  EXPECT_EQ(phases, (std::set<int32_t>{0, 1}));

  std::vector<std::string> markers;
  for (const qzTape& t : w.markers) markers.push_back(qzWideToUtf8(t.name));
  // Order and repeats count here, as the names are compared as a list; its 11 entries are the
  // markers=11 that the format description must report.
  EXPECT_EQ(markers, (std::vector<std::string>{"DROPPOINT", "DROPPOINT", "DROPPOINT EastNorth", "SOUND_EVENING_Traffic",
                                               "SOUND_Birds", "HOOKER_1", "HOOKER_2", "PARKED_1", "PARKED_2",
                                               "PARKED_3", "PARKED_4"}));
}

TEST_F(SampleCityTest, TheFormatDescriptionsReadTheBuiltFiles) {
  // Supplies the expected counts, while the script reads the file on disk, so a mistake shared by
  // the engine's writer and reader can still show up.
  const qzWorldFile w = BuildCityWorld(source, lamp, pole);
  const std::string tests = Env("CORVANTIS_SOURCE_DIR") + "/tests/world/";
  const std::string counts = CommandOutput("/usr/bin/python3 " + tests + "qzw_format.py " + game + "/Maps/World.QZW");
  const std::string want =
      "format=4 vertices=" + std::to_string(w.vertices.size()) + " triangles=" + std::to_string(w.triangles.size()) +
      " road1=" + std::to_string(source.roadNodes.size()) + " road2=" + std::to_string(source.roadNodes.size()) +
      " pedestrians=" + std::to_string(source.walkNodes.size()) +
      " decoration=" + std::to_string(source.decoNodes.size()) + " decoObjects=1 pool=0";
  // substr stops at the end of a shorter string, so a script that printed nothing fails as a plain
  // mismatch instead of throwing.
  EXPECT_EQ(counts.substr(0, want.size()), want);
  // The pick-ups are subtracted because they have no collision box. The closing newline pins the
  // last number, or markers=11 would also match 110.
  EXPECT_NE(
      counts.find(" objects=" + std::to_string(w.objects.size()) + " dynamics=" + std::to_string(w.dynamics.size()) +
                  " boxes=" + std::to_string(w.dynamics.size() - source.bonuses.size()) + " markers=11\n"),
      std::string::npos)
      << counts;

  const std::string sky = game + "/Skies/Evening1/";
  const std::string ovs = CommandOutput("/usr/bin/python3 " + tests + "ovs_format.py " + sky + "Flare.OVS " + sky +
                                        "Lighting.OVS " + sky + "DynamicLighting.OVS");
  // Position 0 means that the output must begin with this text. The fractions are floats printed
  // to nine digits, so 0.6 appears as 0.600000024.
  EXPECT_EQ(ovs.find("length=19 mark=268435456 flare=0.600000024,0.5,-0.300000012\nlength=235 version=1 "), 0u) << ovs;
  EXPECT_NE(ovs.find("\nlength=235 version=1 light0="), std::string::npos) << ovs;
  EXPECT_NE(ovs.find("fog=1,0.550000012,0.419999987,0.400000006,1,1\n"), std::string::npos) << ovs;
}

TEST(SampleCityLights, TheStoredQuaternionTurnsZOntoTheLightsDirection) {
  // What the engine does with a stored light: (0, 0, 1) turned by the
  // rotation of (-x, -y, -z, w).
  for (const qzVector3& direction :
       {qzVector3(-0.6f, -0.5f, 0.3f), qzVector3(0, -1, 0), qzVector3(0, 0, 1), qzVector3(0, 0, -2)}) {
    // The four directions cover a general one, a quarter turn, no turn, and a half turn, where the
    // cross product with z vanishes and gives no axis. The last has length 2, so the input need
    // not be normalised.
    const qzQuaternion q = LightQuaternion(direction);
    qzMatrix m;
    m.FromQuaternionTranslation(qzQuaternion(-q.x, -q.y, -q.z, q.w), qzVector3::Zero);
    const qzVector3 got = qzVector3(0, 0, 1).TransformNormal(m);
    // The turned axis keeps length 1, so the direction is normalised before comparing: (0, 0, -2)
    // becomes (0, 0, -1).
    qzVector3 want = direction;
    want.Normalize();
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
  }
}

// A car thrown off the streets (overshooting a corner, off a wall it
// climbed) runs on across the ground towards the city's edge: the wall round
// the ground stops it there, where it would otherwise drive off into the void.
TEST_F(SampleCityTest, ACarDrivenTowardsEachEdgeOfTheGroundStaysInTheCity) {
  const qzWorldFile w = BuildCityWorld(source, lamp, pole);
  const qzCityRect& r = source.ground;
  const float g = source.groundY;
  qzPhysicsWorld world;
  world.CreateSpace(w.worldBox, 4);
  world.SetGravity(qzVector3(0.0f, -147.15f, 0.0f));
  qzPhysicsTriMesh city;
  city.Vertices() = w.vertices;
  for (const qzWorldTriangleRecord& t : w.triangles) {
    qzPhysicsTriangle triangle;
    triangle.index[0] = static_cast<uint32_t>(t.a);
    triangle.index[1] = static_cast<uint32_t>(t.b);
    triangle.index[2] = static_cast<uint32_t>(t.c);
    city.Triangles().push_back(triangle);
  }
  // Build comes once the vertices and triangles are all in place.
  city.Build();
  city.SetCategoryBits(1);
  // The city asks for no collisions itself; the box's mask of 7 includes the city's category 1.
  city.SetCollideBits(0);
  city.AddToWorld(&world);
  // From the ends of the streets nearest each edge, straight at it.
  const struct {
    const char* edge;
    qzVector3 start, velocity;
  } runs[] = {{"north", {0, g + 5, -900}, {0, 0, -300}},
              {"west", {-20, g + 5, 300}, {-300, 0, 0}},
              {"east", {620, g + 5, -300}, {300, 0, 0}},
              {"south", {450, g + 5, 320}, {0, 0, 300}}};
  // Like a car's chassis, the box slides without friction.
  TestOwner car("car", nullptr);
  car.onContact = [](qzContactInfo& contact) {
    // With friction the box could lose its speed before it reached the edge, and the run would
    // pass without trying the wall.
    contact.friction = 0.0f;
    return 1;
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.edge);
    qzPhysicsBody body(&world);
    qzPhysicsBox box(qzVector3(7.0f, 4.0f, 14.0f));
    box.SetCategoryBits(0x204);
    box.SetCollideBits(7);
    box.owner = &car;
    body.SetMass(120.0f);
    body.SetBoxInertia(box.GetHalfExtents());
    body.SetGeom(&box);
    body.SetPosition(run.start);
    body.SetLinearVel(run.velocity);
    body.Enable();
    box.AddToWorld(&world);
    // 300 steps of 1/75 s make 4 s. At 300 units a second the box moves 4 units a step and,
    // unhindered, would travel 1200. Collide goes before Step so that each step has the contacts
    // of the current positions.
    for (int step = 0; step < 75 * 4; ++step) {
      world.Collide();
      world.Step(1.0f / 75.0f);
    }
    const qzVector3 p = body.GetPosition();
    // The box starts at g + 5, so a height below g - 10 means that it fell through the ground or
    // past its edge.
    EXPECT_GT(p.y, g - 10.0f) << "still on the ground";
    EXPECT_TRUE(p.x > r.x1 && p.x < r.x2 && p.z > r.z1 && p.z < r.z2) << p.x << ", " << p.z;
    // The box leaves the world and the body lets go of it before both locals are destroyed at the
    // end of the run, so the next run meets no stale geometry.
    box.RemoveFromWorld(&world);
    body.SetGeom(nullptr);
  }
}

}  // namespace
