// The engine's input step: input update, the screenshot key and the console
// keys, then the current state object's input.
#include "engine/core/screenshot.h"
#include "engine/input/input.h"
#include "framework/console/gui_console.h"
#include "framework/core/engine.h"
#include "render/video/video.h"

void qzEngine::ProcessInput(float frameTime) {
  const float saved = frameTime_;
  frameTime_ = frameTime;
  if (input_) {
    input_->Update(frameTime);
    if (input_->Pressed(kKeyPrintScreen)) TakeScreenshot();
    if (console_ && console_->IsOpen()) {
      if (input_->Pressed(kKeyGrave) || input_->Pressed(kKeyEscape)) console_->Leave();
      else console_->HandleInput();
    } else if (console_ && input_->Pressed(kKeyGrave)) {
      console_->Enter();
    } else if (current_) {
      current_->HandleInput();
    }
  }
  frameTime_ = saved;
}

void qzEngine::TakeScreenshot() {
  if (!video_) return;
  std::vector<uint32_t> pixels;
  if (!video_->ReadFrontBuffer(pixels)) return;
  const qzWideString name = NextScreenshotName();
  if (!name.empty() && !WriteScreenshot(name, pixels, video_->ViewportWidth(), video_->ViewportHeight()))
    LogWarning(g_logHub, "qzEngine: Cannot write %s", name);
  // The time spent saving is not a frame.
  timer_.Reset();
}
