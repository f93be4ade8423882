// 400 live bullets sweeping a small world (flat ground and a wall) for one
// update each ("bullets"), against the same 400 rays collided with the same
// physics space by bare ODE calls in the same run ("bare_ode_rays", the
// baseline; the counter "vs_bare_ode" is the ratio: goal within 2x); and one
// fixed step of that world with 30 explosions alive ("step_30_explosions").
// On the recording device, counting calls only; no engine, so no sound.
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "effects/explosions/explosion.h"
#include "effects/projectiles/bullet.h"
#include "engine/physics/physics_world.h"
#include "tests/support/game_world.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr int kBullets = 400;
constexpr float kStep = 1.0f / 75.0f;

struct World : GameWorld {
  World() {
    qzWorldFile file = GroundWorld(1000.0f);
    AddCollisionMesh(file, BoxMesh(qzVector3(10, 100, 200)), qzVector3(310, 100, 0), qzQuaternion(), -1);
    Open("corvantis_projectiles_bench", file);
    KeepProjectilePools();
  }
};

World& TheWorld() {
  static World* world = new World;
  return *world;
}

// Bullet i flies level at height 20 from the origin, fanned over the half
// circle that faces away from the wall: it touches nothing.
qzVector3 Direction(int i) {
  const float a = 1.5707964f + 3.1415927f * (static_cast<float>(i) + 0.5f) / kBullets;
  return {std::cos(a), 0.0f, std::sin(a)};
}
const qzVector3 kOrigin(0.0f, 20.0f, 0.0f);

struct BulletScene {
  std::vector<qzBullet*> bullets;
  BulletScene() {
    for (int i = 0; i < kBullets; ++i) bullets.push_back(qzBullet::Create(nullptr, kOrigin, Direction(i), false, 1));
  }
  ~BulletScene() { TheWorld().session->SendGameReset(); }
  void Step() {
    qzUpdate update{kStep};
    for (qzBullet* b : bullets) {
      // Each sweeps its first stretch every time, inside the world's bounds.
      b->travelTime = 0.0f;
      b->OnUpdate(&update);
    }
  }
};

struct BareRays {
  std::vector<dGeomID> rays;
  dSpaceID space;
  dContactGeom contacts[8];
  int hits = 0;
  float nearest = 0.0f;
  BareRays() : space(TheWorld().Physics().GetOdeSpace()) {
    for (int i = 0; i < kBullets; ++i) {
      dGeomID ray = dCreateRay(nullptr, 1.0);
      dGeomRaySetFirstContact(ray, 0);
      dGeomRaySetBackfaceCull(ray, 1);
      dGeomSetCategoryBits(ray, 160);
      dGeomSetCollideBits(ray, 7);
      rays.push_back(ray);
    }
  }
  ~BareRays() {
    for (dGeomID ray : rays) dGeomDestroy(ray);
  }
  static void Near(void* data, dGeomID a, dGeomID b) {
    auto* self = static_cast<BareRays*>(data);
    const int n = dCollide(a, b, 8, self->contacts, sizeof(dContactGeom));
    for (int i = 0; i < n; ++i) self->nearest = std::min(self->nearest, static_cast<float>(self->contacts[i].depth));
    self->hits += n;
  }
  void Step() {
    const float length = 50000.0f * kStep;
    for (int i = 0; i < kBullets; ++i) {
      const qzVector3 from = kOrigin;
      const qzVector3 d = Direction(i);
      dGeomRaySet(rays[i], from.x, from.y, from.z, d.x, d.y, d.z);
      dGeomRaySetLength(rays[i], length);
      nearest = 1e9f;
      dSpaceCollide2(reinterpret_cast<dGeomID>(space), rays[i], this, &Near);
    }
  }
};

template <class Scene>
double SecondsPerStep(Scene& scene) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) scene.Step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 20;
}

void BM_BareOdeRays(benchmark::State& state) {
  BareRays bare;
  for (auto _ : state) bare.Step();
}
BENCHMARK(BM_BareOdeRays)->Unit(benchmark::kMicrosecond);

void BM_Bullets(benchmark::State& state) {
  BulletScene bullets;
  BareRays bare;
  // In turns, in the same process: the quickest of several short runs.
  double bulletBest = 1e9, bareBest = 1e9;
  for (int round = 0; round < 30; ++round) {
    bareBest = std::min(bareBest, SecondsPerStep(bare));
    bulletBest = std::min(bulletBest, SecondsPerStep(bullets));
  }
  state.counters["vs_bare_ode"] = bulletBest / bareBest;
  for (auto _ : state) bullets.Step();
}
BENCHMARK(BM_Bullets)->Unit(benchmark::kMicrosecond);

void BM_Step30Explosions(benchmark::State& state) {
  World& world = TheWorld();
  qzUpdate update{kStep};
  for (auto _ : state) {
    state.PauseTiming();
    world.session->SendGameReset();
    for (int i = 0; i < 30; ++i)
      qzExplosion::Create(nullptr, qzVector3(-900.0f + 60.0f * i, 0.0f, 0.0f), qzVector3(0, 1, 0), i % 5, 0);
    // Half grown, as a blast is in the middle of its life.
    for (int k = 0; k < 37; ++k)
      world.session->UpdateGroup().Send(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    state.ResumeTiming();
    world.Physics().Collide();
    world.Physics().Step(kStep);
    world.session->UpdateGroup().Send(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
  }
  state.counters["live"] = static_cast<double>(qzExplosion::Live().size());
}
BENCHMARK(BM_Step30Explosions)->Unit(benchmark::kMicrosecond);

}  // namespace
