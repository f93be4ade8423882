// Car data costs, each as a ratio against a baseline timed in the same run:
// LoadCarCatalogue(1) over 200 generated car files against reading their
// bytes through the file system ("vs_read_bytes", goal 1.5 or less), and a
// qzTargetMessage sent through a qzPlayer to its car against the same message
// sent to the car directly ("vs_direct", goal 2.5 or less).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effects/messages/entity_messages.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "tools/vehicles/car_file_writers.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/drivers/player.h"

namespace {

constexpr int kCarFiles = 200;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A game folder of 200 car files (each a different length), the current
// folder while the benchmarks run.
struct CarFolder {
  std::string dir;
  CarFolder() {
    char pattern[] = "/tmp/corvantis-bench-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/Vehicles");
    for (int i = 0; i < kCarFiles; ++i) {
      qzCarFileValues v;
      v.forwardGears = 3 + i % 4;
      v.gearRatios.assign(static_cast<size_t>(v.forwardGears) + 2, 1.5f);
      v.torqueCurve.assign(static_cast<size_t>(10 + i % 8), 200.0f);
      v.mass = 100.0f + static_cast<float>(i);
      const std::vector<uint8_t> bytes = WriteCarDefinition(v, 6);
      char name[64];
      std::snprintf(name, sizeof name, "/Vehicles/Car%03d.QZC", i);
      std::ofstream(dir + name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (chdir(dir.c_str()) != 0) std::perror("chdir");
    qzFileSystem::AddSource(new qzFolderSource);
  }
  ~CarFolder() {
    qzFileSystem::RemoveAllSources();
    std::filesystem::remove_all(dir);
  }
};

CarFolder& Folder() {
  static CarFolder folder;
  return folder;
}

// The baseline: list the files, open each through the file system and read
// all its bytes.
int64_t ReadAllCarFiles() {
  std::vector<qzWideString> files;
  qzFileSystem::List(files, u"Vehicles\\*.QZC", false, true);
  int64_t total = 0;
  std::vector<char> buffer(4096);
  for (const qzWideString& file : files) {
    std::unique_ptr<qzReadStream> in(qzFileSystem::Open(u"Vehicles\\" + file));
    int32_t got;
    while ((got = in->Read(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0) total += got;
  }
  return total;
}

void BM_LoadCarCatalogueDataOnly(benchmark::State& state) {
  Folder();
  double catalogue = 0;
  double baseline = 0;
  for (auto _ : state) {
    // Alternating, so both see the same state of the machine.
    Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(ReadAllCarFiles());
    baseline += Since(start);
    start = Clock::now();
    ClearCarCatalogue();
    LoadCarCatalogue(true);
    catalogue += Since(start);
    if (CarTypeCount() != kCarFiles) state.SkipWithError("catalogue incomplete");
  }
  state.counters["vs_read_bytes"] = catalogue / baseline;
  state.counters["catalogue_us"] = catalogue / static_cast<double>(state.iterations()) * 1e6;
  state.counters["read_bytes_us"] = baseline / static_cast<double>(state.iterations()) * 1e6;
  ClearCarCatalogue();
}
BENCHMARK(BM_LoadCarCatalogueDataOnly)->Unit(benchmark::kMillisecond);

class Scene : public qzScene {
 public:
  int32_t NewId() override { return ++nextId_; }
};

// Answers the target query as a car does.
class Body : public qzEntity {
  QZ_DECLARE_TYPE(Body)
  QZ_DECLARE_DISPATCH(Body, qzEntity)

 public:
  Body() { QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id, Answer); }
  static int32_t Answer(Body& body, void* data, int32_t size, int32_t) {
    if (auto* m = PayloadAs<qzTargetMessage>(data, size)) {
      m->position = body.position;
      m->health = 500.0f;
      m->maxHealth = 500.0f;
    }
    return 1;
  }
  qzVector3 position{1, 2, 3};
};

void BM_TargetMessageThroughPlayer(benchmark::State& state) {
  Scene scene;
  auto* body = new Body;
  auto* player = new qzPlayer;
  scene.AddEntity(body);
  scene.AddEntity(player);
  player->carId = body->GetId();
  // Some bystanders, so the scene's lookups are not trivial.
  std::vector<std::unique_ptr<Body>> others;
  for (int i = 0; i < 500; ++i) {
    others.push_back(std::make_unique<Body>());
    scene.AddEntity(others.back().get());
  }
  constexpr int kBatch = 1000;
  double through = 0;
  double direct = 0;
  float sum = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      qzTargetMessage query;
      SendTargetMessage(&scene, body->GetId(), &query, 0);
      sum += query.health;
    }
    direct += Since(start);
    start = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      qzTargetMessage query;
      SendTargetMessage(&scene, player->GetId(), &query, 0);
      sum += query.health;
    }
    through += Since(start);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["vs_direct"] = through / direct;
  state.counters["through_player_ns"] = through / static_cast<double>(state.iterations() * kBatch) * 1e9;
  state.counters["direct_ns"] = direct / static_cast<double>(state.iterations() * kBatch) * 1e9;
  for (auto& other : others) scene.RemoveEntity(other.get());
  scene.DeleteEntity(player);  // and with it its car
}
BENCHMARK(BM_TargetMessageThroughPlayer);

}  // namespace
