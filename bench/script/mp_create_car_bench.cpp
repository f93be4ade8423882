// A network team mission's car creation: qzMPCreateCar fired for a team of
// four players at four start locations ("mp_create_car": the team's records,
// the catalogue look-ups, the locations' orientation queries, four sample
// cars spawned and set up, their players and drivers), against the same cars,
// players and drivers made in a plain loop ("plain_loop", the baseline). Each
// round deletes what it made. The counter "vs_plain_loop" is the median
// ratio of alternating rounds (goal within 1.3x). No engine: the ground
// world's session alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/support/rounds.h"
#include "script/mp_nodes.h"
#include "script/mp_team.h"
#include "script/trigger_target.h"
#include "tests/support/game_world.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_gadgets.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"

namespace {

constexpr int kPlayers = 4;

struct TeamWorld : GameWorld {
  TeamWorld() {
    Open("corvantis_mp_create_car_bench", GroundWorld(1000.0f));
    std::filesystem::copy(std::filesystem::path(CORVANTIS_GAME_DIR) / "Vehicles", "Vehicles",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    LoadCarCatalogue(false);
    if (FindCarType(u"Scooter1", false) < 0) std::abort();
    qzScene& scene = *session->Scene();
    node = new qzMPCreateCar;
    scene.AddEntity(node);
    std::vector<qzMPTeamPlayer> players;
    for (int i = 0; i < kPlayers; ++i) {
      auto* location = new qzTriggerTarget;
      scene.AddEntity(location);
      location->position = qzVector3(0.0f, 0.0f, 43.0f * static_cast<float>(i));
      node->locations.push_back(location->GetId());
      qzMPTeamPlayer player;
      player.clientId = i + 1;
      player.name = u"Player";
      player.carName = u"Scooter1";
      players.push_back(player);
    }
    team = qzMPTeam::Create(scene, 0, u"Team", players)->GetId();
  }

  void CreateCars() {
    int32_t activator = team;
    node->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
    for (int32_t id : node->created) made.push_back(id);
    node->created.clear();
    Clear();
  }

  // What the node does for each player, written out.
  void PlainLoop() {
    qzScene& scene = *session->Scene();
    for (int i = 0; i < kPlayers; ++i) {
      const qzCarType* type = GetCarType(FindCarType(u"Scooter1", true));
      qzCar* car = qzCar::Create(type, 0);
      car->background = 0;
      car->Spawn(qzVector3(0.0f, 0.0f, 43.0f * static_cast<float>(i)), qzQuaternion(), qzVector3(), 0);
      car->playerName = u"Player";
      car->health = node->health;
      car->maxHealth = node->maxHealth;
      car->targetWeight = node->priority;
      if (qzCarSpecialImpl* special = car->GetSpecial()) special->SwitchOff();
      car->lights = 0;
      auto* player = new qzPlayer;
      scene.AddEntity(player);
      player->SetCar(car->GetId());
      auto* driver = new qzDriver;
      scene.AddEntity(driver);
      driver->SetPlayer(player);
      made.push_back(car->GetId());
    }
    Clear();
  }

  // Each car's driver, player and then the car go, each looked up again: a
  // driver may take its player, and a player its car, with it.
  void Clear() {
    qzScene& scene = *session->Scene();
    std::vector<int32_t> order;
    for (int32_t id : made) {
      auto* car = dynamic_cast<qzCar*>(scene.FindEntity(id));
      qzDriver* driver = car ? car->GetDriver() : nullptr;
      if (driver) order.push_back(driver->GetId());
      if (driver && driver->player) order.push_back(driver->player->GetId());
      order.push_back(id);
    }
    for (int32_t id : order)
      if (qzEntity* entity = scene.FindEntity(id)) scene.DeleteEntity(entity);
    made.clear();
    scene.DeletePending();
  }

  qzMPCreateCar* node = nullptr;
  int32_t team = 0;
  std::vector<int32_t> made;
};

void BM_MPCreateCar(benchmark::State& state) {
  static TeamWorld* world = new TeamWorld;
  state.counters["vs_plain_loop"] =
      benchrounds::MedianRatio([&] { world->CreateCars(); }, [&] { world->PlainLoop(); }, 9, 20);
  for (auto _ : state) world->CreateCars();
}
BENCHMARK(BM_MPCreateCar)->Unit(benchmark::kMicrosecond);

}  // namespace
