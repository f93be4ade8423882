// What a host may send a client's street spawners and boss nodes: the traffic
// pool, car, parked-car and boss records, of any size and content, admitted
// by the wire table as a client's connection admits them and handed to a
// client-role session's nodes (a traffic node with three parked places,
// walkers, and a boss node of each kind) on a ground with the sample cars;
// then ten fixed steps. Nothing may crash; refusals are logged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_script_world.h"
#include "script/messages/spawner_messages.h"
#include "world/session/game.h"

namespace {

const char* const kMission = R"(roots t w c r k
node t qzSpawnTraffic
 count 4
node w qzSpawnPedestrians
 count 2
node c qzSpawnBoss
 kind "Chopper"
 position 0 100 0
node r qzSpawnBoss
 kind "Rock"
 position 20 30 0
node k qzSpawnBoss
 kind "Tank"
)";
constexpr int32_t kNodeCount = 5;  // numbered in the order of the roots

const std::vector<int32_t> kMessages = {qzSpawnBossMessageMessage.id, qzTrafficCarPoolMessage.id,
                                        qzAddCarMessageMessage.id,    qzDelCarMessageMessage.id,
                                        qzAddParkedMessage.id,        qzDelParkedMessage.id};

// Each record may build or place a car: a few are enough to reach every state.
constexpr int kMostRecords = 32;

qzWorldFile ParkedGround() {
  qzWorldFile world = GroundWorld(1000.0f);
  world.markers.push_back({u"PARKED_1", {100, 0, 100}, {100, 0, 80}});
  world.markers.push_back({u"PARKED_2", {-100, 0, 100}, {-80, 0, 100}});
  world.markers.push_back({u"PARKED_3", {0, 0, -200}, {0, 0, -220}});
  return world;
}

struct World : ClientScriptFuzzWorld {
  World() : ClientScriptFuzzWorld("corvantis_spawner_records_fuzz", kMission, ParkedGround()) {
    // The parked cars are asked of the game object; it makes its own camera.
    auto* game = new qzGame;
    clientScene->AddEntity(game);
    session->currentGame = game;
    session->World().camera = &camera;
    own.clear();
    for (const auto& entry : clientScene->Entities()) own.push_back(entry.first);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  static World* world = new World;
  World& w = *world;
  ScriptFuzzWorld::Run inFolder(w);
  const int32_t firstNode = w.LoadMission();
  w.FeedHostRecords(data, size, firstNode, kNodeCount, kMessages, kMostRecords);
  w.TenSteps();
  w.EndRun();
  return 0;
}
