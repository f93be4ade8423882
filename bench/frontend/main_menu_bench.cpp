// One frame of the main menu (the engine's frame: input, the menu's update
// into its target, the drawing, the present) on the recording device, against
// replaying the sprite batcher calls recorded from such a frame with the same
// scene and target changes ("vs_replay", goal: within 1.5).
//
// The batcher has no hook of its own, so the link wraps its two drawing
// calls the menu and its captions use (CMakeLists.txt: --wrap): while
// recording, each call is noted with its arguments and the target it went to
// before it goes on to the batcher.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "bench/support/frame_clock.h"
#include "bench/support/rounds.h"
#include "engine/core/timer.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "frontend/front_end_menu.h"
#include "render/video/d3d9_video.h"
#include "render/video/qzt_decoder.h"
#include "render/video/sprite_batcher.h"
#include "sys/video/recording_device.h"
#include "tests/support/gui_input.h"

namespace {

using benchrounds::SecondsOf;

struct BatcherCall {
  bool stretched;
  qzTexture* texture;
  qzRect source;
  qzRect destination;  // the position in left and top when not stretched
  qzColour colour;
  qzShaderInstance* shader;
  qzTexture* target;  // the render target and depth surface the call drew into
  qzDepthStencil* depth;
};

bool g_recording = false;
std::vector<BatcherCall> g_calls;

qzTexture* CurrentTarget() { return g_engine->Video()->GetRenderTarget(); }
qzDepthStencil* CurrentDepth() { return g_engine->Video()->GetDepthStencil(); }

}  // namespace

// Member functions take their object first: the wrapped symbols are called
// as plain functions with the same arguments.
extern "C" {
void __real__ZN15qzSpriteBatcher10DrawSpriteEP9qzTextureRK6qzRectRK9qzVector2RK8qzColourP16qzShaderInstance(
    qzSpriteBatcher*, qzTexture*, const qzRect&, const qzVector2&, const qzColour&, qzShaderInstance*);
void __real__ZN15qzSpriteBatcher19DrawSpriteStretchedEP9qzTextureRK6qzRectS4_RK8qzColourP16qzShaderInstance(
    qzSpriteBatcher*, qzTexture*, const qzRect&, const qzRect&, const qzColour&, qzShaderInstance*);

void __wrap__ZN15qzSpriteBatcher10DrawSpriteEP9qzTextureRK6qzRectRK9qzVector2RK8qzColourP16qzShaderInstance(
    qzSpriteBatcher* batcher, qzTexture* texture, const qzRect& source, const qzVector2& position,
    const qzColour& colour, qzShaderInstance* shader) {
  if (g_recording)
    g_calls.push_back(BatcherCall{false, texture, source, qzRect{position.x, position.y, 0.0f, 0.0f}, colour, shader,
                                  CurrentTarget(), CurrentDepth()});
  __real__ZN15qzSpriteBatcher10DrawSpriteEP9qzTextureRK6qzRectRK9qzVector2RK8qzColourP16qzShaderInstance(
      batcher, texture, source, position, colour, shader);
}
void __wrap__ZN15qzSpriteBatcher19DrawSpriteStretchedEP9qzTextureRK6qzRectS4_RK8qzColourP16qzShaderInstance(
    qzSpriteBatcher* batcher, qzTexture* texture, const qzRect& source, const qzRect& destination,
    const qzColour& colour, qzShaderInstance* shader) {
  if (g_recording)
    g_calls.push_back(BatcherCall{true, texture, source, destination, colour, shader, CurrentTarget(), CurrentDepth()});
  __real__ZN15qzSpriteBatcher19DrawSpriteStretchedEP9qzTextureRK6qzRectS4_RK8qzColourP16qzShaderInstance(
      batcher, texture, source, destination, colour, shader);
}
}

