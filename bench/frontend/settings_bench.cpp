// The settings and profile file: Load of a large profile (100 cars, 500 race
// results, 50 tracks of 10 race and 10 lap records) against reading the same
// bytes through the file system ("vs_read_bytes", goal: within 3), and Save
// with and without the flushes to the disk (time only).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "bench/support/rounds.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "frontend/option_values.h"
#include "frontend/settings.h"
#include "sys/files.h"

namespace {

using benchrounds::SecondsOf;

// A game folder holding a large profile, current while the benchmark runs.
class LargeProfile {
 public:
  LargeProfile() {
    previous_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / "corvantis_settings_bench";
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    qzFileSystem::AddSource(new qzFolderSource);
    SetDisplayModeTexts({u"800*600@32", u"1024*768@32"});
    g_settings = qzSettings();
    g_settings.profiles.resize(3);
    g_settings.playerName = u"Player";
    for (int i = 0; i < 100; ++i) g_settings.ownedCars.push_back(u"Car number " + qzWideFromUtf8(std::to_string(i)));
    for (int i = 0; i < 500; ++i)
      g_settings.raceResults.push_back({u"Scripts\\Mission" + qzWideFromUtf8(std::to_string(i)) + u".qzScript", i & 1});
    for (int t = 0; t < 50; ++t) {
      qzTrackRecords track;
      track.track = u"Track " + qzWideFromUtf8(std::to_string(t));
      for (int k = 0; k < 10; ++k) {
        track.raceTimes.push_back({u"Racer", u"Scooter1", 60.0f + k});
        track.lapTimes.push_back({u"Racer", u"Scooter1", 20.0f + k});
      }
      g_settings.trackRecords.push_back(track);
    }
    g_settings.Save();
  }
  ~LargeProfile() {
    qzFileSystem::RemoveAllSources();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path previous_, dir_;
};

void ReadBytes() {
  qzReadStream* stream = qzFileSystem::Open(u"Misc\\Config.OVS");
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max(stream->Size(), 0)));
  stream->Read(bytes.data(), static_cast<int32_t>(bytes.size()));
  benchmark::DoNotOptimize(bytes.data());
  delete stream;
}

// Load into an empty settings object, as at start-up: dropping the profile
// loaded before is not part of the work.
double LoadSeconds(int rounds) {
  double total = 0.0;
  for (int i = 0; i < rounds; ++i) {
    g_settings = qzSettings();
    const auto start = std::chrono::steady_clock::now();
    g_settings.Load();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return total / rounds;
}

void LoadLargeProfile(benchmark::State& state) {
  LargeProfile profile;
  for (auto _ : state) {
    state.PauseTiming();
    g_settings = qzSettings();
    state.ResumeTiming();
    g_settings.Load();
  }
  const double load = LoadSeconds(50);
  const double read = SecondsOf(ReadBytes, 50);
  state.counters["load_ms"] = load * 1000.0;
  state.counters["vs_read_bytes"] = load / read;
}
BENCHMARK(LoadLargeProfile)->Unit(benchmark::kMillisecond);

void SaveLargeProfile(benchmark::State& state) {
  LargeProfile profile;
  sysSetReplaceFileSync(state.range(0) != 0);
  for (auto _ : state) g_settings.Save();
  sysSetReplaceFileSync(true);
  state.SetLabel(state.range(0) ? "with fsync" : "without fsync");
}
BENCHMARK(SaveLargeProfile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
