// One frame (input, update, drawing) of a toolkit screen holding a list box
// of 1,000 items and a column list of 200 rows of two cells, on the recording
// device, against sending the same draws straight to the sprite batcher
// ("vs_direct_draws", goal: within 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "bench/support/rounds.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "frontend/widgets/list_box.h"
#include "frontend/widgets/panel.h"
#include "render/text/font.h"
#include "render/video/d3d9_video.h"
#include "render/video/sprite_batcher.h"
#include "sys/video/recording_device.h"

namespace {

using benchrounds::SecondsOf;

// Sets up an engine, a video over the recording device and the widget tree once, then draws the
// same screen in two ways: ToolkitFrame through the widgets and DirectFrame by hand. Both share
// the batcher, the font and the device, so their times differ only by what the toolkit adds. The
// hand-written coordinates repeat the layout made in the constructor; a change to one must be made
// in the other.
class ListScreen {
 public:
  ListScreen() {
    std::filesystem::current_path(CORVANTIS_GAME_DIR);  // the sprite shaders
    qzFileSystem::AddSource(new qzFolderSource);
    g_engine = &engine_;
    engine_.Setup(0);
    window_ = qzWindow::Create(u"toolkit bench", qzIntRect{0, 0, 800, 600}, false);
    engine_.SetWindow(window_);
    // Counted, not formatted: the time is the toolkit's, not the call log's.
    script_.countOnly = true;
    auto adapter = std::make_unique<sysRecordingAdapter>(script_);
    // Taken before the move below, which leaves the local pointer empty; both frames need it to
    // clear the recorded calls.
    recording_ = adapter.get();
    video_ = new D3D9Video(std::move(adapter));
    video_->CreateOrReset(window_, qzVideoSize{800, 600}, nullptr);
    engine_.Init(video_, nullptr, nullptr, u"English");
    font_ =
        qzFont::CreateWithSets(31, u"DejaVu Sans", 12, true, 0.25f, 2.0f, qzColour{1, 1, 1, 1}, qzColour{0, 0, 0, 1});
    engine_.SetDefaultFont(font_);
    engine_.StartLoop();
    root_.SetSize(800, 600);
    stack_.Push(&root_);
    Place(list_, 20, 20, 360, 560);
    for (int i = 0; i < 1000; ++i) list_.InsertItem(qzNewListItem(u"Item of the list", font_, true), -1);
    // DirectFrame highlights the same row: item 3 at 30 units a row, so y from 90 to 120.
    list_.SetSelection(3);
    // Starts 20 units lower than the list, which leaves y 20 to 40 free for the column headers.
    Place(table_, 420, 40, 360, 540);
    for (int i = 0; i < 200; ++i) {
      qzNewColumnRow row(2);
      row.cells[0].text.SetText(u"Host game");
      row.cells[1].text.SetText(u"3");
      table_.AddRow(row);
    }
    table_.SetSelection(1);
  }
  ~ListScreen() {
    // Runs while the widgets, which are members, still exist. The global pointer is cleared after
    // it, since it must not outlast engine_.
    engine_.Shutdown();
    g_engine = nullptr;
    qzFileSystem::RemoveAllSources();
  }

  void ToolkitFrame() {
    recording_->ClearCalls();
    qzWidgetContext context{&stack_, 0.016f};
    // Input and update count towards the toolkit's time, though DirectFrame has no equivalent for
    // them.
    root_.HandleInput(context);
    root_.Update(context);
    video_->BeginScene();
    qzSpriteBatcher* batcher = engine_.SpriteBatcher();
    batcher->SetVirtualResolution(800, 600);
    root_.Draw(context);
    batcher->ResetVirtualResolution();
    video_->EndScene();
  }

