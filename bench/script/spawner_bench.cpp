// Both street spawners at their defaults (64 walkers, 64 traffic cars and the
// parked cars) on the sample city for 600 steps while the camera drives the
// loop of its roads ("spawners": the nodes' own updates, with the spawns and
// removals they make), against the same zone records, keep tests, node picks
// and sensor collisions in a plain loop ("plain_work", the baseline). The
// counter "vs_plain_work" is the median ratio of alternating rounds (goal
// within 1.5x). On the recording device; the members themselves do not move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/rounds.h"
#include "characters/ambient_ped.h"
#include "characters/pedestrian_type.h"
#include "engine/files/read_stream.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_world.h"
#include "render/models/camera.h"
#include "script/script_loading.h"
#include "script/serialize.h"
#include "script/spawner_nodes.h"
#include "tests/support/game_world.h"
#include "tools/script/mission_writer.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "world/city/path_graph.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

constexpr int kSteps = 600;
constexpr float kStep = 1.0f / 75.0f;
// The loop's corners, driven round once in the 600 steps.
const qzVector3 kLoop[] = {{0, 0, 300}, {0, 0, -900}, {600, 0, -900}, {600, 0, 300}, {0, 0, 300}};

struct SpawnerWorld : GameWorld {
  SpawnerWorld() {
    const std::filesystem::path game(CORVANTIS_GAME_DIR);
    std::ifstream in(game / "Maps" / "World.QZW", std::ios::binary);
    OpenBytes("corvantis_spawner_bench", std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    for (const char* folder : {"Pedestrians", "Vehicles"})
      std::filesystem::copy(
          game / folder, folder,
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    LoadPedestrianTypes();
    LoadCarCatalogue(false);
    qzScene& scene = *session->Scene();
    auto* gameObject = new qzGame;
    scene.AddEntity(gameObject);
    session->currentGame = gameObject;
    camera.SetViewport(0, 0, 800, 600);
    camera.SetFov(1.2f);
    camera.SetFarClip(4000.0f);
    session->World().camera = &camera;
    Place(0);
    std::vector<uint8_t> mission;
    std::string error;
    if (!WriteMission("roots w t\nnode w qzSpawnPedestrians\nnode t qzSpawnTraffic\n", mission, error)) std::abort();
    BuildScriptFactoryList();
    qzMemoryReadStream stream(u"Scripts\\Bench.qzScript", mission.data(), static_cast<int32_t>(mission.size()));
    qzSerializeLoad reader;
    reader.scene = &scene;
    RegisterScriptFactories(reader);
    std::vector<int32_t> roots;
    reader.LoadStream(stream, roots, true);
    walkers = dynamic_cast<qzSpawnPedestrians*>(scene.FindEntity(roots.at(0)));
    traffic = dynamic_cast<qzSpawnTraffic*>(scene.FindEntity(roots.at(1)));
    if (!walkers || !traffic) std::abort();
    // Started without filling: the rounds bring members in a step at a time.
    walkers->settings.fullStart = 0;
    traffic->settings.fullStart = 0;
    for (qzEntity* node : {static_cast<qzEntity*>(walkers), static_cast<qzEntity*>(traffic)}) {
      int32_t activator = 0;
      node->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
    }
    sensor.flags |= qzGeomPassive | qzGeomProbe;
    sensor.SetCategoryBits(0);
    Spawners();  // the first round fills the pools' members into the world
  }

  // The camera at step s of the loop, looking the way it drives.
  void Place(int s) {
    const float along = 4.0f * static_cast<float>(s) / static_cast<float>(kSteps);
    const int leg = std::min(static_cast<int>(along), 3);
    const float t = along - static_cast<float>(leg);
    const qzVector3 from = kLoop[leg], to = kLoop[leg + 1];
    camera.SetPosition(from + (to - from) * t + qzVector3(0.0f, 25.0f, 0.0f));
    const float yaw = std::atan2(-(to.x - from.x), -(to.z - from.z));
    camera.SetOrientation(qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), yaw));
    camera.Update();
    session->currentGame->placements.assign(1, qzPlacementRecord{});
    session->currentGame->placements[0].position = camera.Position();
  }

