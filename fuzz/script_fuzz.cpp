// Mission files from arbitrary bytes: loaded into a game session's scene with
// the game's node factories, the roots started, ten fixed steps of the
// session run under a bound on deliveries, the graph saved and the saved
// bytes loaded again. The session stands on the projectile tests' ground
// with the sample figures and the car catalogue, so the nodes make real
// characters, pedestrians and cars.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/files/write_stream.h"
#include "fuzz/fuzz_script_world.h"
#include "script/car_actions.h"
#include "script/character_actions.h"
#include "script/entity_actions.h"
#include "script/model_boss_nodes.h"
#include "script/script_loading.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "script/trigger_messages.h"
#include "tests/support/mission_bytes.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"
#include "world/session/world_scene.h"

namespace {

constexpr int32_t kFirstId = 5000;

class FuzzScene : public qzScene {
 public:
  FuzzScene() { SetNextId(kFirstId); }
  ~FuzzScene() override {
    while (!Entities().empty()) delete Entities().begin()->second;
  }
  int32_t NewId() override { return nextId_++; }
};

// One world for the whole run (loading one takes seconds); the entities the
// session made itself. A world whose session lost one of them is put aside,
// still reachable, and a new one loaded.
qzGameSession* g_session = nullptr;
ScriptFuzzWorld* g_world = nullptr;
std::vector<int32_t> g_sessionOwn;

bool SessionWhole() {
  for (int32_t id : g_sessionOwn)
    if (!g_session->Scene()->FindEntity(id)) return false;
  return true;
}

// The session as a new game finds it: only its own objects in the scene,
// nothing held, no network, normal time.
qzGameSession& FreshSession() {
  static std::vector<std::unique_ptr<ScriptFuzzWorld>>& worlds = *new std::vector<std::unique_ptr<ScriptFuzzWorld>>;
  if (!g_session || !SessionWhole()) {
    qzSetSimulationRate(75.0f);
    worlds.push_back(std::make_unique<ScriptFuzzWorld>("corvantis_script_fuzz"));
    g_world = worlds.back().get();
    g_session = g_world->session;
    g_sessionOwn.clear();
    for (const auto& entry : g_session->Scene()->Entities()) g_sessionOwn.push_back(entry.first);
  }
  g_session->Scene()->SetNextId(kFirstId);
  qzSetStepAccumulator(0.0f);
  return *g_session;
}

// The nodes that make or change characters, pedestrians, cars, bosses and
// the cars' items read folders and build bodies each time: a graph that
// fires them in a loop would do it thousands of times an input, and each
// physics step of hundreds of cars or choppers on one spot takes seconds.
// After this many, the run delivers nothing more.
constexpr int kMostMakings = 32;
int g_makings = 0;

void CountMakings(const qzEntity* receiver, int32_t message, const void*, int32_t) {
  if (message != qzTriggerMessageMessage.id) return;
  const int32_t type = receiver->GetTypeId();
  for (int32_t making :
       {qzCreateCharacter::kType.id, qzCreatePed::kType.id, qzModifyPed::kType.id, qzCreateCar::kType.id,
        qzSpawnBoss::kType.id, qzGiveItem::kType.id, qzHurtEntity::kType.id, qzDestroyEntity::kType.id})
    if (type == making && ++g_makings >= kMostMakings) qzSetScriptDeliveryBudget(0);
}

void EndRun(qzGameSession& session) {
  qzScene& scene = *session.Scene();
  // A clean node started as a root may leave deletions deferred; the next
  // game starts with none.
  while (scene.BroadcastDepth() > 0) scene.LowerBroadcastDepth();
  scene.DeletePending();
  // Drivers take their players, players their cars and cars their figures
  // and specials with them: owners go first, each looked up again by ID, so
  // nothing another deletion already took is deleted twice.
  std::vector<int32_t> made;
  for (const auto& entry : scene.Entities())
    if (std::find(g_sessionOwn.begin(), g_sessionOwn.end(), entry.first) == g_sessionOwn.end())
      made.push_back(entry.first);
  const auto deleteMade = [&](auto* kind) {
    for (int32_t id : made) {
      qzEntity* entity = scene.FindEntity(id);
      if (entity && (!kind || dynamic_cast<decltype(kind)>(entity))) scene.DeleteEntity(entity);
    }
  };
  deleteMade(static_cast<qzDriver*>(nullptr));
  deleteMade(static_cast<qzPlayer*>(nullptr));
  deleteMade(static_cast<qzCar*>(nullptr));
  deleteMade(static_cast<qzEntity*>(nullptr));
  session.SendGameReset();
  scene.DeletePending();
  session.timeScale = 1.0f;
  session.paused = false;
  session.waitingForKey = false;
  session.waitFade = 0.0f;
  session.waitingEntities.clear();
  session.currentGame = nullptr;
  qzScriptParameterList.clear();
}

std::vector<int32_t> Load(qzScene& scene, const uint8_t* data, size_t size) {
  return LoadMissionBytes(&scene, u"Scripts\\Fuzz.qzScript", data, size);
}

}  // namespace

// The first world loads before the first input: its seconds are no input's,
// and no input may take long (scripts/fuzz gives each a time limit).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BuildScriptFactoryList();
  FreshSession();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  BuildScriptFactoryList();
  qzGameSession& session = FreshSession();
  ScriptFuzzWorld::Run inFolder(*g_world);
  qzScene& scene = *session.Scene();
  qzScriptParameterList.clear();
  qzSetScriptDeliveryBudget(20000);
  g_makings = 0;
  qzSetScriptDeliveryObserver(CountMakings);
  const std::vector<int32_t> roots = Load(scene, data, size);
  for (int32_t root : roots) {
    int32_t activator = root;
    qzScriptSend(&scene, root, qzTriggerMessageMessage.id, &activator, 4);
  }
  for (int step = 0; step < 10; ++step) {
    scene.DeletePending();
    session.HandleInput();
    if (!session.waitingForKey) session.World().FixedStep(nullptr, 1.0f / 75.0f);
  }
  qzMemoryWriteStream saved;
  qzSerializeSave writer;
  writer.scene = &scene;
  writer.SaveStream(saved, roots);
  {
    FuzzScene again;
    Load(again, saved.Bytes().data(), saved.Bytes().size());
  }
  qzSetScriptDeliveryObserver(nullptr);
  EndRun(session);
  qzSetScriptDeliveryBudget(-1);
  return 0;
}
