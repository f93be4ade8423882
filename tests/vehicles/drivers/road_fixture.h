// The road drivers' world: the projectile tests' session (recording device,
// noting sound system, qzRand from seed 1, the session's fixed step) on flat
// ground 8000 units across, or on the sample city, with the sample car
// Scooter1 from the game folder; road graphs the tests lay out themselves;
// and checkpoints that answer qzOrientation and send a car qzDelCheckpoint
// when it comes within their radius.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "effects/messages/entity_messages.h"
#include "script/messages/orientation_message.h"
#include "tests/effects/projectile_fixture.h"
#include "tests/vehicles/car/sample_car.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/player.h"
#include "vehicles/drivers/race_driver.h"
#include "vehicles/drivers/remote_driver.h"
#include "vehicles/drivers/traffic_driver.h"
#include "world/city/path_graph.h"
#include "world/session/game.h"

namespace roadtest {

// A road graph laid out by a test: nodes at the points, links by index.
// Node values are the nodes' own indices, so the graph is its own partner.
inline void Lay(qzRoadGraph& graph, const std::vector<qzVector3>& points,
                const std::vector<std::vector<int32_t>>& links) {
  graph.nodes.assign(points.size(), qzRoadNode());
  for (size_t i = 0; i < points.size(); ++i) {
    graph.nodes[i].position = points[i];
    graph.nodes[i].value = static_cast<int32_t>(i);
    if (i < links.size())
      for (int32_t to : links[i]) graph.nodes[i].links.push_back(&graph.nodes[static_cast<size_t>(to)]);
  }
}

// An n x n grid of nodes `spacing` apart around the origin, linked both ways
// to their neighbours; node (col, row) has index row x n + col.
inline void LayGrid(qzRoadGraph& graph, int32_t n, float spacing) {
  std::vector<qzVector3> points;
  std::vector<std::vector<int32_t>> links(static_cast<size_t>(n * n));
  const float half = spacing * static_cast<float>(n - 1) * 0.5f;
  for (int32_t row = 0; row < n; ++row)
    for (int32_t col = 0; col < n; ++col) {
      points.emplace_back(col * spacing - half, 0.0f, row * spacing - half);
      std::vector<int32_t>& out = links[static_cast<size_t>(row * n + col)];
      if (col > 0) out.push_back(row * n + col - 1);
      if (col + 1 < n) out.push_back(row * n + col + 1);
      if (row > 0) out.push_back((row - 1) * n + col);
      if (row + 1 < n) out.push_back((row + 1) * n + col);
    }
  Lay(graph, points, links);
}

inline std::vector<int32_t> Occupancies(const qzRoadGraph& graph) {
  std::vector<int32_t> out;
  for (const qzRoadNode& node : graph.nodes) out.push_back(node.occupancy);
  return out;
}

// A checkpoint as the race scripts make them: it answers qzOrientation with
// its place and, each step, sends qzDelCheckpoint to the cars it is active
// for once they come within its radius.
class Checkpoint : public qzEntity {
  QZ_DECLARE_TYPE(Checkpoint)
  QZ_DECLARE_DISPATCH(Checkpoint, qzEntity)

 public:
  Checkpoint(const qzVector3& at, float radius_) : position(at), radius(radius_) {
    QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id, Answer);
    QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, Watch);
  }
  // Active for the car: the car takes it into its route and tells its driver.
  void ActivateFor(qzCar* car) {
    cars.push_back(car->GetId());
    qzCheckpointAdd add{GetId(), 20.0f};
    car->HandleMessage(qzAddCheckpointMessage.id, &add, sizeof add, 0);
  }
  static int32_t Answer(Checkpoint& self, void* data, int32_t size, int32_t) {
    if (auto* where = PayloadAs<qzOrientation>(data, size)) where->position = self.position;
    return 1;
  }
  static int32_t Watch(Checkpoint& self, void*, int32_t, int32_t) {
    for (size_t i = 0; i < self.cars.size(); ++i) {
      qzOrientation where;
      if (!SendOrientation(self.GetScene(), self.cars[i], &where, 0)) continue;
      const qzVector3 d = where.position - self.position;
      if (Dot(d, d) > self.radius * self.radius) continue;
      int32_t id = self.GetId();
      const int32_t car = self.cars[i];
      self.cars.erase(self.cars.begin() + static_cast<std::ptrdiff_t>(i));
      self.passedBy.push_back(car);
      if (qzEntity* entity = self.GetScene()->FindEntity(car))
        entity->HandleMessage(qzDelCheckpointMessage.id, &id, sizeof id, 0);
      if (self.next && self.GetScene()->FindEntity(car))
        self.next->ActivateFor(static_cast<qzCar*>(self.GetScene()->FindEntity(car)));
      break;
    }
    return 1;
  }

  qzVector3 position;
  float radius;
  std::vector<int32_t> cars;
  std::vector<int32_t> passedBy;
  Checkpoint* next = nullptr;  // activated for a car that passes this one
};

