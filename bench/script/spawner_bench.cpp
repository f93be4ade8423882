// BM_Spawners: both street spawners at their defaults (64 walkers, 64 traffic cars and the
// parked cars) on the sample city for 600 steps while the camera drives the
// loop of its roads ("spawners": the nodes' own updates, with the spawns and
// removals they make), against the same zone records, keep tests, node picks
// and sensor collisions in a plain loop ("plain_work", the baseline). The
// counter "vs_plain_work" is the median ratio of alternating rounds (goal
// within 1.5x). On the recording device; the members themselves do not move.
// Every round does the same work: warm-up rounds run until a round ends with
// the members it began with, so each timed round starts from that state and
// repeats the same spawns and removals; one more round notes, step by step,
// the members each spawner tested and whether it looked for a spawn point
// (only while its pool is not all in the world), and the plain loop tests
// those members and picks and collides at those steps. BM_WalkerPoolLoad
// (below) weighs a mission load that builds a 1,024-walker pool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/rounds.h"
#include "characters/ambient_ped.h"
#include "characters/pedestrian_type.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_world.h"
#include "render/models/camera.h"
#include "render/models/skeleton.h"
#include "script/script_loading.h"
#include "script/spawner_nodes.h"
#include "tests/support/game_world.h"
#include "tests/support/mission_bytes.h"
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

[[noreturn]] void Stop(const char* why) {
  std::fprintf(stderr, "bench_spawners: %s\n", why);
  std::abort();
}

