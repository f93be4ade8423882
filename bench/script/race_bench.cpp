// Eight racers after ten laps of a four-gate loop, for one simulated second
// of the race controller's steps ("race": its orientation queries, ranking,
// target weights, catch-up charges and progress histories), against the same
// orientation queries and a plain sort of the racers in a loop ("plain_sort",
// the baseline). The counter "vs_plain_sort" is the median ratio of
// alternating rounds (goal within 1.5x); "history_samples" is the size of
// the racers' progress histories after the ten laps. No engine: the gates
// have no model extents, so a car passes a gate standing exactly on it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/support/rounds.h"
#include "script/messages/orientation_message.h"
#include "script/race_nodes.h"
#include "script/trigger_target.h"
#include "tests/support/game_world.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "world/session/frame_messages.h"

namespace {

constexpr int kRacers = 8;
constexpr int kGates = 4;
constexpr int kLaps = 10;
constexpr int kSteps = 75;  // one second at 75 Hz
constexpr float kStep = 1.0f / 75.0f;
// The loop's corners; gate k stands on corner k.
const qzVector3 kCorners[kGates] = {{0, 0, 0}, {0, 0, -400}, {400, 0, -400}, {400, 0, 0}};

struct RaceWorld : GameWorld {
  RaceWorld() {
    const std::filesystem::path game(CORVANTIS_GAME_DIR);
    Open("corvantis_race_bench", GroundWorld(2000.0f));
    std::filesystem::copy(game / "Vehicles", "Vehicles",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    type.Load(u"Scooter1.QZC", false);
    qzScene& scene = *session->Scene();
    auto* everyone = new qzEntityCache;
    scene.AddEntity(everyone);
    for (int i = 0; i < kRacers; ++i) {
      qzCar* car = qzCar::Create(&type, 0);
      scene.AddEntity(car);
      car->ram = i == 0 ? 0 : 1;
      everyone->cache.push_back(car->GetId());
      cars.push_back(car);
      along.push_back(0.0f);
      held.push_back(-1);
    }
    // Gates at the height the cars' bodies stand at.
    const float height = cars[0]->SetPlacement(qzVector3(), qzQuaternion(), qzVector3()).y;
    for (int g = 0; g < kGates; ++g) {
      auto* gate = new qzCheckpoint;
      scene.AddEntity(gate);
      gate->position = kCorners[g] + qzVector3(0.0f, height, 0.0f);
      gate->time = 1000.0f;
      gates.push_back(gate);
    }
    finish = new qzFinish;
    scene.AddEntity(finish);
    finish->lapCount = 100;  // nobody finishes: every racer is ranked
    finish->racerSources = {everyone->GetId()};
    finish->lapTargets = {gates[0]->GetId()};
    for (int g = 0; g < kGates; ++g)
      gates[static_cast<size_t>(g)]->targets = {g + 1 < kGates ? gates[static_cast<size_t>(g + 1)]->GetId()
                                                               : finish->GetId()};
    uint8_t unused = 0;
    finish->HandleMessage(qzTriggerResetMessage.id, &unused, 1, 0);
    finish->clock = 0.0f;
    // The racers start on gate 0's corner, bound for gate 1.
    int32_t activator = everyone->GetId();
    gates[1]->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
    Drive();
  }

  // Each racer round the loop at its own speed until the slowest has driven
  // ten laps; a racer reaching a corner stands on its gate until it passed.
  void Drive() {
    for (int step = 0; finish->racers.back().laps < kLaps; ++step) {
      if (step > 1000000) std::abort();  // the racers are stuck
      for (size_t i = 0; i < cars.size(); ++i) {
        qzCar& car = *cars[i];
        if (held[i] >= 0) {
          const int32_t gate = gates[static_cast<size_t>(held[i])]->GetId();
          if (std::find(car.checkpoints.begin(), car.checkpoints.end(), gate) != car.checkpoints.end()) continue;
          held[i] = -1;
        }
        const float before = along[i];
        along[i] += kStep * (1.2f - 0.02f * static_cast<float>(i));
        if (std::floor(along[i]) > std::floor(before)) {
          along[i] = std::floor(along[i]);
          held[i] = static_cast<int>(along[i]) % kGates;
        }
        const int leg = static_cast<int>(along[i]) % kGates;
        const float t = along[i] - std::floor(along[i]);
        const qzVector3 from = kCorners[leg], to = kCorners[(leg + 1) % kGates];
        car.SetPlacement(from + (to - from) * t, qzQuaternion(), qzVector3());
      }
      float dt = kStep;
      for (qzCheckpoint* gate : gates) gate->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
      finish->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
      session->Scene()->DeletePending();
    }
  }

  void Race() {
    float dt = kStep;
    for (int s = 0; s < kSteps; ++s) finish->HandleMessage(qzUpdateMessage.id, &dt, 4, 0);
  }

  // The same queries, and the racers sorted by checkpoints, then distance.
  void PlainSort() {
    qzScene* scene = session->Scene();
    struct Entry {
      int32_t checkpoints;
      float distance;
      size_t index;
    };
    std::vector<Entry> order;
    for (int s = 0; s < kSteps; ++s) {
      order.clear();
      for (size_t i = 0; i < cars.size(); ++i) {
        qzOrientation where;
        SendOrientation(scene, cars[i]->GetId(), &where, 0);
        float nearest = 1e11f;
        for (int32_t gate : cars[i]->checkpoints) {
          qzOrientation at;
          SendOrientation(scene, gate, &at, 0);
          const qzVector3 d = at.position - where.position;
          nearest = std::min(nearest, d.x * d.x + d.y * d.y + d.z * d.z);
        }
        order.push_back(Entry{cars[i]->checkpointsPassed, std::sqrt(nearest), i});
      }
      std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        return a.checkpoints != b.checkpoints ? a.checkpoints > b.checkpoints : a.distance < b.distance;
      });
      benchmark::DoNotOptimize(order.data());
    }
  }

  size_t HistorySamples() const {
    size_t samples = 0;
    for (const qzRacerRecord& record : finish->racers) samples += record.history.size();
    return samples;
  }

  qzCarType type;
  std::vector<qzCar*> cars;
  std::vector<float> along;  // corners driven, per racer
  std::vector<int> held;     // the gate a racer stands on until it passed, or -1
  std::vector<qzCheckpoint*> gates;
  qzFinish* finish = nullptr;
};

void BM_Race(benchmark::State& state) {
  static RaceWorld* world = new RaceWorld;
  state.counters["history_samples"] = static_cast<double>(world->HistorySamples());
  state.counters["laps_of_slowest"] = static_cast<double>(world->finish->racers.back().laps);
  state.counters["vs_plain_sort"] =
      benchrounds::MedianRatio([&] { world->Race(); }, [&] { world->PlainSort(); }, 9, 20);
  for (auto _ : state) world->Race();
}
BENCHMARK(BM_Race)->Unit(benchmark::kMicrosecond);

}  // namespace
