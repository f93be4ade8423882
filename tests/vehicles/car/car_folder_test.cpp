/*
 * Checks what a full load takes from a car's own folder: box, wheels and axles from the chassis
 * nodes, mount points from its tapes, and the skins, model lists and cameras from the files beside
 * it. SetUp writes a good Kart.QZC, so each Kart test only has to fill Vehicles/Kart, mostly with
 * a chassis built in memory, before it calls Load and looks at the type and the log. The last test
 * instead loads the sample car through the catalogue, from the game folder named by
 * CORVANTIS_GAME_DIR, and fails if that is not set.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/log_capture.h"
#include "tests/vehicles/car_test_support.h"
#include "tools/models/qzm_writer.h"
#include "tools/vehicles/car_file_writers.h"
#include "vehicles/car/car_type.h"

using namespace cartest;

namespace {

// Position places the node in the chassis, while the box is a centre and half sizes around that
// position: a box of {0, 1, 0}, {4, 1, 4} on a node at height 8 spans heights 8 to 10.
struct ChassisNode {
  const char16_t* name;
  qzVector3 position;
  qzBox box;  // the node's group box, in the node's frame
};

// A chassis of bare nodes and tapes: the car type reads no geometry.
std::vector<uint8_t> Chassis(const std::vector<ChassisNode>& nodes, const std::vector<qzTape>& tapes) {
  qzMeshFile file;
  for (const ChassisNode& n : nodes) {
    qzMeshFileGroup group;
    group.box = n.box;
    group.name = n.name;
    file.groups.push_back(group);
    qzMeshFileNode node;
    node.name = n.name;
    node.position = n.position;
    node.scale = qzVector3(1, 1, 1);
    // Every node gets a group of its own, pushed just before it, so the last index is the right
    // one. Pushing the node first would not hurt, but taking the index before the group is added
    // would point one too low.
    node.group = static_cast<int32_t>(file.groups.size()) - 1;
    file.nodes.push_back(node);
  }
  file.tapes = tapes;
  return WriteMeshFile(file);
}

// Wheels 1 and 2 are the front pair at z = -9, 3 and 4 the rear pair. Wheel 3 hangs lower than the
// others, so that the box and the rear axle show whether its height was used, and the mixed case
// of Wheel_2 checks that names match in any case. Tests rely on this order when they erase or
// index a wheel.
std::vector<ChassisNode> Wheels() {
  const qzBox tyre{{0, 0, 0}, {1, 2.5f, 2.5f}};
  return {{u"WHEEL_1", {-7, 2, -9}, tyre},
          {u"Wheel_2", {7, 2, -9}, tyre},
          {u"WHEEL_3", {-7, 1.5f, 9}, tyre},
          {u"WHEEL_4", {7, 2, 9}, tyre}};
}

class CarFolder : public CarFolderTest {
 protected:
  void SetUp() override {
    CarFolderTest::SetUp();
    WriteBytes("Vehicles/Kart.QZC", WriteCarDefinition(SampleValues(), 6));
  }
  std::unique_ptr<qzCarType> Load() {
    auto type = std::make_unique<qzCarType>();
    // The folder searched is the file's name without its extension, so Kart.QZC goes with
    // Vehicles/Kart.
    type->Load(u"Kart.QZC", false);
    return type;
  }
};

}  // namespace

TEST_F(CarFolder, ChassisNodesGiveTheBoxWheelsAndAxles) {
  std::vector<ChassisNode> nodes = Wheels();
  nodes.push_back({u"CAR", {0, 0, 0}, {{0, 5, 0}, {6, 3, 12}}});
  nodes.push_back({u"car_roof", {0, 8, 0}, {{0, 1, 0}, {4, 1, 4}}});  // upper-cased, it begins with CAR
  nodes.push_back({u"SPOILER", {0, 30, 0}, {{0, 0, 0}, {1, 1, 1}}});  // no part of the box
  WriteBytes("Vehicles/Kart/Chassis1.QZM", Chassis(nodes, {}));
  LogCapture log;
  auto type = Load();
  EXPECT_TRUE(type->IsUsable()) << type->faults;
  // x and z from the CAR nodes; the bottom reaches the lowest wheel centre (1.5).
  EXPECT_EQ(type->boxCentre, qzVector3(0, 5.75f, 0));
  // The body spans heights 2 to 8, the roof lifts the top to 10 and the third wheel's centre
  // lowers the bottom to 1.5: half of 8.5 is 4.25, around a centre of 5.75. Had the spoiler
  // counted, the top would be 31.
  EXPECT_EQ(type->boxHalfSize, qzVector3(6, 4.25f, 12));
  EXPECT_EQ(type->wheelPosition[1], qzVector3(7, 2, -9));
  EXPECT_EQ(type->wheelPosition[2], qzVector3(-7, 1.5f, 9));
  // The radius is the tyre box's half size across the axle, 2.5, and not its half width of 1.
  for (float radius : type->wheelRadius) EXPECT_EQ(radius, 2.5f);
  EXPECT_EQ(type->frontAxleCentre, qzVector3(0, 2, -9));
  // Midway between the wheels of the pair: heights 1.5 and 2 give 1.75. The wheel base centre
  // below is midway between the two axles, (2 + 1.75) / 2 = 1.875.
  EXPECT_EQ(type->rearAxleCentre, qzVector3(0, 1.75f, 9));
  EXPECT_EQ(type->wheelBaseCentre, qzVector3(0, 1.875f, 0));
  EXPECT_EQ(type->chassisModels, std::vector<qzWideString>{u"Vehicles\\Kart\\Chassis1.QZM"});
  EXPECT_EQ(type->wreckModel, u"Vehicles\\Kart\\Stuk.QZM");
  EXPECT_FALSE(log.Saw("has no"));
}

TEST_F(CarFolder, ATypeWithoutBodyOrWheelNodesIsFlaggedAndNamed) {
  struct Case {
    const char* what;
    std::vector<ChassisNode> nodes;
    uint32_t faults;
    std::vector<std::string> lines;
  };
  std::vector<ChassisNode> noThird = Wheels();
  // Index 2 is WHEEL_3. One absent wheel is enough to set the wheel fault, and CARBODY counts as a
  // body because it begins with CAR, so this row expects no body fault.
  noThird.erase(noThird.begin() + 2);
  noThird.push_back({u"CARBODY", {}, {{0, 5, 0}, {6, 3, 12}}});
  const std::vector<Case> cases = {
      {"no CAR node", Wheels(), qzCarTypeNoBody, {"Car Kart has no CAR node in its chassis"}},
      {"no WHEEL_3", noThird, qzCarTypeNoWheel, {"Car Kart has no WHEEL_3 node in its chassis"}},
      {"no chassis", {}, qzCarTypeNoBody | qzCarTypeNoWheel, {"no CAR node", "no WHEEL_1", "no WHEEL_4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the chassis of the row before would still be there for the "no chassis" row,
    // which writes none.
    std::filesystem::remove_all(Path("Vehicles/Kart"));
    if (!c.nodes.empty()) WriteBytes("Vehicles/Kart/Chassis1.QZM", Chassis(c.nodes, {}));
    LogCapture log;
    auto type = Load();
    EXPECT_EQ(type->faults, c.faults);
    for (const std::string& line : c.lines) EXPECT_TRUE(log.Saw(line)) << line;
    EXPECT_EQ(type->skins.size(), 1u) << "the rest of the folder still loads";
  }
}

TEST_F(CarFolder, TapesMarkTheMountPoints) {
  std::vector<ChassisNode> nodes = Wheels();
  nodes.push_back({u"CAR", {}, {{0, 5, 0}, {6, 3, 12}}});
  // A tape runs from its first point to its second. The first becomes the mount, and where a
  // direction is kept it is the unit vector between them: Rocket_3 goes from (1, 2, 3) to (1, 2,
  // 1), which gives (0, 0, -1). The lamps have an empty second point since only their place is
  // read. The last three rockets carry numbers outside 1 to 32 or none, and must add no mount.
  const std::vector<qzTape> tapes = {
      {u"Rocket_3", {1, 2, 3}, {1, 2, 1}},     {u"mine", {0, 1, 11}, {0, 1, 12}},
      {u"MISSILE", {0, 9, 0}, {0, 9, -4}},     {u"ChainGun", {2, 6, -10}, {2, 6, -12}},
      {u"Driver", {0, 7, 1}, {0, 7, 0}},       {u"Boost_L", {-2, 4, 12}, {-2, 4, 13}},
      {u"BOOST_R", {2, 4, 12}, {2, 4, 13}},    {u"Cop_Red1", {-1, 10, 0}, {-1, 10, 3}},
      {u"COP_BLUE1", {1, 10, 0}, {1, 14, 0}},  {u"Trail_1", {3, 3, 12}, {3, 3, 13}},
      {u"HeadLight_L", {-4, 5, -12}, {}},      {u"BRAKELIGHT_1", {-4, 5, 12}, {}},
      {u"RearLight", {4, 5, 12}, {}},          {u"Flamer_L", {-3, 4, -12}, {-3, 4, -15}},
      {u"FLAMER_R", {3, 4, -12}, {3, 4, -15}}, {u"ROCKET_0", {}, {0, 0, -1}},
      {u"ROCKET_33", {}, {0, 0, -1}},          {u"ROCKET_X", {}, {0, 0, -1}},
  };
  WriteBytes("Vehicles/Kart/Chassis1.QZM", Chassis(nodes, tapes));
  LogCapture log;
  auto type = Load();

  // A lone Rocket_3 makes three mounts; the two before it have no tape.
  ASSERT_EQ(type->rockets.size(), 3u);
  EXPECT_EQ(type->rockets[2].point, qzVector3(1, 2, 3));
  EXPECT_EQ(type->rockets[2].direction, qzVector3(0, 0, -1));
  // The log counts mounts from 0 while tapes count from 1: Rocket_0 and Rocket_1 here are the
  // absent tapes Rocket_1 and Rocket_2, and Rocket_2 would be the tape that was found. The refused
  // ROCKET_0 tape has nothing to do with these lines.
  EXPECT_EQ(log.Count("Missing tape Rocket_0 in Kart"), 1);
  EXPECT_EQ(log.Count("Missing tape Rocket_1 in Kart"), 1);
  EXPECT_EQ(log.Count("Missing tape Rocket_2"), 0);
  for (const char* bad : {"ROCKET_0", "ROCKET_33", "ROCKET_X"})
    EXPECT_EQ(log.Count(std::string("Car Kart: tape ") + bad + " names no rocket from 1 to 32"), 1) << bad;

  EXPECT_EQ(type->minePoint, qzVector3(0, 1, 11)) << "a lower-case name is matched";
  EXPECT_EQ(type->missilePoint, qzVector3(0, 9, 0));
  EXPECT_EQ(type->missileDirection, qzVector3(0, 0, -1));
  EXPECT_EQ(type->minigunStart, qzVector3(2, 6, -10));
  EXPECT_EQ(type->minigunEnd, qzVector3(2, 6, -12));
  EXPECT_EQ(type->driverSeat, qzVector3(0, 7, 1));
  EXPECT_EQ(type->boostFlames, (std::vector<qzVector3>{{-2, 4, 12}, {2, 4, 12}}));
  ASSERT_EQ(type->sirens.size(), 2u);
  EXPECT_EQ(type->sirens[0].point, qzVector3(-1, 10, 0));
  // A siren's length is the distance between its tape's ends, here z from 0 to 3; the blue one
  // runs from height 10 to 14 and gets 4. Colour 0 is red and 1 is blue, taken from the tape's
  // name.
  EXPECT_EQ(type->sirens[0].length, 3.0f);
  EXPECT_EQ(type->sirens[0].colour, 0);
  EXPECT_EQ(type->sirens[1].length, 4.0f);
  EXPECT_EQ(type->sirens[1].colour, 1);
  EXPECT_EQ(type->trails, std::vector<qzVector3>{qzVector3(3, 3, 12)});
  ASSERT_EQ(type->headlights.size(), 1u);
  EXPECT_EQ(type->headlights[0].point, qzVector3(-4, 5, -12));
  EXPECT_EQ(type->headlights[0].colour.a, 1.0f);
  EXPECT_EQ(type->headlights[0].colour.r, 1.0f);
  EXPECT_EQ(type->brakeLights.size(), 1u);
  EXPECT_EQ(type->rearLights.size(), 1u);
  ASSERT_EQ(type->flamers.size(), 2u);
  EXPECT_EQ(type->flamers[1].point, qzVector3(3, 4, -12));
  EXPECT_EQ(type->flamers[1].direction, qzVector3(0, 0, -1));
}

TEST_F(CarFolder, OnlyTheFirstChassisFileMeasuresTheType) {
  // The damaged look carries the same tapes again, a wider body and a tape
  // of its own; none of it reaches the type, so no mount list doubles.
  std::vector<ChassisNode> whole = Wheels();
  whole.push_back({u"CAR", {}, {{0, 5, 0}, {6, 3, 12}}});
  std::vector<ChassisNode> dented = Wheels();
  dented.push_back({u"CAR", {}, {{0, 5, 0}, {9, 3, 15}}});
  const std::vector<qzTape> tapes = {
      {u"Flamer_L", {-3, 4, -12}, {-3, 4, -15}}, {u"Flamer_R", {3, 4, -12}, {3, 4, -15}},
      {u"Boost_1", {0, 4, 12}, {0, 4, 13}},      {u"Headlight_1", {-4, 5, -12}, {-4, 5, -13}},
      {u"Rocket_1", {-2, 8, -11}, {-2, 8, -12}}, {u"Rocket_2", {2, 8, -11}, {2, 8, -12}}};
  // Starts as a copy, so a loader that read both files would double the flamers to 4, and the two
  // tapes added next would show as a trail and a third rocket.
  std::vector<qzTape> dentedTapes = tapes;
  dentedTapes.push_back({u"Trail_1", {3, 3, 12}, {3, 3, 13}});
  dentedTapes.push_back({u"Rocket_3", {0, 9, -11}, {0, 9, -12}});
  WriteBytes("Vehicles/Kart/Chassis1.QZM", Chassis(whole, tapes));
  WriteBytes("Vehicles/Kart/Chassis2.QZM", Chassis(dented, dentedTapes));
  auto type = Load();
  ASSERT_EQ(type->chassisModels.size(), 2u);
  // Width 6 and length 12 are the whole chassis's; the dented one would give 9 and 15.
  EXPECT_EQ(type->boxHalfSize.x, 6.0f);
  EXPECT_EQ(type->boxHalfSize.z, 12.0f);
  EXPECT_EQ(type->flamers.size(), 2u);
  EXPECT_EQ(type->boostFlames.size(), 1u);
  EXPECT_EQ(type->headlights.size(), 1u);
  EXPECT_TRUE(type->trails.empty());
  ASSERT_EQ(type->rockets.size(), 2u);
  EXPECT_EQ(type->rockets[1].point, qzVector3(2, 8, -11));
}

TEST_F(CarFolder, MissingTapesLeaveTheMountDefaults) {
  // No wheels either: the type is flagged for that, yet its mounts still have their defaults.
  WriteBytes("Vehicles/Kart/Chassis1.QZM", Chassis({{u"CAR", {}, {{0, 5, 0}, {6, 3, 12}}}}, {}));
  auto type = Load();
  EXPECT_EQ(type->missilePoint, qzVector3(0, 10, 0));
  // Normalized here as the type's default is: the length is about 1.005, so the missile leaves at
  // roughly (0, 0.0995, -0.995), slightly upwards.
  qzVector3 up(0, 0.1f, -1.0f);
  up.Normalize();
  EXPECT_EQ(type->missileDirection, up);
  EXPECT_EQ(type->minePoint, qzVector3(0, 0, 10));
  EXPECT_TRUE(type->rockets.empty());
}

TEST_F(CarFolder, SkinsModelListsAndCameraFilesComeFromTheFolder) {
  // The names are created out of order, to show that the lists come out sorted. C1.qzt must count
  // despite its lower-case extension, Other.QZT must not because it does not begin with C, and
  // Chassis2.QZM may be empty because only the first chassis is measured.
  Run("mkdir -p Vehicles/Kart && cd Vehicles/Kart && touch CRed.QZT C1.qzt LOD2.QZM LOD1.QZM Chassis2.QZM Other.QZT");
  WriteBytes("Vehicles/Kart/Chassis1.QZM", Chassis({{u"CAR", {}, {{0, 5, 0}, {6, 3, 12}}}}, {}));
  ConstructBuild("cam", Path("Vehicles/Kart/1.CAM"),
                 {"offset=1.5,2.5,3.5", "rotation=0,0.5,0,0.75", "lookAt=4,5,6", "fov=0.5", "showTarget=0", "rigid=1"});
  ConstructBuild("cam", Path("Vehicles/Kart/3.CAM"),
                 {"offset=0,20,60", "rotation=0,0,0,1", "lookAt=0,6,0", "fov=1.25", "showTarget=1", "rigid=0"});
  LogCapture log;
  auto type = Load();

  ASSERT_EQ(type->skins.size(), 2u);
  // A skin's key is an underscore and the file's name without extension, in the case it has on
  // disk.
  EXPECT_EQ(type->skins[0].key, u"_C1");
  EXPECT_EQ(type->skins[1].key, u"_CRed");
  EXPECT_EQ(type->skins[0].texture, nullptr) << "no video, no texture";
  EXPECT_EQ(type->chassisModels,
            (std::vector<qzWideString>{u"Vehicles\\Kart\\Chassis1.QZM", u"Vehicles\\Kart\\Chassis2.QZM"}));
  EXPECT_EQ(type->lodModels, (std::vector<qzWideString>{u"Vehicles\\Kart\\LOD1.QZM", u"Vehicles\\Kart\\LOD2.QZM"}));

  EXPECT_EQ(type->camModes[0].offset, qzVector3(1.5f, 2.5f, 3.5f));
  // This rotation is not of unit length (0.25 + 0.5625 = 0.8125), so the check would fail if the
  // loader normalized it.
  EXPECT_EQ(type->camModes[0].rotation.y, 0.5f);
  EXPECT_EQ(type->camModes[0].rotation.w, 0.75f);
  EXPECT_EQ(type->camModes[0].lookAt, qzVector3(4, 5, 6));
  EXPECT_EQ(type->camModes[0].fov, 0.5f);
  EXPECT_EQ(type->camModes[0].showTarget, 0);
  EXPECT_EQ(type->camModes[0].rigid, 1);
  EXPECT_EQ(type->camModes[2].fov, 1.25f);
  // File N.CAM fills entry N - 1: with only 1.CAM and 3.CAM written, entries 1 and 3 fall back to
  // the default view and the log names 2.CAM and 4.CAM.
  for (int missing : {1, 3}) {
    EXPECT_EQ(type->camModes[missing].fov, 1.3089970f);
    EXPECT_EQ(type->camModes[missing].showTarget, 1);
    EXPECT_TRUE(log.Saw("Vehicles\\Kart\\" + std::to_string(missing + 1) + ".CAM is missing!"));
  }
  EXPECT_EQ(log.Count("is missing!"), 2);

  // Other.QZT stays behind, so the second load also shows that a picture which is no skin does not
  // replace the fallback entry.
  std::filesystem::remove(Path("Vehicles/Kart/CRed.QZT"));
  std::filesystem::remove(Path("Vehicles/Kart/C1.qzt"));
  auto bare = Load();
  ASSERT_EQ(bare->skins.size(), 1u) << "a car always has a skin";
  EXPECT_EQ(bare->skins[0].key, u"");
  EXPECT_EQ(bare->skins[0].texture, nullptr);
}

TEST_F(CarFolder, TheSampleCarLoadsWhole) {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  // Clears away the Kart.QZC that SetUp wrote, which the catalogue would otherwise count as a
  // second car.
  std::filesystem::remove_all(Path("Vehicles"));
  std::filesystem::copy(std::string(game) + "/Vehicles", Path("Vehicles"), std::filesystem::copy_options::recursive);
  LogCapture log;
  LoadCarCatalogue(false);
  ASSERT_EQ(CarTypeCount(), 1);
  const qzCarType& car = *GetCarType(0);
  EXPECT_EQ(car.name, u"Scooter1");
  EXPECT_TRUE(car.IsUsable());
  for (const std::string& line : log.lines) EXPECT_EQ(line.find("Scooter1"), std::string::npos) << line;
  EXPECT_EQ(car.nameKey, 70001);
  // The ratios hold two entries besides the forward gears, the same rule by which the file tests
  // expect a refusal.
  EXPECT_EQ(car.forwardGears + 2, static_cast<int32_t>(car.gearRatios.size()));
  EXPECT_GT(car.boxHalfSize.x, 0.0f);
  EXPECT_GT(car.boxHalfSize.y, 0.0f);
  EXPECT_GT(car.boxHalfSize.z, 0.0f);
  for (float radius : car.wheelRadius) EXPECT_GT(radius, 0.0f);
  EXPECT_LT(car.frontAxleCentre.z, car.rearAxleCentre.z) << "the car faces -z";
  // The skins C1 and C2; the body's pictures beside them are no skins.
  ASSERT_EQ(car.skins.size(), 2u);
  EXPECT_EQ(car.skins[0].key, u"_C1");
  EXPECT_EQ(car.skins[1].key, u"_C2");
  EXPECT_EQ(car.rockets.size(), 4u);
  // A flame thrower on each side, once: the dented chassis repeats the tapes.
  ASSERT_EQ(car.flamers.size(), 2u);
  // A negative product means opposite signs of x, one flamer on each side, whichever comes first.
  EXPECT_LT(car.flamers[0].point.x * car.flamers[1].point.x, 0.0f);
  EXPECT_EQ(car.boostFlames.size(), 1u);
  EXPECT_EQ(car.headlights.size(), 2u);
  EXPECT_NE(car.minigunStart, car.minigunEnd);
  EXPECT_NE(car.driverSeat, qzVector3());
  // The camera files are parsed a second time by the format's description, so the loaded values
  // are checked against a reading that does not go through Load.
  for (int n = 0; n < 4; ++n) {
    const auto parsed = ConstructParse("cam", Path("Vehicles/Scooter1/" + std::to_string(n + 1) + ".CAM"));
    EXPECT_EQ(Float(parsed.at("fov")), car.camModes[n].fov) << n;
    EXPECT_EQ(Floats(parsed.at("offset")),
              (std::vector<float>{car.camModes[n].offset.x, car.camModes[n].offset.y, car.camModes[n].offset.z}));
    EXPECT_EQ(parsed.at("rigid"), std::to_string(car.camModes[n].rigid));
  }
}
