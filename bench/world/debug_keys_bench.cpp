// The developer keys' share of the session's input step. InputStepTestMode:
// qzGameSession::HandleInput in test mode with no key down, with 0 and 100
// entities that take qzUserInput, on the game's own input object (goal:
// "vs_outside_test_mode" within 1.2, against the same step of the same session
// outside test mode, the two timed in alternating rounds). WorldMap: the map
// picture of a 4000 x 1000 world box on Mesa's OpenGL (time only).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/support/rounds.h"
#include "engine/core/command_line.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/input/di8_input.h"
#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "frontend/option_values.h"
#include "render/video/d3d9_video.h"
#include "render/video/qzt_decoder.h"
#include "sys/video/gl_device.h"
#include "sys/video/recording_device.h"
#include "vehicles/camera/entity_camera.h"
#include "world/session/developer_tools.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/world_scene.h"

namespace {

using benchrounds::MedianRatio;
using benchrounds::SecondsOf;

// Takes the input step's message; the work a real listener does is its own.
class Listener : public qzEntity {
  QZ_DECLARE_TYPE(Listener)
  QZ_DECLARE_DISPATCH(Listener, qzEntity)

 public:
  Listener() { QZ_REGISTER_HANDLER(s_messages, qzUserInputMessage.id, (&qzForward<Listener, &Listener::OnInput>)); }
  int32_t OnInput(void* data) {
    last = static_cast<qzUserInput*>(data)->lastStep;
    return 1;
  }
  float last = 0.0f;
};

// An engine with the built game folder, on the recording device or on
// Mesa's OpenGL, and a session with a camera; the test-mode switch as given.
class DevSession {
 public:
  DevSession(bool openGL, bool testMode) {
    std::filesystem::current_path(CORVANTIS_GAME_DIR);
    qzFileSystem::AddSource(new qzFolderSource);
    RegisterTextureDecoders();
    g_engine = &engine_;
    engine_.Setup(0);
    window_ = qzWindow::Create(u"devtools bench", qzIntRect{0, 0, 800, 600}, false);
    engine_.SetWindow(window_);
    if (openGL) {
      sysKeepGLDriverLoaded();
      video_ = CreateVideo();
    } else {
      video_ = new D3D9Video(std::make_unique<sysRecordingAdapter>(script_));
    }
    video_->CreateOrReset(window_, qzVideoSize{800, 600}, nullptr);
    engine_.Init(video_, nullptr, &input_, u"English");
    input_.Init(window_, false);
    input_.Update(0.0f);  // nothing is down: no key events are injected
    engine_.StartLoop();
    motionBlur.value = 1;
    previousTestMode_ = qzTestMode;
    qzTestMode = testMode;
    session_ = std::make_unique<qzGameSession>();
    camera_ = new qzEntityCamera;
    session_->Scene()->AddEntity(camera_);
    session_->camera = camera_;
    session_->World().camera = camera_;
  }
  ~DevSession() {
    session_.reset();
    qzTestMode = previousTestMode_;
    engine_.Shutdown();
    g_engine = nullptr;
    qzFileSystem::RemoveAllSources();
  }
  qzGameSession& Session() { return *session_; }

 private:
  sysRecordingScript script_;
  DI8Input input_{nullptr};
  qzEngine engine_;
  qzWindow* window_ = nullptr;
  qzVideo* video_ = nullptr;
  std::unique_ptr<qzGameSession> session_;
  qzEntityCamera* camera_ = nullptr;
  bool previousTestMode_ = false;
};

void InputStepTestMode(benchmark::State& state) {
  DevSession dev(false, true);
  for (int64_t i = 0; i < state.range(0); ++i) dev.Session().Scene()->AddEntity(new Listener);
  auto inTestMode = [&] {
    qzTestMode = true;
    dev.Session().HandleInput();
  };
  auto outside = [&] {
    qzTestMode = false;
    dev.Session().HandleInput();
  };
  if (!dev.Session().Scene() || !g_engine->Input()->KeyboardIdle()) state.SkipWithError("a key is down");
  for (auto _ : state) inTestMode();
  state.counters["vs_outside_test_mode"] = MedianRatio(inTestMode, outside, 21, 20000);
  qzTestMode = true;
}
BENCHMARK(InputStepTestMode)->Arg(0)->Arg(100)->Unit(benchmark::kNanosecond);

void WorldMap(benchmark::State& state) {
  DevSession dev(true, true);
  dev.Session().World().worldBox = qzBox{qzVector3(), qzVector3(2000.0f, 100.0f, 500.0f)};
  for (auto _ : state)
    if (!GenerateWorldMap(dev.Session().World(), dev.Session().camera)) state.SkipWithError("no map");
  std::filesystem::remove("GeneratedMap.TGA");
}
BENCHMARK(WorldMap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
