// What a host may send a client's race: gate activations and passes, lap
// reports, the panel's opening, the end of a bankrupt career and relayed
// triggers, of any size and content, admitted by the wire table as a
// client's connection admits them and handed to a client-role session
// running a two-lap race of two cars over two gates that ends in a rush end
// game; then ten fixed steps. Nothing may crash; refusals are logged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_script_world.h"
#include "script/messages/race_messages.h"
#include "script/messages/rush_messages.h"
#include "script/race_nodes.h"
#include "world/session/game.h"

namespace {

const char* const kMission = R"(roots f a b e
node f qzFinish
 laps 2
 lapTargets a
 targets e
node a qzCheckpoint
 position 0 0 -100
 time 5
 targets b
node b qzCheckpoint
 position 0 0 -200
 alternates a
 targets f
node e qzRushEndGame
 respect 300
 money -500
 earnCars "Scooter1"
 loseCars "Scooter1"
)";
constexpr int32_t kNodeCount = 4;  // numbered in the order of the roots

const std::vector<int32_t> kMessages = {qzTriggerAddCheckpointMessage.id, qzTriggerDelCheckpointMessage.id,
                                        qzTriggerFinishMessage.id,        qzEnterHighScoresMessage.id,
                                        qzDeadSequenceMessage.id,         qzTriggerMessageMessage.id};
constexpr int kMostRecords = 48;

// Stands for the racing cars, as a race's racer source does.
class Racers : public qzEntity {
  QZ_DECLARE_TYPE(Racers)

 public:
  bool CanHandle(int32_t id) override { return id == qzGetTriggerTargetMessage.id; }
  int32_t HandleMessage(int32_t id, void* data, int32_t, int32_t) override {
    if (id != qzGetTriggerTargetMessage.id) return 0;
    auto* out = static_cast<std::vector<int32_t>*>(data);
    out->insert(out->end(), cars.begin(), cars.end());
    return 1;
  }
  std::vector<int32_t> cars;
};

struct World : ClientScriptFuzzWorld {
  World() : ClientScriptFuzzWorld("corvantis_race_records_fuzz", kMission) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  static World* world = new World;
  World& w = *world;
  ScriptFuzzWorld::Run inFolder(w);
  // The game object of the run, which knows the local player; the run's
  // end takes it with the rest.
  auto* game = new qzGame;
  w.clientScene->AddEntity(game);
  w.session->currentGame = game;
  const int32_t firstNode = w.LoadMission();
  // The race: two cars at the start, the first the local player's.
  auto* racers = new Racers;
  w.clientScene->AddEntity(racers);
  for (float x : {-10.0f, 10.0f}) {
    qzCar* car = qzCar::Create(GetCarType(FindCarType(u"Scooter1", false)), 0);
    if (!car) continue;
    w.clientScene->AddEntity(car);
    car->SetPlacement(qzVector3(x, 0.0f, 0.0f), qzQuaternion(), qzVector3());
    racers->cars.push_back(car->GetId());
  }
  if (!racers->cars.empty()) game->LocalPlayer()->carId = racers->cars.front();
  if (auto* finish = dynamic_cast<qzFinish*>(w.clientScene->FindEntity(firstNode))) {
    finish->racerSources = {racers->GetId()};
    uint8_t unused = 0;
    finish->HandleMessage(qzTriggerResetMessage.id, &unused, 1, 0);
  }
  w.FeedHostRecords(data, size, firstNode, kNodeCount, kMessages, kMostRecords);
  w.TenSteps();
  w.session->currentGame = nullptr;
  w.EndRun();
  w.session->camera = nullptr;  // the game's camera went with the run
  return 0;
}
