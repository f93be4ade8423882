// The visibility file's worth on the city generator's large mode (40 x 40
// blocks) on Mesa's OpenGL at 800 x 600: the engine's frame (the session's
// update and render passes, present), a sixtieth of a second each, along a
// fixed camera path down the middle street, with the ".QZV" the engine's
// "VISCOMPILE" made for it in this run ("with_file") against the same path
// with no file, where every world object is tested each frame ("no_file").
// Goal: "vs_no_file", the median ratio of alternating rounds over both, at
// most 0.7; "processor_vs_no_file" is the same for the whole process's
// processor time. Also reported: each load's time and the compile's time per
// cell.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/command_line.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/files/read_stream.h"
#include "engine/platform/window.h"
#include "framework/console/gui_console.h"
#include "framework/core/engine.h"
#include "frontend/option_values.h"
#include "render/models/mesh_file.h"
#include "render/video/video.h"
#include "sys/video/gl_device.h"
#include "tools/city/city_large.h"
#include "tools/city/city_world.h"
#include "tools/models/byte_writer.h"
#include "tools/models/qzm_writer.h"
#include "vehicles/camera/entity_camera.h"
#include "world/city/world_contents.h"
#include "world/environment/sky_set.h"
#include "world/environment/visibility.h"
#include "world/session/game_session.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kBlocks = 40;
// Cells along a side: 20 (400 cells) keeps the compile within a minute on
// llvmpipe.
constexpr int32_t kSplitCount = 20;
constexpr int kPathFrames = 40;

fs::path g_work;  // removed at exit

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool ReadMesh(const fs::path& path, qzMeshFile& mesh) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  qzMemoryReadStream stream(qzWideFromUtf8(path.string()), bytes.data(), static_cast<int32_t>(bytes.size()));
  return ReadMeshFile(stream, qzMeshReadMode::Static, mesh);
}

// The engine's frame timer reads this clock: every frame of the path is a
// sixtieth of a second, as on a display at 60 Hz, so each frame runs the
// same fixed steps whatever the machine's speed; its waits are skipped.
class FrameClock : public qzClockSource {
 public:
  void Advance() { microseconds_ += 16667; }
  void Sleep(float) override {}
  void SleepMilliseconds(uint32_t) override {}
  uint32_t Milliseconds() override { return static_cast<uint32_t>(microseconds_ / 1000); }
  bool HasCounter() override { return true; }
  int64_t Counter() override { return microseconds_; }
  double CounterFrequency() override { return 1e6; }

 private:
  int64_t microseconds_ = 0;
};

// A work folder seeing the built game folder's content, with the large
// city as its only map; the engine on an 800 x 600 OpenGL window; one
// session at a time, loaded with or without the visibility file.
class LargeCity {
 public:
  LargeCity() : engine_(clock_) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char pattern[] = "/tmp/corvantis-large-city-XXXXXX";
    work_ = mkdtemp(pattern);
    g_work = work_;
    std::atexit([] { fs::remove_all(g_work); });
    fs::create_directories(work_ / "Maps");
    for (const fs::directory_entry& entry : fs::directory_iterator(CORVANTIS_GAME_DIR))
      if (entry.is_directory() && entry.path().filename() != "Maps")
        fs::create_directory_symlink(entry.path(), work_ / entry.path().filename());
    qzMeshFile lamp, pole;
    if (!ReadMesh(fs::path(CORVANTIS_CITY_WORK) / "LampPost.QZM", lamp) ||
        !ReadMesh(fs::path(CORVANTIS_CITY_WORK) / "LightPole.QZM", pole))
      return;
    const qzCitySource source = LargeCitySource(kBlocks);
    std::string error;
    if (!CheckCitySource(source, error)) {
      error_ = error;
      return;
    }
    SaveBytes((work_ / "Maps" / "World.QZW").string(), WriteWorldFile(BuildCityWorld(source, lamp, pole)));
    fs::current_path(work_);

