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
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/physics/physics_body.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_world.h"
#include "tests/support/game_world.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/bosses/rock_boss.h"
#include "world/session/game_session.h"

namespace {

constexpr int kCount = 10;
constexpr int kSteps = 750;  // ten seconds at 75 Hz
constexpr float kStep = 1.0f / 75.0f;

struct World : GameWorld {
  World() {
    qzWorldFile file = GroundWorld(1000.0f);
    for (qzVector3& v : file.vertices) v = qzVector3(v.x * 10.0f, v.y, v.z * 10.0f);
    file.worldBox = {{0, 0, 0}, {10000, 500, 10000}};
    Open("corvantis_rock_bench", file, {std::filesystem::path(CORVANTIS_GAME_DIR) / "Models" / "Boulder.QZM"});
    KeepProjectilePools();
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
  for (int s = 0; s < kSteps; ++s) world.Step(kStep);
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
    world.Step(kStep);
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
