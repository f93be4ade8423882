// The car's driving update. CarsOnFlatWorld: 32 scripted cars driving on the
// flat world; in the same fixed steps, the time of the cars' qzUpdate
// handlers ("update_s") against the time of the world's collide and step
// ("physics_s"), goal ratio ("update_vs_physics") at most 0.5. After a
// warm-up, "allocations" counts what 8 driving cars' updates allocate in 750
// steps (goal 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "tests/vehicles/car/test_car.h"

namespace {

struct Fleet {
  explicit Fleet(int count) {
    for (int i = 0; i < count; ++i) {
      auto* car = new qzCar(type.get(), 0, &flat.Physics());
      flat.scene.AddEntity(car);
      car->SetPlacement(qzVector3(static_cast<float>(i % 8) * 80.0f, 0.0f, static_cast<float>(i / 8) * 120.0f),
                        qzQuaternion(), qzVector3());
      cars.push_back(car);
    }
  }
  // Each car's driver script: throttle with a weave, its gear chosen.
  void Drive(int step) {
    for (size_t i = 0; i < cars.size(); ++i) {
      qzCar& car = *cars[i];
      car.throttle = 1.0f;
      car.steering = ((step / 75 + static_cast<int>(i)) % 3 - 1) * 0.5f;
      car.gear = car.ChooseGear(0.45f);
    }
  }
  void Step(int step, double* physics, double* update) {
    Drive(step);
    const float dt = 1.0f / 75.0f;
    const auto a = std::chrono::steady_clock::now();
    flat.Physics().Collide();
    flat.Physics().Step(dt);
    const auto b = std::chrono::steady_clock::now();
    qzUpdate message{dt};
    flat.updates.Send(qzUpdateMessage.id, &message, sizeof message, 0);
    const auto c = std::chrono::steady_clock::now();
    if (physics) *physics += std::chrono::duration<double>(b - a).count();
    if (update) *update += std::chrono::duration<double>(c - b).count();
  }

  std::unique_ptr<qzCarType> type = cartest::MakeTestCarType();
  cartest::FlatWorld flat;
  std::vector<qzCar*> cars;
};

void CarsOnFlatWorld(benchmark::State& state) {
  Fleet fleet(32);
  for (int i = 0; i < 75; ++i) fleet.Step(i, nullptr, nullptr);
  double physics = 0.0, update = 0.0;
  int step = 75;
  for (auto _ : state) fleet.Step(step++, &physics, &update);
  state.counters["physics_s"] = physics;
  state.counters["update_s"] = update;
  state.counters["update_vs_physics"] = physics > 0.0 ? update / physics : 0.0;
}
BENCHMARK(CarsOnFlatWorld)->Iterations(750)->Unit(benchmark::kMicrosecond);

void CarUpdatesAllocateNothing(benchmark::State& state) {
  Fleet fleet(8);
  for (int i = 0; i < 150; ++i) fleet.Step(i, nullptr, nullptr);
  int64_t allocations = 0;
  for (auto _ : state) {
    const float dt = 1.0f / 75.0f;
    for (int i = 0; i < 750; ++i) {
      fleet.Drive(i);
      fleet.flat.Physics().Collide();
      fleet.flat.Physics().Step(dt);
      qzUpdate message{dt};
      g_allocations = 0;
      g_counting = true;
      fleet.flat.updates.Send(qzUpdateMessage.id, &message, sizeof message, 0);
      g_counting = false;
      allocations += g_allocations.load();
    }
  }
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(CarUpdatesAllocateNothing)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
