// The career hub's construction over five contacts of 40 generated missions
// each (every file a start trigger that forces a car), against loading and
// deleting the same 200 files' roots with LoadScriptRoots in the same run
// (ratio "vs_load_script_roots", goal 1.3 or less). Both start a thread per
// file, and a busy machine delays each start by more than the file's work:
// the rounds are timed in the process's processor time, the two take turns,
// and the ratio is of their median rounds. The folder holds the hub's
// pictures from the built game folder, and has settled before the rounds, as
// a game's content has: pictures missing, or a folder listed in the seconds
// after it changed, take paths the game does not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "frontend/select_menu.h"
#include "render/video/d3d9_video.h"
#include "render/video/qzt_decoder.h"
#include "script/script_loading.h"
#include "sys/video/recording_device.h"
#include "tools/script/mission_writer.h"
#include "world/session/game_session.h"

namespace {

std::vector<qzWideString> WriteMissions(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "Scripts");
  std::vector<qzWideString> paths;
  for (int contact = 1; contact <= 5; ++contact)
    for (int n = 0; n < 40; ++n) {
      const std::string text = "roots s\nnode s qzStartTrigger\n missionName " + std::to_string(70000 + n) +
                               "\n respect " + std::to_string(25 * n) + "\n money " + std::to_string(10 * n) +
                               "\n aiMode 2\n forcedCar 0 \"Scooter1\" 0\n";
      std::vector<uint8_t> bytes;
      std::string error;
      if (!WriteMission(text, bytes, error)) {
        std::fprintf(stderr, "hub_bench: %s\n", error.c_str());
        std::exit(1);
      }
      char name[64];
      std::snprintf(name, sizeof name, "Contact%d_%s%02d.qzScript", contact, n < 20 ? "C" : "B1", n);
      std::ofstream(dir / "Scripts" / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      paths.push_back(qzWideFromUtf8(std::string("Scripts\\") + name));
    }
  return paths;
}

// The menu pictures the hub draws and the engine's mouse cursor.
void CopyPictures(const std::filesystem::path& dir) {
  const std::filesystem::path game = CORVANTIS_GAME_DIR;
  std::error_code error;
  std::filesystem::copy(game / "Menu", dir / "Menu", std::filesystem::copy_options::recursive, error);
  std::filesystem::create_directories(dir / "Textures");
  if (!error) std::filesystem::copy_file(game / "Textures" / "Mouse.QZT", dir / "Textures" / "Mouse.QZT", error);
  if (error || !std::filesystem::exists(dir / "Menu" / "MS_background.QZT")) {
    std::fprintf(stderr, "hub_bench: no menu pictures in %s (build content_menu)\n", game.c_str());
    std::exit(1);
  }
}

double SecondsOf(void (*work)(void*), void* context) {
  const std::clock_t start = std::clock();  // every thread of the process
  work(context);
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

double Median(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

struct HubScene {
  HubScene() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir = std::filesystem::temp_directory_path() / ("corvantis_hub_bench_" + std::to_string(stamp));
    std::filesystem::remove_all(dir);
    paths = WriteMissions(dir);
    CopyPictures(dir);
    // Folder listings read within two seconds of a folder's change are never
    // kept (timestamps are coarse).
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    std::filesystem::current_path(dir);
    qzFileSystem::AddSource(new qzFolderSource);
    RegisterTextureDecoders();
    g_engine = &engine;
    engine.Setup(0);
    window = qzWindow::Create(u"hub bench", qzIntRect{0, 0, 800, 600}, false);
    engine.SetWindow(window);
    // Before the adapter takes its copy of the script: it formats nothing.
    script.countOnly = true;
    auto adapter = std::make_unique<sysRecordingAdapter>(script);
    video = new D3D9Video(std::move(adapter));
    video->CreateOrReset(window, qzVideoSize{800, 600}, nullptr);
    engine.Init(video, nullptr, nullptr, u"English");
    engine.StartLoop();
    session = std::make_unique<qzGameSession>();
  }
  ~HubScene() {
    session.reset();
    engine.Shutdown();
    g_engine = nullptr;
    qzFileSystem::RemoveAllSources();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;
  std::vector<qzWideString> paths;
  sysRecordingScript script;
  qzEngine engine;
  qzWindow* window = nullptr;
  qzVideo* video = nullptr;
  std::unique_ptr<qzGameSession> session;
};

void BuildHub(void*) {
  qzWidgetContext context;
  qzNewSelectMenu menu(&context, false);
  benchmark::DoNotOptimize(&menu);
}

void LoadRoots(void* context) {
  auto* scene = static_cast<HubScene*>(context);
  for (const qzWideString& path : scene->paths)
    for (int32_t id : LoadScriptRoots(path)) scene->session->Scene()->DeleteEntityById(id);
}

void HubOver200Missions(benchmark::State& state) {
  HubScene scene;
  for (auto _ : state) BuildHub(nullptr);
  std::vector<double> hub, roots;
  for (int i = 0; i < 21; ++i) {
    hub.push_back(SecondsOf(&BuildHub, nullptr));
    roots.push_back(SecondsOf(&LoadRoots, &scene));
  }
  state.counters["hub_ms"] = Median(hub) * 1000.0;
  state.counters["roots_ms"] = Median(roots) * 1000.0;
  state.counters["vs_load_script_roots"] = Median(hub) / Median(roots);
}
BENCHMARK(HubOver200Missions)->Unit(benchmark::kMillisecond);

}  // namespace
