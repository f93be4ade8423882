// Sixteen volumes carried by sample cars, each watching the same 64 sample
// cars, for one simulated second of detector updates ("detectors"), against
// the same geometry queries and pair tests in a plain loop ("plain_tests",
// the baseline). The counter "vs_plain_tests" is the median ratio of
// alternating rounds (goal within 1.3x). On the recording device; no engine.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "bench/support/rounds.h"
#include "engine/physics/physics_world.h"
#include "script/trigger_target.h"
#include "script/volume_trigger.h"
#include "tests/support/game_world.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"

namespace {

constexpr int kCars = 64;
constexpr int kVolumes = 16;
constexpr int kSteps = 75;  // one second at 75 Hz

struct VolumeWorld : GameWorld {
  VolumeWorld() {
    const std::filesystem::path game(CORVANTIS_GAME_DIR);
    Open("corvantis_volume_bench", GroundWorld(2000.0f));
    std::filesystem::copy(game / "Vehicles", "Vehicles",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    type.Load(u"Scooter1.QZC", false);
    qzScene& scene = *session->Scene();
    // An 8 x 8 grid 60 apart; each volume's sphere reaches the neighbours of
    // the car that carries it, so some watched cars are inside.
    auto* everyone = new qzEntityCache;
    scene.AddEntity(everyone);
    for (int i = 0; i < kCars; ++i) {
      qzCar* car = qzCar::Create(&type, 0);
      car->Spawn(qzVector3(60.0f * static_cast<float>(i % 8), 0.0f, 60.0f * static_cast<float>(i / 8)), qzQuaternion(),
                 qzVector3(), 0);
      everyone->cache.push_back(car->GetId());
      cars.push_back(car);
    }
    for (int v = 0; v < kVolumes; ++v) {
      auto* carrier = new qzEntityCache;
      scene.AddEntity(carrier);
      carrier->cache = {cars[static_cast<size_t>(v * 4)]->GetId()};
      auto* volume = new qzVolumeTrigger;
      scene.AddEntity(volume);
      volume->position = qzVector3(0.0f, 0.0f, -30.0f);
      volume->radius = 50.0f;
      volume->carriers = {carrier->GetId()};
      volume->watchedSources = {everyone->GetId()};
      int32_t activator = 0;
      volume->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
      for (int32_t id : volume->detectors) detectors.push_back(static_cast<qzEntityDetector*>(scene.FindEntity(id)));
    }
    Detectors();  // the first update reports every car once; the rounds report nothing
  }

  void Detectors() {
    qzUpdate update{1.0f / 75.0f};
    for (int s = 0; s < kSteps; ++s)
      for (qzEntityDetector* d : detectors) d->HandleMessage(qzUpdateMessage.id, &update, sizeof update, 0);
  }

  void PlainTests() {
    qzScene* scene = session->Scene();
    qzPhysicsWorld& physics = Physics();
    for (int s = 0; s < kSteps; ++s)
      for (qzEntityDetector* d : detectors)
        for (qzCar* car : cars) {
          qzGetGeometry answer;
          SendGetGeometry(scene, car->GetId(), &answer, 0);
          inside += physics.TestPair(&d->geom, answer.geom) ? 1 : 0;
        }
  }

  qzCarType type;
  std::vector<qzCar*> cars;
  std::vector<qzEntityDetector*> detectors;
  int64_t inside = 0;
};

void VolumesWatchingCars(benchmark::State& state) {
  VolumeWorld world;
  double ratio = 0.0;
  for (auto _ : state) ratio = benchrounds::MedianRatio([&] { world.Detectors(); }, [&] { world.PlainTests(); }, 15, 2);
  state.counters["detectors_s"] = benchrounds::SecondsOf([&] { world.Detectors(); }, 3);
  state.counters["plain_tests_s"] = benchrounds::SecondsOf([&] { world.PlainTests(); }, 3);
  state.counters["vs_plain_tests"] = ratio;
  state.counters["inside_per_step"] = static_cast<double>(world.inside) / (static_cast<double>(kSteps) * (15 * 2 + 3));
}
BENCHMARK(VolumesWatchingCars)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
