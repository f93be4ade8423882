// The game session's simulation and frame. FixedStepWith1000Entities: 75
// fixed steps of the world scene with 1,000 entities that handle qzUpdate
// and qzFinalUpdate (goal: "vs_direct_calls" within 2, against the same
// 150,000 handler calls made directly in the same run). SessionFrame: the
// session's Update and Render on the recording device with blur off, blur on
// and the reflection map drawn every update (times only).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "bench/support/rounds.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "frontend/option_values.h"
#include "render/text/font.h"
#include "render/video/d3d9_video.h"
#include "render/video/qzt_decoder.h"
#include "sys/video/recording_device.h"
#include "vehicles/camera/entity_camera.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/world_scene.h"

namespace {

using benchrounds::SecondsOf;

class BenchScene : public qzScene {
 public:
  int32_t NewId() override { return nextId_++; }
};

// Counts its updates; the work a real entity does is its own.
class Ticker : public qzEntity {
  QZ_DECLARE_TYPE(Ticker)
  QZ_DECLARE_DISPATCH(Ticker, qzEntity)

 public:
  Ticker() {
    QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (&qzForward<Ticker, &Ticker::OnUpdate>));
    QZ_REGISTER_HANDLER(s_messages, qzFinalUpdateMessage.id, (&qzForward<Ticker, &Ticker::OnFinal>));
  }
  int32_t OnUpdate(void* data) {
    time += static_cast<qzUpdate*>(data)->time;
    return 1;
  }
  int32_t OnFinal(void*) {
    ++finals;
    return 1;
  }
  float time = 0.0f;
  int32_t finals = 0;
};

void FixedStepWith1000Entities(benchmark::State& state) {
  qzWorldScene world;
  BenchScene scene;
  qzEntityGroup update, final;
  update.AddMessageId(qzUpdateMessage.id);
  final.AddMessageId(qzFinalUpdateMessage.id);
  scene.AddObserver(&update);
  scene.AddObserver(&final);
  world.SetStepGroups(&update, &final);
  std::vector<std::unique_ptr<Ticker>> tickers;
  for (int i = 0; i < 1000; ++i) {
    tickers.push_back(std::make_unique<Ticker>());
    scene.AddEntity(tickers.back().get());
  }
  qzSetSimulationRate(75.0f);
  // 74.5 steps of time: the loop runs 75 and owes half a step, which the
  // next run starts without.
  auto steps = [&] {
    qzSetStepAccumulator(0.0f);
    world.FixedStep(nullptr, 74.5f / 75.0f);
  };
  const int32_t before = tickers[0]->finals;
  steps();
  if (tickers[0]->finals - before != 75) state.SkipWithError("not 75 steps");
  // Through the entity interface, as every caller holds them.
  std::vector<qzEntity*> entities;
  for (auto& t : tickers) entities.push_back(t.get());
  benchmark::DoNotOptimize(entities.data());
  auto direct = [&] {
    qzUpdate payload{1.0f / 75.0f};
    qzFinalUpdate finalPayload{1.0f / 75.0f};
    for (int step = 0; step < 75; ++step) {
      for (qzEntity* e : entities) e->HandleMessage(qzUpdateMessage.id, &payload, sizeof payload, 0);
      for (qzEntity* e : entities) e->HandleMessage(qzFinalUpdateMessage.id, &finalPayload, sizeof finalPayload, 0);
    }
  };
  for (auto _ : state) steps();
  const double fixed = SecondsOf(steps, 50);
  const double calls = SecondsOf(direct, 50);
  state.counters["vs_direct_calls"] = fixed / calls;
  for (auto& t : tickers) scene.RemoveEntity(t.get());
}
BENCHMARK(FixedStepWith1000Entities)->Unit(benchmark::kMillisecond);

// An engine on the recording device with the built game folder, and the
// session with a camera.
class SessionScene {
 public:
  SessionScene() {
    std::filesystem::current_path(CORVANTIS_GAME_DIR);
    qzFileSystem::AddSource(new qzFolderSource);
    RegisterTextureDecoders();
    g_engine = &engine_;
    engine_.Setup(0);
    window_ = qzWindow::Create(u"session bench", qzIntRect{0, 0, 800, 600}, false);
    engine_.SetWindow(window_);
    auto adapter = std::make_unique<sysRecordingAdapter>(script_);
    recording_ = adapter.get();
    video_ = new D3D9Video(std::move(adapter));
    video_->CreateOrReset(window_, qzVideoSize{800, 600}, nullptr);
    engine_.Init(video_, nullptr, nullptr, u"English");
    engine_.StartLoop();
    qzFileSystem::AddFontFile(u"Fonts\\HUD Font.TTF");
    motionBlur.value = 1;
    environmentMapEveryFrame.value = 0;
    session_ = std::make_unique<qzGameSession>();
    camera_ = new qzEntityCamera;
    session_->Scene()->AddEntity(camera_);
    session_->camera = camera_;
    session_->World().camera = camera_;
  }
  ~SessionScene() {
    session_.reset();
    engine_.Shutdown();
    g_engine = nullptr;
    qzFileSystem::RemoveAllSources();
  }
  // The recording device keeps every call; each frame starts from an empty record.
  void Frame() {
    recording_->ClearCalls();
    session_->Update();
    video_->BeginScene();
    session_->Render();
    video_->EndScene();
  }
  qzGameSession& Session() { return *session_; }

 private:
  sysRecordingScript script_;
  sysRecordingAdapter* recording_ = nullptr;  // owned by the video
  qzEngine engine_;
  qzWindow* window_ = nullptr;
  qzVideo* video_ = nullptr;
  std::unique_ptr<qzGameSession> session_;
  qzEntityCamera* camera_ = nullptr;
};

void SessionFrame(benchmark::State& state) {
  SessionScene scene;
  const int64_t mode = state.range(0);
  if (mode == 1) scene.Session().SetMotionBlur(0.5f);
  if (mode == 2) environmentMapEveryFrame.value = 1;
  for (auto _ : state) scene.Frame();
  environmentMapEveryFrame.value = 0;
  state.SetLabel(mode == 0 ? "blur off" : mode == 1 ? "blur on" : "reflection every update");
}
BENCHMARK(SessionFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
