// The test car's world as the game loads one: the flat world of the ".QZW"
// writer (ground 20,000 units square at y = 0, road graphs 1 and 2 of four
// linked nodes) written to the game folder and loaded stage by stage by a
// game session's world scene, over the GUI test engine (recording device,
// noting sound system). The ground is the world loader's collision trimesh,
// not a plane, and the road graphs are the loaded ones. A step is the world
// scene's fixed step at 75 Hz: collide, physics step, qzUpdate.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/explosions/explosion.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/vehicles/car/test_car.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "world/city/path_graph.h"
#include "world/city/world_contents.h"
#include "world/city/world_geometry.h"
#include "world/session/game_session.h"

namespace cartest {

class CarWorldTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    const std::vector<uint8_t> bytes = WriteWorldFile(FlatRoadWorld());
    Write("Maps/World.QZW", std::string(bytes.begin(), bytes.end()));
    OpenSession();
  }
  void TearDown() override {
    session.reset();
    // Blasts a wreck made outside a scene, and the pooled ones.
    qzExplosion::ReleaseShared();
    qzVisibilityFileExists = -1;
    GuiTest::TearDown();
  }

  // Ends the session there is, if any, and loads the written world in a new
  // one: a new scene, physics world and road graphs.
  void OpenSession() {
    session.reset();
    qzVisibilityFileExists = -1;
    session = std::make_unique<qzGameSession>();
    World().worldFile = u"Maps\\World.QZW";
    for (auto stage : {qzWorldScene::LoadHeader, qzWorldScene::LoadCollision, qzWorldScene::LoadGraphs,
                       qzWorldScene::LoadRenderBuffers, qzWorldScene::LoadMaterials, qzWorldScene::LoadModels,
                       qzWorldScene::LoadWorldObjects, qzWorldScene::LoadDynamicObjects, qzWorldScene::LoadMarkers}) {
      int32_t step = 0;
      for (int call = 0; call < 100000 && stage(&World(), &step) != 1.0f; ++call) {
      }
    }
    ASSERT_NE(World().worldGeometry, nullptr) << "the world's ground";
    ASSERT_EQ(g_roadGraph1.nodes.size(), 4u) << "road graph 1";
  }

  // A test car of the type in the session's scene, standing at the origin.
  NotingCar* AddCar(const qzCarType* carType) {
    auto* car = new NotingCar(carType, 0, &Physics());
    Scene().AddEntity(car);
    car->SetPlacement(qzVector3(), qzQuaternion(), qzVector3());
    return car;
  }

  void Step(int count = 1) {
    for (int i = 0; i < count; ++i) {
      qzSetStepAccumulator(0.0f);
      World().FixedStep(nullptr, 1.0f / 75.0f);
    }
  }

  qzWorldScene& World() { return session->World(); }
  qzScene& Scene() { return *session->Scene(); }
  qzPhysicsWorld& Physics() { return World().Physics(); }

  std::unique_ptr<qzGameSession> session;
};

}  // namespace cartest
