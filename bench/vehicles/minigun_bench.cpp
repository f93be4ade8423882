// Four fully spun miniguns on four cars firing at a wall for one simulated
// second ("miniguns"), against the same bullet, shell and shell-sensor
// creation calls made in a plain loop over the same steps of the same world,
// with the same cars standing there ("plain_creations", the baseline; the
// counter "vs_plain_creations" is the median ratio of five alternating rounds:
// goal within 1.5x; "fewest_bullets_a_burst" is what the four guns together
// fired in the leanest timed burst, about 400 when each fired its second of
// 100 bullets). After a first
// burst warmed the pools, a second burst should allocate nothing: the counter
// "second_burst_allocations" counts its calls of operator new (goal 0). A
// step is the session's collide, physics step and updates. On the recording
// device, counting calls only; no engine, so no sound.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "effects/projectiles/bullet.h"
#include "effects/shells/shell.h"
#include "engine/maths/matrix.h"
#include "script/item_creators.h"
#include "tests/support/game_world.h"
#include "tests/vehicles/car/test_car.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "vehicles/weapons/minigun.h"

namespace {

constexpr int kGuns = 4;
constexpr int kSteps = 75;  // one second at 75 Hz
constexpr float kStep = 1.0f / 75.0f;

struct World : GameWorld {
  World() {
    // The ground, and a wall across it at z = -300 facing the cars.
    qzWorldFile file = GroundWorld(1000.0f);
    const int32_t first = static_cast<int32_t>(file.vertices.size());
    for (const qzVector3& v :
         {qzVector3(-500, 0, -300), qzVector3(500, 0, -300), qzVector3(500, 200, -300), qzVector3(-500, 200, -300)})
      file.vertices.push_back(v);
    file.triangles.push_back({first, first + 1, first + 2, -1});
    file.triangles.push_back({first, first + 2, first + 3, -1});
    const std::filesystem::path models = std::filesystem::path(CORVANTIS_GAME_DIR) / "Models";
    Open("corvantis_minigun_bench", file, {models / "Shell.QZM", models / "Chaingun.QZM"});
    KeepProjectilePools();
    // The handler uses the sensors' pool and the shells' list of every shell
    // (a sensor going forgets its shells): statics made before it is
    // registered, so they are still there when it runs.
    (void)qzShellSensor::Pool();
    (void)qzShell::Pool();
    std::atexit([] { qzShellSensor::ReleasePool(); });
    type = cartest::MakeTestCarType();
    type->minigunStart = qzVector3(0.0f, 10.0f, -10.0f);
    type->minigunEnd = qzVector3(0.0f, 12.0f, -22.0f);
    // Four cars in a row facing the wall (-z), each with a driver aiming at
    // it from above the car.
    for (int i = 0; i < kGuns; ++i) {
      const qzVector3 at(-90.0f + 60.0f * i, 0.0f, 0.0f);
      qzCar* car = qzCar::Create(type.get(), 0);
      car->Spawn(at, qzQuaternion(), qzVector3(), 0);
      auto* player = new qzPlayer;
      session->Scene()->AddEntity(player);
      auto* driver = new qzDriver;
      session->Scene()->AddEntity(driver);
      player->driverId = driver->GetId();
      driver->aim.origin = at + qzVector3(0.0f, 10.0f, 0.0f);
      driver->aim.direction = qzVector3(0.0f, 0.0f, -1.0f);
      car->SetPlayer(player);
      cars.push_back(car);
      guns.push_back(static_cast<qzCarMiniGun*>(GiveMiniGunItem(car, 0)));
    }
    for (int s = 0; s < 75; ++s) Step(kStep);  // settled, the guns slid out
  }

  // Firing until fully spun, then one simulated second of it; Burst returns
  // the bullets fired. Spin fills the magazines first: 1,000 bullets last
  // five seconds of firing, and a car drops a gun whose magazine is empty.
  int32_t Burst() {
    int32_t before = 0, after = 0;
    for (qzCarMiniGun* gun : guns) {
      gun->StartFiring();
      before += gun->bulletsLeft;
    }
    for (int s = 0; s < kSteps; ++s) Step(kStep);
    for (qzCarMiniGun* gun : guns) after += gun->bulletsLeft;
    return before - after;
  }
  void Spin() {
    for (qzCarMiniGun* gun : guns) {
      gun->bulletsLeft = 1000;
      gun->StartFiring();
    }
    for (int s = 0; s < 75; ++s) Step(kStep);
  }
  // Stopped, and long enough for every shell to go back to its pool (a
  // shell nobody sees lasts 30 s).
  void Settle() {
    for (qzCarMiniGun* gun : guns) gun->StopFiring();
    for (int s = 0; s < 75 * 31; ++s) Step(kStep);
  }

