// Road drivers on a flat world over road graphs and checkpoints built from
// the input's bytes: one to twelve nodes, links anywhere (the node itself and
// doubles included, or none at all), node values in and out of road graph 2,
// stop bytes, checkpoints anywhere. A racer and two traffic drivers drive 200
// fixed steps while the bytes hit cars, flip stop bytes and pass or add
// checkpoints; then the drivers are destroyed. Nothing may crash, and every
// node's occupancy must be back to 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "effects/messages/entity_messages.h"
#include "script/messages/orientation_message.h"
#include "tests/support/game_world.h"
#include "tests/vehicles/car/test_car.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "vehicles/drivers/race_driver.h"
#include "vehicles/drivers/traffic_driver.h"
#include "world/city/path_graph.h"

namespace {

constexpr int kSteps = 200;
constexpr size_t kMaxNodes = 12;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // -600 .. 600 in steps of 5: nodes and gates fall on one another often.
  float Coordinate() { return (static_cast<float>(Byte()) - 128.0f) * 5.0f; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A checkpoint: it answers qzOrientation with its place.
class Gate : public qzEntity {
  QZ_DECLARE_TYPE(Gate)
  QZ_DECLARE_DISPATCH(Gate, qzEntity)

 public:
  explicit Gate(const qzVector3& at) : position(at) {
    QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id, Answer);
  }
  static int32_t Answer(Gate& self, void* data, int32_t size, int32_t) {
    if (auto* where = PayloadAs<qzOrientation>(data, size)) where->position = self.position;
    return 1;
  }
  qzVector3 position;
};

struct World : GameWorld {
  std::unique_ptr<qzCarType> type = cartest::MakeTestCarType();
  World() {
    // Ground off every lattice point the bytes make, so no sphere sits on
    // one of its edges.
    qzWorldFile ground = GroundWorld(3000.0f);
    for (qzVector3& v : ground.vertices) {
      v.x += 13.37f;
      v.z += 7.77f;
    }
    Open("corvantis_drivers_fuzz", ground);
    // Everything is loaded: the run's corpus paths are relative to where it started.
    std::filesystem::current_path(previousFolder);
  }
};

void LayGraph(Bytes& in, qzRoadGraph& graph, size_t count, const std::vector<qzVector3>& points) {
  graph.nodes.assign(count, qzRoadNode());
  for (size_t i = 0; i < count; ++i) {
    qzRoadNode& node = graph.nodes[i];
    node.position = points[i];
    const uint8_t shape = in.Byte();
    for (int k = shape % 5; k > 0; --k) node.links.push_back(&graph.nodes[in.Byte() % count]);
    node.value = (shape & 0x80) ? static_cast<int32_t>(in.Byte()) - 8 : static_cast<int32_t>(i);
    node.stop = (shape >> 5) & 1;
  }
}

bool AllFree(const qzRoadGraph& graph) {
  for (const qzRoadNode& node : graph.nodes)
    if (node.occupancy != 0) return false;
  return true;
}

void DeleteMade(qzScene& scene) {
  for (bool again = true; again;) {
    again = false;
    for (const auto& entry : scene.Entities()) {
      qzEntity* e = entry.second;
      if (dynamic_cast<qzDriver*>(e) || dynamic_cast<qzPlayer*>(e) || dynamic_cast<qzCar*>(e) ||
          dynamic_cast<Gate*>(e)) {
        scene.DeleteEntity(e);
        again = true;
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  static World* world = new World;
  qzScene& scene = *world->session->Scene();
  Bytes in(data, size);

  const size_t count = 1 + in.Byte() % kMaxNodes;
  std::vector<qzVector3> points;
  for (size_t i = 0; i < count; ++i) points.emplace_back(in.Coordinate(), 0.0f, in.Coordinate());
  qzRoadGraph roads, race;
  LayGraph(in, roads, count, points);
  LayGraph(in, race, count, points);

  std::vector<Gate*> gates;
  for (int i = in.Byte() % 4; i > 0; --i) {
    gates.push_back(new Gate(qzVector3(in.Coordinate(), 0.0f, in.Coordinate())));
    scene.AddEntity(gates.back());
  }

  {
    qzCar* racerCar = qzCar::Create(world->type.get(), 0);
    racerCar->Spawn(qzVector3(in.Coordinate(), 0.0f, in.Coordinate()), qzQuaternion(), qzVector3(), 0);
    for (Gate* gate : gates) {
      qzCheckpointAdd add{gate->GetId(), 20.0f};
      racerCar->HandleMessage(qzAddCheckpointMessage.id, &add, sizeof add, 0);
    }
    auto* racer = new qzRaceDriver;
    racer->SetCar(racerCar);
    racer->Start(&race, &roads, 0);

    qzTrafficDriver* traffic[2];
    for (qzTrafficDriver*& driver : traffic) {
      qzCar* car = qzCar::Create(world->type.get(), 0);
      qzRoadNode& start = roads.nodes[in.Byte() % count];
      car->Spawn(start.position, qzQuaternion(), qzVector3(), 0);
      driver = new qzTrafficDriver;
      driver->SetCar(car);
      const int32_t seed = static_cast<int32_t>(static_cast<uint32_t>(in.Byte()) * 0x01010101u);
      driver->Start(&roads, &race, &start, seed, 0);
    }

    for (int step = 0; step < kSteps; ++step) {
      const uint8_t event = in.Byte();
      switch (event % 8) {
        case 1: traffic[event / 8 % 2]->OnCarHit(); break;
        case 2: roads.nodes[event / 8 % count].stop ^= 1; break;
        case 3:
          if (!gates.empty()) {
            int32_t id = gates[event / 8 % gates.size()]->GetId();
            racerCar->HandleMessage(qzDelCheckpointMessage.id, &id, sizeof id, 0);
          }
          break;
        case 4:
          if (!gates.empty()) {
            qzCheckpointAdd add{gates[event / 8 % gates.size()]->GetId(), 0.0f};
            racerCar->HandleMessage(qzAddCheckpointMessage.id, &add, sizeof add, 0);
          }
          break;
        case 5: racer->reroute = 1; break;
        default: break;
      }
      world->Step(1.0f / 75.0f);
    }

    scene.DeleteEntity(racer);
    scene.DeleteEntity(traffic[0]);
    scene.DeleteEntity(traffic[1]);
    if (!AllFree(roads) || !AllFree(race)) std::abort();
  }
  DeleteMade(scene);
  return 0;
}
