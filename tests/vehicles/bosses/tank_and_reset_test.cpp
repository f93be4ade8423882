// The tank placeholder as the spawn action makes it, and the reset that takes
// every kind of boss out of the scene.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/maths/random.h"
#include "tests/vehicles/bosses/boss_fixture.h"
#include "tests/vehicles/car_test_support.h"
#include "tools/vehicles/car_file_writers.h"
#include "vehicles/bosses/tank.h"
#include "vehicles/car/car_catalogue.h"

namespace {

using TankTest = BossTest;

TEST_F(TankTest, ATankFromAnEmptyCatalogueDrawsNothingAndAnswersNoQuery) {
  ClearCarCatalogue();
  qzSrand(5);
  const int32_t index = FindCarType(u"T32", true);
  EXPECT_EQ(index, -1);
  const int next = qzRand();
  qzSrand(5);
  EXPECT_EQ(qzRand(), next) << "no random draw for an empty catalogue";
  auto* tank = new qzTank(GetCarType(index));
  Scene().AddEntityWithId(tank, 40);
  ASSERT_EQ(Scene().FindEntity(40), tank);

  // Weapons, cameras and scripts get no answer: their records stay as sent.
  qzTargetMessage target;
  EXPECT_EQ(SendTargetMessage(&Scene(), 40, &target, 0), 0);
  EXPECT_EQ(target.geom, nullptr);
  EXPECT_EQ(target.targetWeight, 0.0f);
  qzOrientation orientation;
  EXPECT_EQ(SendOrientation(&Scene(), 40, &orientation, 0), 0);
  qzGetGeometry geometry;
  EXPECT_EQ(SendGetGeometry(&Scene(), 40, &geometry, 0), 0);
  qzDamageMessage damage;
  damage.amount = 100.0f;
  EXPECT_EQ(SendDamageMessage(&Scene(), 40, &damage, 0), 0);
  for (const qzTypeRecord* query : {&qzTargetMessageMessage, &qzOrientationMessage, &qzGetGeometryMessage,
                                    &qzDamageMessageMessage, &qzContactMessage, &qzEntityKilledMessage})
    EXPECT_FALSE(tank->CanHandle(query->id)) << qzWideToUtf8(query->Name());

  // What it takes, it takes without doing anything: still invisible.
  qzVisTest test;
  test.camera = &camera;
  tank->HandleMessage(qzVisTestMessage.id, &test, sizeof test, 0);
  EXPECT_EQ(test.answered, 0);
  Steps(3);
  qzRender render(&camera, 2);
  Scene().Broadcast(qzRenderMessage.id, &render, sizeof render, 0);
  EXPECT_EQ(Scene().FindEntity(40), tank);
}

class TankCatalogueTest : public BossTest {
 protected:
  void TearDown() override {
    ClearCarCatalogue();
    BossTest::TearDown();
  }
};

// The spawn action's tank: the type "T32" when the catalogue has it, without a
// draw; else one draw of the game's random sequence picks any type. The tank
// keeps no type: with the catalogue freed under it, it goes on stepping and
// leaves with the reset.
TEST_F(TankCatalogueTest, ATankIsBuiltFromT32WhenThereElseFromARandomType) {
  const struct {
    std::vector<std::string> files;
    int32_t found;  // -1: a random draw
  } rows[] = {
      {{"Alpha.QZC", "T32.QZC", "Zulu.QZC"}, 1},
      {{"t32.qzc"}, 0},  // names compare upper-cased
      {{"Alpha.QZC", "Beta.QZC", "T33.QZC"}, -1},
      {{"T32X.QZC"}, -1},
  };
  int32_t id = 50;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.files.front());
    ClearCarCatalogue();
    std::filesystem::remove_all("Vehicles");
    for (const std::string& file : row.files) {
      const std::vector<uint8_t> bytes = WriteCarDefinition(cartest::SampleValues(), 6);
      Write("Vehicles/" + file, std::string(bytes.begin(), bytes.end()));
    }
    LoadCarCatalogue(true);
    ASSERT_EQ(CarTypeCount(), static_cast<int32_t>(row.files.size()));
    qzSrand(9);
    const int first = qzRand(), second = qzRand();
    qzSrand(9);
    const int32_t index = FindCarType(u"T32", true);
    if (row.found >= 0) {
      EXPECT_EQ(index, row.found);
      EXPECT_EQ(qzRand(), first) << "a match draws nothing";
    } else {
      EXPECT_EQ(index, first % CarTypeCount());
      EXPECT_EQ(qzRand(), second) << "exactly one draw";
    }
    ASSERT_NE(GetCarType(index), nullptr);

    auto* tank = new qzTank(GetCarType(index));
    Scene().AddEntityWithId(tank, id);
    ClearCarCatalogue();
    Steps(3);
    qzRender render(&camera, 2);
    Scene().Broadcast(qzRenderMessage.id, &render, sizeof render, 0);
    EXPECT_EQ(Scene().FindEntity(id), tank);
    GameReset();
    Scene().DeletePending();
    EXPECT_EQ(Scene().FindEntity(id), nullptr);
    ++id;
  }
}

// Unlike a kept tank, one that leaves with the reset cannot hold an ID the
// next mission's numbering gives to another entity.
TEST_F(TankTest, AGameResetDeletesEachBossOnceTheTankToo) {
  auto* tank = new qzTank(nullptr);
  Scene().AddEntityWithId(tank, 41);
  TestTarget* target = AddTarget(qzVector3(-300, 60, -300), {10, 10, 10}, false);
  qzChopperBoss* chopper = SpawnChopper(qzVector3(0, 400, 0), {target->GetId()}, 42);
  const size_t bodies = World().Physics().Bodies().size();
  SpawnRock(qzVector3(100, 100, 100), 43);
  chopper->health = 100.0f;  // smoking, with rockets in flight
  Steps(75 * 6);
  ASSERT_GT(Shots(), 0);
  GameReset();
  Scene().DeletePending();
  for (int32_t id : {41, 42, 43}) EXPECT_EQ(Scene().FindEntity(id), nullptr) << id;
  EXPECT_EQ(World().Physics().Bodies().size(), bodies) << "the rock's body went with it";
  Steps(3);
}

}  // namespace