  // The calls the guns make in a second, made directly at the same muzzles
  // along the same aims, the guns standing still.
  void PlainCreations() {
    std::vector<qzShellSensor*> sensors(kGuns, nullptr);
    std::vector<float> bulletBudget(kGuns, 0.0f), shellBudget(kGuns, 0.0f);
    for (int s = 0; s < kSteps; ++s) {
      Step(kStep);
      for (int i = 0; i < kGuns; ++i) {
        qzCar* car = cars[static_cast<size_t>(i)];
        qzQuaternion rotation;
        car->GetOrientation(rotation);
        qzMatrix r;
        rotation.ToMatrix(r);
        qzVector3 position;
        car->GetPosition(position);
        const qzVector3 muzzle = type->minigunEnd.TransformNormal(r) + position;
        const qzVector3 up = qzVector3(0.5f, 1.0f, 0.0f).TransformNormal(r) * 89.4f;
        const qzVector3 forward = qzVector3(0.0f, 0.0f, -1.0f).TransformNormal(r);
        bulletBudget[static_cast<size_t>(i)] += kStep;
        shellBudget[static_cast<size_t>(i)] += kStep;
        qzShellSensor*& sensor = sensors[static_cast<size_t>(i)];
        for (; shellBudget[static_cast<size_t>(i)] >= 0.0f; shellBudget[static_cast<size_t>(i)] -= 0.25f) {
          if (sensor) sensor->ReleaseRef();
          sensor = qzShellSensor::Create(muzzle, up);
        }
        for (; bulletBudget[static_cast<size_t>(i)] >= 0.0f; bulletBudget[static_cast<size_t>(i)] -= 0.01f) {
          qzBullet::CreateWithTracer(car->ChassisGeom(), position + qzVector3(0.0f, 10.0f, 0.0f), forward, muzzle,
                                     forward, true, 1.0f);
          qzShell::Create(muzzle, qzQuaternion(), up, qzVector3(1.0f, 2.0f, 3.0f), sensor);
        }
      }
    }
    for (qzShellSensor* sensor : sensors)
      if (sensor) sensor->ReleaseRef();
  }

  std::unique_ptr<qzCarType> type;
  std::vector<qzCar*> cars;
  std::vector<qzCarMiniGun*> guns;
};

World& TheWorld() {
  static World* world = new World;
  return *world;
}

template <class Run>
double Seconds(Run run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MiniGuns(benchmark::State& state) {
  World& world = TheWorld();
  // The warm-up fills the pools; the second burst should take from them only.
  world.Spin();
  world.Burst();
  world.Settle();
  world.Spin();
  g_allocations = 0;
  g_counting = true;
  world.Burst();
  g_counting = false;
  state.counters["second_burst_allocations"] = static_cast<double>(g_allocations.load());
  world.Settle();
  world.PlainCreations();
  world.Settle();

  // Alternating rounds, the median of their ratios (bench/support/rounds.h),
  // each burst checked to fire the full second of bullets.
  std::vector<double> ratios;
  int32_t fewest = INT32_MAX;
  for (int round = 0; round < 5; ++round) {
    const double plain = Seconds([&] { world.PlainCreations(); });
    world.Settle();
    world.Spin();
    int32_t fired = 0;
    const double guns = Seconds([&] { fired = world.Burst(); });
    world.Settle();
    fewest = std::min(fewest, fired);
    ratios.push_back(guns / plain);
  }
  std::nth_element(ratios.begin(), ratios.begin() + 2, ratios.end());
  state.counters["vs_plain_creations"] = ratios[2];
  state.counters["fewest_bullets_a_burst"] = fewest;
  for (auto _ : state) {
    state.PauseTiming();
    world.Spin();
    state.ResumeTiming();
    const int32_t fired = world.Burst();
    state.PauseTiming();
    if (fired < kGuns * 90) state.SkipWithError("a gun ran dry");
    world.Settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MiniGuns)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainCreations(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) {
    world.PlainCreations();
    state.PauseTiming();
    world.Settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainCreations)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
