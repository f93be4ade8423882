// World loading: the nine stages over generated worlds of 10,000 and 20,000
// objects (half of them dynamic, 1,000 lamps in both, 10 collision triangles
// per object) on the recording device. The larger should load within 2.3x
// of the smaller ("vs_10000"): no step may grow faster than the world.
// "longest_call_ms" is the longest single stage call, what one loading-screen
// frame waits for, and "longest_stage" the stage (1 to 9) that made it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/files/folder_source.h"
#include "engine/platform/window.h"
#include "render/models/mesh.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"
#include "tools/world/sample_worlds.h"
#include "world/city/world_contents.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

// A game folder with the two worlds and a video over the recording device.
struct Folder {
  std::string dir;
  qzWindow* window = nullptr;
  sysRecordingAdapter* adapter = nullptr;
  std::unique_ptr<D3D9Video> video;

  Folder() {
    char pattern[] = "/tmp/corvantis-bench-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/Maps");
    for (int32_t objects : {10000, 20000}) {
      const std::vector<uint8_t> bytes = WriteWorldFile(GeneratedWorld(objects, 1000));
      std::ofstream(dir + "/Maps/World" + std::to_string(objects) + ".QZW", std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (chdir(dir.c_str()) != 0) return;
    qzFileSystem::AddSource(new qzFolderSource);
    window = qzWindow::Create(u"world bench", qzIntRect{0, 0, 64, 48}, false);
    auto recording = std::make_unique<sysRecordingAdapter>();
    adapter = recording.get();
    video = std::make_unique<D3D9Video>(std::move(recording));
    video->CreateOrReset(window, qzVideoSize{64, 48}, nullptr);
    qzSetModelVideo(video.get());
  }
  ~Folder() {
    qzSetModelVideo(nullptr);
    video.reset();
    delete window;
    std::filesystem::remove_all(dir);
  }
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

using Stage = float (*)(qzWorldScene*, int32_t*);
const Stage kStages[9] = {qzWorldScene::LoadHeader,        qzWorldScene::LoadCollision,      qzWorldScene::LoadGraphs,
                          qzWorldScene::LoadRenderBuffers, qzWorldScene::LoadMaterials,      qzWorldScene::LoadModels,
                          qzWorldScene::LoadWorldObjects,  qzWorldScene::LoadDynamicObjects, qzWorldScene::LoadMarkers};

double g_smallerSeconds = 0;

void LoadWorld(benchmark::State& state, int32_t objects) {
  Folder& folder = TheFolder();
  double total = 0;
  double longest = 0;
  int longestStage = 0;
  for (auto _ : state) {
    auto session = std::make_unique<qzGameSession>();  // untimed: the stages are timed alone
    qzVisibilityFileExists = -1;
    qzWorldScene& world = session->World();
    world.worldFile = u"Maps\\World" + qzWideFromUtf8(std::to_string(objects)) + u".QZW";
    double seconds = 0;
    for (int index = 0; index < 9; ++index) {
      int32_t step = 0;
      float progress = 0;
      do {
        const auto start = std::chrono::steady_clock::now();
        progress = kStages[index](&world, &step);
        const double call = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += call;
        if (call > longest) {
          longest = call;
          longestStage = index + 1;
        }
      } while (progress != 1.0f);
    }
    state.SetIterationTime(seconds);
    total += seconds;
    session.reset();
    folder.adapter->ClearCalls();
  }
  const double perLoad = total / static_cast<double>(state.iterations());
  state.counters["longest_call_ms"] = longest * 1000.0;
  state.counters["longest_stage"] = longestStage;
  if (objects == 10000) g_smallerSeconds = perLoad;
  else if (g_smallerSeconds > 0) state.counters["vs_10000"] = perLoad / g_smallerSeconds;
}

void BM_LoadWorld10000Objects(benchmark::State& state) { LoadWorld(state, 10000); }
void BM_LoadWorld20000Objects(benchmark::State& state) { LoadWorld(state, 20000); }

}  // namespace

BENCHMARK(BM_LoadWorld10000Objects)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWorld20000Objects)->UseManualTime()->Unit(benchmark::kMillisecond);
