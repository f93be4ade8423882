// Ten rock bosses rolling for ten simulated seconds on flat ground ("rocks"),
// against ten plain bodies of the same sphere and mass pushed by the same
// force in the same world, in the same run ("plain_bodies", the baseline; the
// counter "vs_plain_bodies" is the ratio: goal within 1.2x). Each run places
// its ten apart and sends them rolling at 300 units a second; a step is the
// session's collide, physics step and updates. On the recording device,
// counting calls only; no engine, so no sound.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "effects/debris/rock_debris.h"
#include "effects/explosions/explosion.h"
#include "effects/projectiles/missile.h"
#include "effects/projectiles/projectiles.h"
#include "engine/files/folder_source.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/window.h"
#include "render/models/mesh.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"
#include "tools/models/byte_writer.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/bosses/rock_boss.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr int kCount = 10;
constexpr int kSteps = 750;  // ten seconds at 75 Hz
constexpr float kStep = 1.0f / 75.0f;

struct World {
  qzWindow* window = nullptr;
  std::unique_ptr<D3D9Video> video;
  qzGameSession* session = nullptr;  // never ended: its entities stay reachable

  World() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "corvantis_rock_bench";
    std::filesystem::create_directories(dir / "Maps");
    std::filesystem::create_directories(dir / "Models");
    std::filesystem::copy_file(std::filesystem::path(CORVANTIS_GAME_DIR) / "Models" / "Boulder.QZM",
                               dir / "Models" / "Boulder.QZM", std::filesystem::copy_options::overwrite_existing);
    qzWorldFile file = GroundWorld(1000.0f);
    for (qzVector3& v : file.vertices) v = qzVector3(v.x * 10.0f, v.y, v.z * 10.0f);
    file.worldBox = {{0, 0, 0}, {10000, 500, 10000}};
    SaveBytes((dir / "Maps" / "World.QZW").string(), WriteWorldFile(file));
    std::filesystem::current_path(dir);
    qzFileSystem::AddSource(new qzFolderSource);
    window = qzWindow::Create(u"rock bench", qzIntRect{0, 0, 64, 48}, false);
    sysRecordingScript script;
    script.countOnly = true;
    video = std::make_unique<D3D9Video>(std::make_unique<sysRecordingAdapter>(script));
    video->CreateOrReset(window, qzVideoSize{64, 48}, nullptr);
    qzSetModelVideo(video.get());
    session = new qzGameSession;
    for (auto stage : {qzWorldScene::LoadHeader, qzWorldScene::LoadCollision, qzWorldScene::LoadGraphs,
                       qzWorldScene::LoadRenderBuffers, qzWorldScene::LoadMaterials, qzWorldScene::LoadModels,
                       qzWorldScene::LoadWorldObjects, qzWorldScene::LoadDynamicObjects, qzWorldScene::LoadMarkers}) {
      int32_t step = 0;
      for (int call = 0; call < 100000 && stage(&session->World(), &step) != 1.0f; ++call) {
      }
    }
    (void)qzRocket::PoolList();
    (void)qzExplosion::Pool();
    qzRockDebris::ReleasePool();
    std::atexit([] {
      qzReleaseProjectiles();
      qzRockDebris::ReleasePool();
    });
  }
  qzPhysicsWorld& Physics() { return session->World().Physics(); }
  void Step() {
    Physics().Collide();
    Physics().Step(kStep);
    qzUpdate update{kStep};
    session->UpdateGroup().Send(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    session->Scene()->DeletePending();
  }
};

World& TheWorld() {
  static World* world = new World;
  return *world;
}

// Apart on a line across the ground, off its diagonal, touching it.
qzVector3 Start(int i, float radius) { return qzVector3(-4000.0f + 160.0f * i, radius, 2000.0f + 0.37f); }

void RollRocks(float& radius) {
  World& world = TheWorld();
  std::vector<qzRockBoss*> rocks;
  for (int i = 0; i < kCount; ++i) {
    auto* rock = new qzRockBoss;
    radius = rock->sphere.GetRadius();
    rock->Spawn(Start(i, radius), qzQuaternion(), 0);
    rock->body->SetLinearVel(qzVector3(0, 0, -300));
    rocks.push_back(rock);
  }
  for (int s = 0; s < kSteps; ++s) world.Step();
  world.session->SendGameReset();
  world.session->Scene()->DeletePending();
}

void RollPlainBodies(float radius) {
  World& world = TheWorld();
  std::vector<std::unique_ptr<qzPhysicsSphere>> spheres;
  std::vector<std::unique_ptr<qzPhysicsBody>> bodies;
  for (int i = 0; i < kCount; ++i) {
    auto sphere = std::make_unique<qzPhysicsSphere>(radius);
    sphere->SetCategoryBits(2);
    sphere->SetCollideBits(0x201);
    sphere->AddToWorld(&world.Physics());
    auto body = std::make_unique<qzPhysicsBody>(&world.Physics());
    body->SetGeom(sphere.get());
    body->SetMass(100.0f);
    body->SetSphereInertia(radius);
    body->Enable();
    body->SetPosition(Start(i, radius));
    body->SetLinearVel(qzVector3(0, 0, -300));
    spheres.push_back(std::move(sphere));
    bodies.push_back(std::move(body));
  }
  for (int s = 0; s < kSteps; ++s) {
    world.Step();
    for (auto& body : bodies) body->AddForce(qzVector3(0.0f, -100000.0f, 0.0f));
  }
  for (auto& sphere : spheres) sphere->RemoveFromWorld(&world.Physics());
  bodies.clear();
  spheres.clear();
}

template <class Run>
double Seconds(Run run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Rocks(benchmark::State& state) {
  float radius = 1.0f;
  RollRocks(radius);  // warm: the model and sounds are loaded once
  double rocksBest = 1e30, plainBest = 1e30;
  for (int round = 0; round < 3; ++round) {
    plainBest = std::min(plainBest, Seconds([&] { RollPlainBodies(radius); }));
    rocksBest = std::min(rocksBest, Seconds([&] { RollRocks(radius); }));
  }
  state.counters["vs_plain_bodies"] = rocksBest / plainBest;
  for (auto _ : state) RollRocks(radius);
}
BENCHMARK(BM_Rocks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainBodies(benchmark::State& state) {
  float radius = 1.0f;
  RollRocks(radius);
  for (auto _ : state) RollPlainBodies(radius);
}
BENCHMARK(BM_PlainBodies)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