namespace {

class MainMenuScene {
 public:
  MainMenuScene() {
    std::filesystem::current_path(CORVANTIS_GAME_DIR);  // the menu pictures, texts and sprite shaders
    qzFileSystem::AddSource(new qzFolderSource);
    RegisterTextureDecoders();
    g_engine = &engine_;
    engine_.Setup(0);
    engine_.SetSleepTime(-1.0f);
    window_ = qzWindow::Create(u"main menu bench", qzIntRect{0, 0, 800, 600}, false);
    engine_.SetWindow(window_);
    // Before the adapter takes its copy of the script: it formats nothing.
    script_.countOnly = true;
    auto adapter = std::make_unique<sysRecordingAdapter>(script_);
    video_ = new D3D9Video(std::move(adapter));
    video_->CreateOrReset(window_, qzVideoSize{800, 600}, nullptr);
    engine_.Init(video_, nullptr, &input_, u"English");
    engine_.StartLoop();
    menu_ = new qzMainMenu;
    menu_->entries[0].enabled = false;  // no game to continue, as at start-up
    engine_.SetMLP(menu_, true);
    // The cursor over the picture, the captions slid in and the selection lit.
    input_.mouse = qzIntPoint{600, 300};
    for (int i = 0; i < 180; ++i) EngineFrame();
    if (!menu_->RenderTarget() || !menu_->background || !menu_->entries[1].caption) {
      std::fprintf(stderr, "main_menu_bench: the menu did not load its target, pictures or captions\n");
      std::exit(1);
    }
    Record();
  }
  ~MainMenuScene() {
    engine_.SetMLP(&idle_, false);
    delete menu_;
    engine_.Shutdown();
    g_engine = nullptr;
    qzFileSystem::RemoveAllSources();
  }

  void EngineFrame() {
    clock_.Advance(60);  // a sixtieth of a second a frame
    engine_.Frame();
  }

  // The same draws into the same targets, each scene as the frame has it:
  // the menu's target cleared, then the back buffer, then the present.
  void Replay() {
    qzSpriteBatcher* batcher = engine_.SpriteBatcher();
    qzTexture* open = reinterpret_cast<qzTexture*>(-1);
    bool inScene = false;
    for (const BatcherCall& call : g_calls) {
      if (call.target != open) {
        if (inScene) {
          video_->EndScene();
          if (open) {
            video_->SetRenderTarget(nullptr);
            video_->SetDepthStencil(nullptr);
          }
        }
        if (call.target) {
          video_->SetRenderTarget(call.target);
          video_->SetDepthStencil(call.depth);
        }
        video_->BeginScene();
        if (call.target) video_->Clear(qzClearTarget, qzColour{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        open = call.target;
        inScene = true;
      }
      if (call.stretched)
        __real__ZN15qzSpriteBatcher19DrawSpriteStretchedEP9qzTextureRK6qzRectS4_RK8qzColourP16qzShaderInstance(
            batcher, call.texture, call.source, call.destination, call.colour, call.shader);
      else
        __real__ZN15qzSpriteBatcher10DrawSpriteEP9qzTextureRK6qzRectRK9qzVector2RK8qzColourP16qzShaderInstance(
            batcher, call.texture, call.source, qzVector2{call.destination.left, call.destination.top}, call.colour,
            call.shader);
    }
    if (inScene) video_->EndScene();
    video_->Present();
  }

 private:
  void Record() {
    g_calls.clear();
    g_recording = true;
    EngineFrame();
    g_recording = false;
    size_t intoTarget = 0, onScreen = 0;
    for (const BatcherCall& call : g_calls) (call.target ? intoTarget : onScreen) += 1;
    if (intoTarget == 0 || onScreen == 0) {
      std::fprintf(stderr, "main_menu_bench: recorded %zu draws into the target and %zu on screen\n", intoTarget,
                   onScreen);
      std::exit(1);
    }
  }

  MLP idle_;  // current while the engine shuts down; outlives it
  benchrounds::FrameClock clock_;
  qzEngine engine_{clock_};
  sysRecordingScript script_;
  GuiInput input_;
  qzWindow* window_ = nullptr;
  qzVideo* video_ = nullptr;
  qzMainMenu* menu_ = nullptr;
};

void MainMenuFrame(benchmark::State& state) {
  MainMenuScene scene;
  for (auto _ : state) scene.EngineFrame();
  const double frame = SecondsOf([&] { scene.EngineFrame(); }, 50);
  const double replay = SecondsOf([&] { scene.Replay(); }, 50);
  state.counters["draws"] = static_cast<double>(g_calls.size());
  state.counters["frame_ms"] = frame * 1000.0;
  state.counters["vs_replay"] = frame / replay;
}
BENCHMARK(MainMenuFrame)->Unit(benchmark::kMillisecond);

}  // namespace