// Public, so table rows can reach the world through the fixture.
class RoadTest : public ProjectileTest {
 public:
  using ProjectileTest::Scene;
  using ProjectileTest::Step;
  using ProjectileTest::Steps;
  using ProjectileTest::World;

  void SetUp() override {
    ProjectileTest::SetUp();
    LoadSampleCar(scooter);
  }
  void TearDown() override {
    // Drivers hold nodes of graphs the tests own, so what the tests made goes
    // first; what the world load made goes with the world.
    DeleteMade();
    ProjectileTest::TearDown();
  }
  // Deletes what the test made as it goes out of scope, before the graphs
  // declared ahead of it.
  struct MadeScope {
    RoadTest* test;
    ~MadeScope() { test->DeleteMade(); }
  };
  MadeScope Made() { return MadeScope{this}; }
  void DeleteMade() {
    qzScene& scene = Scene();
    for (bool again = true; again;) {
      again = false;
      for (const auto& entry : scene.Entities()) {
        qzEntity* e = entry.second;
        if (dynamic_cast<qzDriver*>(e) || dynamic_cast<qzPlayer*>(e) || dynamic_cast<qzCar*>(e) ||
            dynamic_cast<Checkpoint*>(e)) {
          scene.DeleteEntity(e);
          again = true;
          break;
        }
      }
    }
  }
  void WriteTestWorld() override {
    qzWorldFile world = GroundWorld(1500.0f);
    const std::vector<uint8_t> bytes = WriteWorldFile(world);
    Write("Maps/World.QZW", std::string(bytes.begin(), bytes.end()));
    World().worldFile = u"Maps\\World.QZW";
  }

  // A Scooter1 in the game scene at rest.
  qzCar* NewCar(const qzVector3& at, const qzQuaternion& facing = qzQuaternion()) {
    qzCar* car = qzCar::Create(&scooter, 0);
    EXPECT_NE(car, nullptr);
    car->Spawn(at, facing, qzVector3(), 0);
    return car;
  }
  qzTrafficDriver* StartTraffic(qzRoadGraph& graph, size_t node, int32_t seed, qzRoadGraph* partners = nullptr) {
    qzCar* car = NewCar(graph.nodes[node].position);
    auto* driver = new qzTrafficDriver;
    driver->SetCar(car);
    driver->Start(&graph, partners ? partners : &graph, &graph.nodes[node], seed, 0);
    return driver;
  }
  qzRaceDriver* StartRacer(qzCar* car, qzRoadGraph& graph) {
    auto* driver = new qzRaceDriver;
    driver->SetCar(car);
    driver->Start(&graph, &graph, 0);
    return driver;
  }
  Checkpoint* AddCheckpoint(const qzVector3& at, float radius) {
    auto* checkpoint = new Checkpoint(at, radius);
    Scene().AddEntity(checkpoint);
    return checkpoint;
  }
  // A local player's view at the point.
  void AddView(const qzVector3& at) {
    if (!session->currentGame) {
      auto* game = new qzGame;
      Scene().AddEntity(game);
      session->currentGame = game;
    }
    qzPlacementRecord view;
    view.position = at;
    session->currentGame->placements.push_back(view);
  }
  static qzVector3 PositionOf(qzCar* car) {
    qzVector3 p;
    car->GetPosition(p);
    return p;
  }
  static float SpeedOf(qzCar* car) {
    qzVector3 v;
    car->GetVelocity(v);
    return v.Length();
  }

  qzCarType scooter;
};

// The sample city from the game folder, its road graphs and traffic lights.
class CityTest : public RoadTest {
 public:
  void WriteTestWorld() override {
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    std::filesystem::copy(std::filesystem::path(game) / "Maps", "Maps",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    World().worldFile = u"Maps\\World.QZW";
  }
  // A fresh session on the city, as the first one was made, with qzRand
  // from seed 1 again.
  void Reopen() {
    DeleteMade();
    session.reset();
    session = std::make_unique<qzGameSession>();
    World().camera = &camera;
    WriteTestWorld();
    for (auto stage : {qzWorldScene::LoadHeader, qzWorldScene::LoadCollision, qzWorldScene::LoadGraphs,
                       qzWorldScene::LoadRenderBuffers, qzWorldScene::LoadMaterials, qzWorldScene::LoadModels,
                       qzWorldScene::LoadWorldObjects, qzWorldScene::LoadDynamicObjects, qzWorldScene::LoadMarkers}) {
      int32_t step = 0;
      for (int call = 0; call < 100000 && stage(&World(), &step) != 1.0f; ++call) {
      }
    }
    qzSrand(1);
  }
};

}  // namespace roadtest
