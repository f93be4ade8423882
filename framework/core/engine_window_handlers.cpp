// The engine's window message handlers: typed characters, size, move and the
// close request.
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "render/video/video.h"

namespace {

class qzCharHandler : public qzWindowMessageHandler {
 public:
  explicit qzCharHandler(qzEngine& engine) : qzWindowMessageHandler({WM_CHAR}), engine_(engine) {}
  int64_t Handle(qzWindow*, uint32_t, uint64_t wParam, int64_t) override {
    // Tab, line feed, Return and Escape are keys, not text; the grave accent
    // and tilde come from the console key and must not land in its line.
    switch (wParam) {
      case 9:
      case 10:
      case 13:
      case 27:
      case 96:
      case 126: return 0;
      default:
        if (engine_.Input()) engine_.Input()->OnCharacter(static_cast<char16_t>(wParam));
        return 0;
    }
  }

 private:
  qzEngine& engine_;
};

class qzSizeHandler : public qzWindowMessageHandler {
 public:
  explicit qzSizeHandler(qzEngine& engine) : qzWindowMessageHandler({WM_SIZE}), engine_(engine) {}
  int64_t Handle(qzWindow* window, uint32_t, uint64_t, int64_t) override {
    if (window->fullScreen) return 0;
    sysGetClientSize(window->NativeHandle(), window->width, window->height);
    window->clientRect.right = window->clientRect.left + window->width;
    window->clientRect.bottom = window->clientRect.top + window->height;
    if (engine_.Video()) engine_.Video()->CreateOrReset(nullptr, qzVideoSize{window->width, window->height}, nullptr);
    return 0;
  }

 private:
  qzEngine& engine_;
};

class qzMoveHandler : public qzWindowMessageHandler {
 public:
  qzMoveHandler() : qzWindowMessageHandler({WM_MOVE}) {}
  int64_t Handle(qzWindow* window, uint32_t, uint64_t, int64_t lParam) override {
    window->clientRect.left = static_cast<int16_t>(lParam & 0xFFFF);
    window->clientRect.top = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    window->clientRect.right = window->clientRect.left + window->width;
    window->clientRect.bottom = window->clientRect.top + window->height;
    return 0;
  }
};

class qzCloseHandler : public qzWindowMessageHandler {
 public:
  explicit qzCloseHandler(qzEngine& engine) : qzWindowMessageHandler({WM_CLOSE}), engine_(engine) {}
  // Returning 0 keeps the window: it stays until the engine shuts down.
  int64_t Handle(qzWindow*, uint32_t, uint64_t, int64_t) override {
    engine_.SetRunning(false);
    return 0;
  }

 private:
  qzEngine& engine_;
};

}  // namespace

void qzEngine::InstallWindowHandlers() {
  if (!windowHandlers_.empty()) return;  // set-up again keeps the first set
  windowHandlers_.push_back(std::make_unique<qzCharHandler>(*this));
  windowHandlers_.push_back(std::make_unique<qzSizeHandler>(*this));
  windowHandlers_.push_back(std::make_unique<qzMoveHandler>());
  windowHandlers_.push_back(std::make_unique<qzCloseHandler>(*this));
  for (auto& handler : windowHandlers_) AddWindowHandler(handler.get());
}
