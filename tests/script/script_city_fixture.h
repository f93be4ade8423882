// Script nodes on the built sample city: its world, the sample figures and
// the car catalogue with Scooter1 in the game folder, missions loaded into the
// session's scene from descriptions, and probe nodes that stand for whatever
// entities a test gives them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "multiplayer/net/wire_table.h"
#include "script/script_loading.h"
#include "script/serialize.h"
#include "tests/characters/pedestrian_fixture.h"
#include "tests/script/mission_loading.h"
#include "tests/script/script_fixture.h"
#include "tools/script/mission_writer.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"

class ScriptCityTest : public PedestrianTest {
 protected:
  void SetUp() override {
    PedestrianTest::SetUp();
    if (HasFatalFailure()) return;
    LoadCarCatalogue(false);
    ASSERT_GE(FindCarType(u"Scooter1", false), 0);
    g_traced.clear();
  }
  void TearDown() override {
    ClearCarCatalogue();
    PedestrianTest::TearDown();
  }
  void WriteTestWorld() override {
    PedestrianTest::WriteTestWorld();
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    std::filesystem::copy(std::filesystem::path(game) / "Vehicles", "Vehicles",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

  // Loads the mission the description describes into the game scene; the
  // roots, not started.
  std::vector<int32_t> LoadMission(const std::string& description) { return LoadMissionInto(&Scene(), description); }
  template <class T>
  T* Node(int32_t id) {
    return dynamic_cast<T*>(Scene().FindEntity(id));
  }
  static void Trigger(qzEntity* node, int32_t activator) {
    node->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
  }
  // A probe node answering the IDs.
  Probe* Standing(std::vector<int32_t> ids) {
    auto* probe = new Probe(deliveries);
    probe->answers = true;
    probe->stands = std::move(ids);
    Scene().AddEntity(probe);
    return probe;
  }
  // Scooter1 on the west street's road, at rest, facing -z.
  qzCar* AddCar(float x, float z) {
    qzCar* car = qzCar::Create(GetCarType(FindCarType(u"Scooter1", false)), 1);
    EXPECT_NE(car, nullptr);
    if (car) car->Spawn(qzVector3(x, kCityGroundY, z), qzQuaternion(), qzVector3(), 0);
    return car;
  }
  // A frame from the host as a client's connection hands it on: refused
  // unless the wire table admits it.
  bool DeliverAsClient(const RelayedFrame& frame) { return ::DeliverAsClient(&Scene(), frame); }

  std::vector<Delivery> deliveries;
};
