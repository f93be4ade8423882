// Text on screen: creating the default font (all five sets at 12 points, bold,
// blurred, bordered: its layout), drawing every page of it, of a 40-point font
// and of the session's 100-point bordered one (the rasteriser's time alone);
// and one frame of the open console full of 70-character log lines through
// the sprite batcher. The console draws the rows that fit below the screen's
// top, about 2,100 characters; "quads" counts what a frame really drew (the
// glyphs, the panel, the cursor). On a device that counts calls and records
// nothing, so the time is the engine's: "console_ms" against the goal of 1 ms
// ("vs_goal") and against as many bare solid quads ("vs_bare_quads"); and on
// llvmpipe, presented, after ten frames of warm-up (time only).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bench/support/rounds.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/platform/window.h"
#include "framework/console/gui_console.h"
#include "framework/core/engine.h"
#include "render/text/font.h"
#include "render/text/glyph_rasteriser.h"
#include "render/video/d3d9_video.h"
#include "render/video/sprite_batcher.h"
#include "sys/font_face.h"
#include "sys/video/gl_device.h"
#include "sys/video/recording_device.h"

namespace {

using benchrounds::SecondsOf;

const qzColour kWhite{1, 1, 1, 1};
const qzColour kBlack{0, 0, 0, 1};

// Every page of a font drawn, as its first use of each page draws it (a font
// lays its glyphs out when it is made and draws a page when text first needs it).
void RasteriseFontPages(benchmark::State& state, int32_t points, bool bold, float blur, float border) {
  // GDI's character height at 96 dots per inch, as the font asks its face.
  std::unique_ptr<sysFontFace> face = sysFontFace::Open("DejaVu Sans", (points * 96 + 36) / 72, bold);
  if (!face) {
    state.SkipWithError("no DejaVu Sans");
    return;
  }
  qzWideString characters;
  for (uint32_t flag : {1u, 2u, 4u, 8u, 16u}) characters += qzFont::CharacterSet(flag);
  qzGlyphStyle style;
  style.padding = border;
  style.borderWidth = border;
  for (auto _ : state) {
    // As a font does: each page's texels go back for the next page to fill.
    for (const qzGlyphPageLayout& layout : LayoutGlyphPages(*face, characters, style)) {
      qzGlyphPage page = DrawGlyphPage(*face, layout, style, blur);
      benchmark::DoNotOptimize(page.texels.data());
      qzRecycleGlyphTexels(std::move(page.texels));
    }
  }
}

// Creating a font: its glyphs laid out, no page drawn yet.
void CreateDefaultFont(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<qzFont> font(qzFont::CreateWithSets(31, u"DejaVu Sans", 12, true, 0.25f, 2.0f, kWhite, kBlack));
    benchmark::DoNotOptimize(font->GlyphCount());
  }
}
BENCHMARK(CreateDefaultFont)->Unit(benchmark::kMillisecond);

void RasteriseDefaultFont(benchmark::State& state) { RasteriseFontPages(state, 12, true, 0.25f, 2.0f); }
BENCHMARK(RasteriseDefaultFont)->Unit(benchmark::kMillisecond);

void RasteriseFortyPointFont(benchmark::State& state) { RasteriseFontPages(state, 40, false, 0.0f, 0.0f); }
BENCHMARK(RasteriseFortyPointFont)->Unit(benchmark::kMillisecond);

// The largest of the game session's fonts: 100 points, bold, a 10-texel border.
void RasteriseHundredPointBorderedFont(benchmark::State& state) { RasteriseFontPages(state, 100, true, 0.0f, 10.0f); }
BENCHMARK(RasteriseHundredPointBorderedFont)->Unit(benchmark::kMillisecond);

// An engine with its console open over 128 lines, on either device.
class ConsoleScene {
 public:
  explicit ConsoleScene(bool recording) {
    // The built game folder holds the sprite shaders.
    std::filesystem::current_path(CORVANTIS_GAME_DIR);
    qzFileSystem::AddSource(new qzFolderSource);
    g_engine = &engine_;
    engine_.Setup(0);
    window_ = qzWindow::Create(u"text bench", qzIntRect{0, 0, 800, 600}, false);
    engine_.SetWindow(window_);
    if (recording) {
      script_.countOnly = true;
      auto adapter = std::make_unique<sysRecordingAdapter>(script_);
      recording_ = adapter.get();
      video_ = new D3D9Video(std::move(adapter));
    } else {
      sysKeepGLDriverLoaded();
      video_ = CreateVideo();
    }
    video_->CreateOrReset(window_, qzVideoSize{800, 600}, nullptr);
    engine_.Init(video_, nullptr, nullptr, u"English");
    engine_.SetDefaultFont(qzFont::CreateWithSets(31, u"DejaVu Sans", 12, true, 0.25f, 2.0f, kWhite, kBlack));
    engine_.StartLoop();
    // 70 characters a line: "line NNN " and 61 more.
    for (int i = 0; i < 128; ++i)
      ConsolePrintf(g_logHub, "^3line %3d^7 %hs", i, "of the console, long enough to fill seventy characters a row.");
    engine_.Console()->Enter();
    engine_.Console()->Update(2.0f);
  }
  ~ConsoleScene() {
    engine_.Shutdown();
    g_engine = nullptr;
    qzFileSystem::RemoveAllSources();
  }
  // Each frame starts from zero counts. On llvmpipe the frame is presented,
  // so what was drawn is rasterised within the frame it belongs to.
  void Frame() {
    if (recording_) recording_->ClearCalls();
    video_->BeginScene();
    engine_.Console()->Render();
    video_->EndScene();
    if (!recording_) video_->Present();
  }
  void Quads(int count) {
    if (recording_) recording_->ClearCalls();
    video_->BeginScene();
    for (int i = 0; i < count; ++i)
      engine_.SpriteBatcher()->DrawRect(qzRect{0, 0, 8, 8}, kWhite, engine_.SpriteBatcher()->SolidShader());
    video_->EndScene();
  }
  // Quads the last frame drew, two triangles each.
  uint64_t LastQuads() const { return recording_ ? recording_->PrimitiveCount() / 2 : 0; }

 private:
  sysRecordingScript script_;
  sysRecordingAdapter* recording_ = nullptr;  // owned by the video
  qzEngine engine_;
  qzWindow* window_ = nullptr;
  qzVideo* video_ = nullptr;
};

void ConsoleOnRecordingDevice(benchmark::State& state) {
  ConsoleScene scene(true);
  for (auto _ : state) scene.Frame();
  const double console = SecondsOf([&] { scene.Frame(); }, 20);
  const uint64_t drawn = scene.LastQuads();
  const double quads = SecondsOf([&] { scene.Quads(static_cast<int>(drawn)); }, 20);
  state.counters["quads"] = static_cast<double>(drawn);
  state.counters["console_ms"] = console * 1000.0;
  state.counters["vs_goal"] = console * 1000.0 / 1.0;
  state.counters["vs_bare_quads"] = console / quads;
}
BENCHMARK(ConsoleOnRecordingDevice)->Unit(benchmark::kMillisecond);

void ConsoleOnLlvmpipe(benchmark::State& state) {
  ConsoleScene scene(false);
  // The first frames compile the sprite programs and upload the glyph pages,
  // and took most of a run of one to three frames: the figure is of frames in
  // play, after these.
  for (int i = 0; i < 10; ++i) scene.Frame();
  for (auto _ : state) scene.Frame();
}
BENCHMARK(ConsoleOnLlvmpipe)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