// A mission's bytes loaded into the scene with the game's factories, as a
// full load; its roots.
std::vector<int32_t> LoadRoots(qzScene& scene, const char16_t* name, const std::vector<uint8_t>& mission) {
  return LoadMissionBytes(&scene, name, mission.data(), mission.size());
}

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
    const std::vector<int32_t> roots = LoadRoots(scene, u"Scripts\\Bench.qzScript", mission);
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

  // What each spawner did at one step: the members it tested and whether
  // it looked for a spawn point.
  struct StepWork {
    std::vector<qzBox> walkers;
    std::vector<qzVector3> cars;
    bool walkerPick = false;
    bool carPick = false;
  };

  // A round of the spawners, noting each step's work.
  void NoteSpawners() {
    qzSrand(7);
    work.assign(kSteps, StepWork{});
    for (int s = 0; s < kSteps; ++s) {
      Place(s);
      StepWork& step = work[static_cast<size_t>(s)];
      const std::vector<qzAmbientPed*> walkersBefore = walkers->Active();
      const std::vector<qzCar*> carsBefore = traffic->Active();
      for (const qzAmbientPed* w : walkersBefore) step.walkers.push_back(qzBox{w->GetPosition(), w->type->size});
      for (const qzCar* car : carsBefore) {
        qzVector3 at;
        car->GetPosition(at);
        step.cars.push_back(at);
      }
      qzUpdate update{kStep};
      walkers->Update(&update);
      traffic->Update(&update);
      session->Scene()->DeletePending();
      step.walkerPick = Kept(walkersBefore, walkers->Active()) < walkers->settings.count;
      step.carPick = Kept(carsBefore, traffic->Active()) < traffic->settings.count;
    }
  }
  template <class T>
  static int32_t Kept(const std::vector<T*>& before, const std::vector<T*>& after) {
    int32_t kept = 0;
    for (T* member : before) kept += std::find(after.begin(), after.end(), member) != after.end();
    return kept;
  }

  // The members in the world and the parked places taken, by ID.
  std::vector<int32_t> State() {
    std::vector<int32_t> ids;
    for (const qzAmbientPed* w : walkers->Active()) ids.push_back(w->GetId());
    ids.push_back(-1);
    for (const qzCar* car : traffic->Active()) ids.push_back(car->GetId());
    ids.push_back(-1);
    for (size_t p = 0; p < traffic->ParkedCars().size(); ++p) ids.push_back(traffic->Placed(p) ? 1 : 0);
    return ids;
  }

  // The zone records, keep tests, picks and sensor collisions of both
  // spawners, by hand, for the members and at the steps the noted round had.
  void PlainWork() {
    qzSrand(7);
    std::vector<qzSpawnRegion> walkerZone(1), trafficZone(1);
    for (int s = 0; s < kSteps; ++s) {
      const StepWork& step = work[static_cast<size_t>(s)];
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
      for (const qzBox& box : step.walkers) kept += wide.Frustum().IsBoxVisible(box) || Near(box.centre, 3500.0f);
      for (const qzVector3& at : step.cars) kept += Near(at, 2000.0f);
      for (const auto& parked : traffic->ParkedCars()) kept += Near(parked.position, 1000.0f);
      if (step.walkerPick) Pick(g_pathGraph.PickSpawnNodeForAll(walkerZone, true), true, 0x1000, 3.0f * walkerSize);
      if (step.carPick) Pick(g_roadGraph1.PickSpawnNodeForAll(trafficZone, true), false, 0x200, 1.5f * carSize);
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
  // Rounds until one ends with the members it began with (about forty: the
  // walkers fill their pool a few a round); then a round noting its work.
  void Settle() {
    for (int round = 0;; ++round) {
      if (round == 200) Stop("the rounds never come back to the members they began with");
      const std::vector<int32_t> before = State();
      Spawners();
      if (State() == before) break;
    }
    const std::vector<qzAmbientPed*> walkerMembers = walkers->Active();
    const std::vector<qzCar*> carMembers = traffic->Active();
    walkersInWorld = walkerMembers.size();
    carsInWorld = carMembers.size();
    walkerSize = walkerMembers.empty() ? 20.0f : walkerMembers[0]->type->size.Length();
    carSize = carMembers.empty() ? 20.0f : carMembers[0]->Type()->boxHalfSize.Length();
    settled = State();
    NoteSpawners();
    if (State() != settled) Stop("the noted round did not end with the members it began with");
  }

  qzCamera camera;
  qzSpawnPedestrians* walkers = nullptr;
  qzSpawnTraffic* traffic = nullptr;
  qzPhysicsSphere sensor{1.0f};
  std::vector<StepWork> work;
  std::vector<int32_t> settled;  // the members every round begins and ends with
  size_t walkersInWorld = 0, carsInWorld = 0;
  float walkerSize = 20.0f, carSize = 20.0f;
  int kept = 0;
};

SpawnerWorld& TheWorld() {
  static SpawnerWorld* world = new SpawnerWorld;
  return *world;
}

void BM_Spawners(benchmark::State& state) {
  SpawnerWorld& world = TheWorld();
  world.Settle();
  state.counters["walkers_in_world"] = static_cast<double>(world.walkersInWorld);
  state.counters["cars_in_world"] = static_cast<double>(world.carsInWorld);
  state.counters["vs_plain_work"] =
      benchrounds::MedianRatio([&] { world.Spawners(); }, [&] { world.PlainWork(); }, 9, 5);
  for (auto _ : state) world.Spawners();
  // The timed rounds repeated the noted one.
  if (world.State() != world.settled) state.SkipWithError("a round did not end with the members it began with");
}
BENCHMARK(BM_Spawners)->Unit(benchmark::kMillisecond)->Iterations(3);

// The load of a one-node mission whose walker spawner asks for the most it
// may hold, 1,024, building its whole pool ("pool_load_ms"), against reading
// the walkers' skeleton file as many times ("skeleton_reads", the baseline:
// what the pool's walkers once did each). The counter "vs_skeleton_reads" is
// the median ratio of alternating rounds (goal below 1: the whole pool costs
// less than its skeleton files alone did). Only the load and the reads are
// timed; the pool and the skeletons are deleted outside.
constexpr int kPoolWalkers = 1024;

struct PoolLoad {
  explicit PoolLoad(SpawnerWorld& world) : world(world) {
    std::string error;
    if (!WriteMission("roots w\nnode w qzSpawnPedestrians\n count " + std::to_string(kPoolWalkers) + "\n", mission,
                      error))
      Stop("the pool mission was not written");
    for (const auto& type : qzPedestrianTypes)
      if (type->kindFlags & qzPedOrdinary) skeletonFile = type->skeletonFile;
    if (skeletonFile.empty()) Stop("no ordinary pedestrian type");
  }
  // The mission loaded into the session's scene: the node with its pool.
  qzSpawnPedestrians* Load() {
    qzScene& scene = *world.session->Scene();
    const std::vector<int32_t> roots = LoadRoots(scene, u"Scripts\\Pool.qzScript", mission);
    auto* node = roots.empty() ? nullptr : dynamic_cast<qzSpawnPedestrians*>(scene.FindEntity(roots[0]));
    if (!node || node->PoolSize() != static_cast<size_t>(kPoolWalkers)) Stop("the pool was not built");
    return node;
  }
  // The node goes, its pooled walkers with it.
  void Delete(qzSpawnPedestrians* node) { world.session->Scene()->DeleteEntity(node); }
  double TimedLoad() {
    qzSpawnPedestrians* node = nullptr;
    const double seconds = benchrounds::SecondsOf([&] { node = Load(); }, 1);
    Delete(node);
    return seconds;
  }
  double TimedReads() {
    std::vector<std::unique_ptr<qzSkeleton>> skeletons;
    skeletons.reserve(kPoolWalkers);
    const double seconds = benchrounds::SecondsOf(
        [&] {
          for (int i = 0; i < kPoolWalkers; ++i)
            skeletons.push_back(std::make_unique<qzSkeleton>(skeletonFile, nullptr));
        },
        1);
    if (skeletons.back()->BoneCount() == 0) Stop("the skeleton file was not read");
    return seconds;
  }

  SpawnerWorld& world;
  std::vector<uint8_t> mission;
  qzWideString skeletonFile;
};

void BM_WalkerPoolLoad(benchmark::State& state) {
  PoolLoad pool(TheWorld());
  pool.TimedLoad();
  pool.TimedReads();
  constexpr int kRounds = 15;
  std::vector<double> ratios, loads, reads;
  for (int r = 0; r < kRounds; ++r) {
    loads.push_back(pool.TimedLoad());
    reads.push_back(pool.TimedReads());
    ratios.push_back(loads.back() / reads.back());
  }
  const auto median = [](std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  state.counters["vs_skeleton_reads"] = median(ratios);
  state.counters["pool_load_ms"] = median(loads) * 1000.0;
  state.counters["skeleton_reads_ms"] = median(reads) * 1000.0;
  for (auto _ : state) {
    qzSpawnPedestrians* node = pool.Load();
    state.PauseTiming();
    pool.Delete(node);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WalkerPoolLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