    sysKeepGLDriverLoaded();
    qzFileSystem::AddSource(new qzFolderSource);
    g_engine = &engine_;
    engine_.Setup(0);
    window_ = qzWindow::Create(u"large city bench", qzIntRect{0, 0, 800, 600}, false);
    engine_.SetWindow(window_);
    video_ = CreateVideo();
    video_->CreateOrReset(window_, qzVideoSize{800, 600}, nullptr);
    engine_.Init(video_, nullptr, nullptr, u"English");
    engine_.StartLoop();
    motionBlur.value = 1;
    qzTestMode = true;
    ready_ = video_->IsDeviceCreated();
  }
  bool Ready() const { return ready_; }
  const std::string& Error() const { return error_; }

  // The session on the world, with the file or without; the first request
  // for the file compiles it.
  void Use(bool withFile) {
    if (session_ && withFile == withFile_) return;
    if (withFile && !compiled_) {
      Use(false);
      Compile();
    }
    engine_.SetMLP(nullptr, false);
    session_.reset();
    if (!withFile) fs::remove("Maps/World.QZV");
    else fs::copy_file("World.QZV.kept", "Maps/World.QZV", fs::copy_options::overwrite_existing);
    qzVisibilityFileExists = -1;
    const auto start = std::chrono::steady_clock::now();
    session_ = std::make_unique<qzGameSession>();
    camera_ = new qzEntityCamera;
    session_->Scene()->AddEntity(camera_);
    session_->camera = camera_;
    session_->World().camera = camera_;
    for (int call = 0; call < 10000000 && !session_->IsLoaded(); ++call) session_->LoadStep();
    loadSeconds[withFile] = Since(start);
    session_->World().SetSkySet(new qzSkySet(u"Skies\\Evening1"));
    camera_->mode = qzEntityCamera::kFreeMode;
    camera_->SetViewport(0, 0, 800, 600);
    camera_->SetFarClip(10000.0f);
    engine_.SetMLP(session_.get(), false);
    withFile_ = withFile;
  }

  // The engine's frame (the session's update, its render passes, present)
  // at step i of the path: along the middle street, 25 units above it,
  // looking down the street and a little to the side.
  void Frame(int i) {
    const float x = -4000.0f + 8000.0f * static_cast<float>(i) / static_cast<float>(kPathFrames);
    camera_->ownPosition = qzVector3(x, 0.0f, 0.0f);
    camera_->ownRotation = qzQuaternion::FromAxisAngle(qzVector3(0, 1, 0), 1.5708f + 0.3f * std::sin(0.3f * i));
    clock_.Advance();
    engine_.Frame();
  }
  double PathSeconds() { return Path().wall; }
  // The path's wall time, and the processor time of the whole process (the
  // rasteriser's threads included), which a busy machine disturbs less.
  struct Times {
    double wall, processor;
  };
  Times Path() {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t processor = std::clock();
    for (int i = 0; i < kPathFrames; ++i) Frame(i);
    return {Since(start), static_cast<double>(std::clock() - processor) / CLOCKS_PER_SEC};
  }

  double loadSeconds[2] = {0, 0};
  double compileSecondsPerCell = 0;
  size_t cells = 0;

 private:
  void Compile() {
    engine_.SetMLP(session_.get(), false);
    const auto start = std::chrono::steady_clock::now();
    engine_.Console()->QueueCommand(u"SPLITCOUNT " + qzWideFromUtf8(std::to_string(kSplitCount)));
    engine_.Console()->QueueCommand(u"VISCOMPILE");
    engine_.Frame();
    cells = session_->World().Visibility()->cells.size();
    compileSecondsPerCell = cells ? Since(start) / static_cast<double>(cells) : 0.0;
    engine_.SetMLP(nullptr, false);
    compiled_ = fs::exists("Maps/World.QZV");
    if (compiled_) fs::copy_file("Maps/World.QZV", "World.QZV.kept", fs::copy_options::overwrite_existing);
  }

  fs::path work_;
  std::string error_;
  FrameClock clock_;
  qzEngine engine_;
  qzWindow* window_ = nullptr;
  qzVideo* video_ = nullptr;
  std::unique_ptr<qzGameSession> session_;
  qzEntityCamera* camera_ = nullptr;
  bool ready_ = false;
  bool compiled_ = false;
  bool withFile_ = false;
};

// Never destroyed: at exit the engine's own statics may go before it.
LargeCity& TheCity() {
  static LargeCity* city = new LargeCity;
  return *city;
}

void CameraPath(benchmark::State& state) {
  LargeCity& city = TheCity();
  if (!city.Ready()) {
    state.SkipWithError(city.Error().empty() ? "no OpenGL device or city models" : city.Error().c_str());
    return;
  }
  const bool withFile = state.range(0) != 0;
  city.Use(withFile);
  city.PathSeconds();  // the first pass makes what the path needs
  double total = 0;
  for (auto _ : state) {
    const double seconds = city.PathSeconds();
    state.SetIterationTime(seconds / kPathFrames);
    total += seconds;
  }
  state.counters["ms_per_frame"] = total / static_cast<double>(state.iterations()) / kPathFrames * 1000.0;
  state.counters["load_seconds"] = city.loadSeconds[withFile];
  if (withFile) {
    state.counters["cells"] = static_cast<double>(city.cells);
    state.counters["viscompile_seconds_per_cell"] = city.compileSecondsPerCell;
    // Both worlds in alternating rounds, so that a busy machine slows both
    // alike: the median of the rounds' ratios.
    std::vector<double> ratios, processorRatios;
    // A fresh load makes its buffers and programs on first use: each
    // session's first pass is not timed.
    for (int round = 0; round < 7; ++round) {
      city.Use(false);
      city.Path();
      const LargeCity::Times none = city.Path();
      city.Use(true);
      city.Path();
      const LargeCity::Times with = city.Path();
      ratios.push_back(with.wall / none.wall);
      processorRatios.push_back(with.processor / none.processor);
    }
    std::nth_element(ratios.begin(), ratios.begin() + 3, ratios.end());
    std::nth_element(processorRatios.begin(), processorRatios.begin() + 3, processorRatios.end());
    state.counters["vs_no_file"] = ratios[3];
    state.counters["processor_vs_no_file"] = processorRatios[3];
  }
  state.SetLabel(withFile ? "with_file" : "no_file");
}
BENCHMARK(CameraPath)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