  void Spawners() {
    qzSrand(7);
    for (int s = 0; s < kSteps; ++s) {
      Place(s);
      qzUpdate update{kStep};
      walkers->Update(&update);
      traffic->Update(&update);
      session->Scene()->DeletePending();
    }
  }

  // The zone records, keep tests, picks and sensor collisions of both
  // spawners, by hand.
  void PlainWork() {
    qzSrand(7);
    std::vector<qzSpawnRegion> walkerZone(1), trafficZone(1);
    for (int s = 0; s < kSteps; ++s) {
      Place(s);
      qzCamera view(camera), wide(camera);
      view.qzCamera::Update();
      wide.SetFov(camera.Fov() * 1.5f);
      wide.qzCamera::Update();
      walkerZone[0].centre = camera.Position();
      walkerZone[0].maxDistanceSq = 3000.0f * 3000.0f;
      walkerZone[0].minDistanceSq = 1000.0f * 1000.0f;
      walkerZone[0].useFrustum = 1;
      walkerZone[0].frustum = view.Frustum();
      trafficZone[0].centre = camera.Position();
      trafficZone[0].maxDistanceSq = 1500.0f * 1500.0f;
      trafficZone[0].minDistanceSq = 1000.0f * 1000.0f;
      kept = 0;
      for (const qzAmbientPed* w : walkerMembers) {
        const qzBox box{w->GetPosition(), w->type->size};
        kept += wide.Frustum().IsBoxVisible(box) || Near(box.centre, 3500.0f);
      }
      for (const qzCar* car : carMembers) {
        qzVector3 at;
        car->GetPosition(at);
        kept += Near(at, 2000.0f);
      }
      for (const auto& parked : traffic->ParkedCars()) kept += Near(parked.position, 1000.0f);
      Pick(g_pathGraph.PickSpawnNodeForAll(walkerZone, true), true, 0x1000, 3.0f * walkerSize);
      Pick(g_roadGraph1.PickSpawnNodeForAll(trafficZone, true), false, 0x200, 1.5f * carSize);
      session->Scene()->DeletePending();
    }
  }
  bool Near(const qzVector3& at, float distance) const {
    const qzVector3 d = at - camera.Position();
    return d.x * d.x + d.y * d.y + d.z * d.z < distance * distance;
  }
  void Pick(int32_t node, bool path, uint32_t collide, float radius) {
    if (node < 0) return;
    sensor.SetCollideBits(collide);
    sensor.SetRadius(radius);
    sensor.SetPosition(path ? g_pathGraph.nodes[static_cast<size_t>(node)].position
                            : g_roadGraph1.nodes[static_cast<size_t>(node)].position);
    Physics().CollideGeom(&sensor);
  }
  // The members the plain loop keeps testing: those the spawners hold now.
  void TakeMembers() {
    walkerMembers = walkers->Active();
    carMembers = traffic->Active();
    walkerSize = walkerMembers.empty() ? 20.0f : walkerMembers[0]->type->size.Length();
    carSize = carMembers.empty() ? 20.0f : carMembers[0]->Type()->boxHalfSize.Length();
  }

  qzCamera camera;
  qzSpawnPedestrians* walkers = nullptr;
  qzSpawnTraffic* traffic = nullptr;
  qzPhysicsSphere sensor{1.0f};
  std::vector<qzAmbientPed*> walkerMembers;
  std::vector<qzCar*> carMembers;
  float walkerSize = 20.0f, carSize = 20.0f;
  int kept = 0;
};

SpawnerWorld& TheWorld() {
  static SpawnerWorld* world = new SpawnerWorld;
  return *world;
}

void BM_Spawners(benchmark::State& state) {
  SpawnerWorld& world = TheWorld();
  world.TakeMembers();
  state.counters["walkers_in_world"] = static_cast<double>(world.walkerMembers.size());
  state.counters["cars_in_world"] = static_cast<double>(world.carMembers.size());
  state.counters["vs_plain_work"] =
      benchrounds::MedianRatio([&] { world.Spawners(); }, [&] { world.PlainWork(); }, 9, 5);
  for (auto _ : state) world.Spawners();
}
BENCHMARK(BM_Spawners)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