  // The draws the frame makes, sent by hand: the frames, the bars, the
  // highlights, every item and cell text, the headers and the viewports.
  void DirectFrame() {
    recording_->ClearCalls();
    video_->BeginScene();
    qzSpriteBatcher* b = engine_.SpriteBatcher();
    b->SetVirtualResolution(800, 600);
    qzShaderInstance* shader = b->AlphaShader();
    const qzColour white{1, 1, 1, 1};
    b->DrawRectAligned(qzRect{0, 0, 800, 600}, 0, white, shader);
    b->SetViewport(b, qzRect{0, 0, 800, 600}, 0, 1);
    b->DrawRectAligned(qzRect{0, 0, 800, 600}, 0, white, shader);
    // The list's frame reaches 2 units past it on each side: 20 to 380 becomes 18 to 382.
    b->DrawRectAligned(qzRect{18, 18, 382, 582}, 0, white, shader);
    // Within this viewport, positions count from the list's own corner, so its first item is drawn
    // at 0, 0.
    b->SetViewport(b, qzRect{20, 20, 380, 580}, 0, 1);
    for (int part = 0; part < 5; ++part) b->DrawRectAligned(qzRect{340, 0, 360, 20}, 0, white, shader);
    // Sends every item, though at 30 units a row only the first 19 reach into the viewport's
    // height of 560.
    for (int i = 0; i < 1000; ++i) {
      const float y = 30.0f * static_cast<float>(i);
      if (i == 3) b->DrawRectAligned(qzRect{0, y, 340, y + 30}, 0, white, shader);
      b->DrawTextAligned(u"Item of the list", font_, qzVector2{0, y}, 0, white, shader, false);
    }
    b->SetViewport(b, qzRect{0, 0, 800, 600}, 0, 1);
    b->DrawRectAligned(qzRect{418, 38, 782, 582}, 0, white, shader);
    b->DrawRectAligned(qzRect{418, 18, 782, 42}, 0, white, shader);
    b->DrawRectAligned(qzRect{420, 20, 780, 40}, 0, white, shader);
    b->DrawTextAligned(u"Header 1", font_, qzVector2{420, 20}, 0, white, shader, false);
    // The second column starts 100 units after the first, as the second cell of each row does
    // below.
    b->DrawTextAligned(u"Header 2", font_, qzVector2{520, 20}, 0, white, shader, false);
    b->SetViewport(b, qzRect{420, 40, 780, 580}, 0, 1);
    for (int part = 0; part < 5; ++part) b->DrawRectAligned(qzRect{340, 0, 360, 20}, 0, white, shader);
    for (int i = 0; i < 200; ++i) {
      const float y = 30.0f * static_cast<float>(i);
      if (i == 1) b->DrawRectAligned(qzRect{0, y, 340, y + 30}, 0, white, shader);
      b->DrawTextAligned(u"Host game", font_, qzVector2{0, y}, 0, white, shader, false);
      b->DrawTextAligned(u"3", font_, qzVector2{100, y}, 0, white, shader, false);
    }
    b->SetViewport(b, qzRect{0, 0, 800, 600}, 0, 1);
    b->ResetVirtualResolution();
    video_->EndScene();
  }

 private:
  // Takes a corner and a size, while the qzRect values in DirectFrame hold two corners: 20, 20,
  // 360, 560 here is 20, 20, 380, 580 there.
  template <class W>
  void Place(W& widget, float x, float y, float w, float h) {
    root_.AddChild(&widget);
    widget.SetPosition(x, y);
    widget.SetSize(w, h);
  }

  sysRecordingScript script_;
  sysRecordingAdapter* recording_ = nullptr;
  // Declared before the widgets, so it is destroyed after them.
  qzEngine engine_;
  qzWindow* window_ = nullptr;
  qzVideo* video_ = nullptr;
  qzFont* font_ = nullptr;
  qzFocusStack stack_;
  qzNewPanel root_;
  qzNewListBox list_;
  qzNewColumnList table_;
};

void ToolkitListFrame(benchmark::State& state) {
  ListScreen screen;
  for (auto _ : state) screen.ToolkitFrame();
  // Measured apart from the loop above, with the same count for both sides, so that the ratio
  // compares like with like: 3 ms against 2 ms gives 1.5.
  const double toolkit = SecondsOf([&] { screen.ToolkitFrame(); }, 20);
  const double direct = SecondsOf([&] { screen.DirectFrame(); }, 20);
  state.counters["frame_ms"] = toolkit * 1000.0;
  state.counters["vs_direct_draws"] = toolkit / direct;
}
BENCHMARK(ToolkitListFrame)->Unit(benchmark::kMillisecond);

}  // namespace
