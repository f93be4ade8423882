// qzWindow, the game window, and its message handlers: each message the
// window receives is offered to a process-wide list of handlers, each of which
// names the message numbers it takes. The engine installs handlers for typed
// characters, size, move and close; the movie player adds a key handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/lock.h"
#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"
#include "sys/window.h"

class qzWindow;

class qzWindowMessageHandler {
 public:
  explicit qzWindowMessageHandler(std::vector<uint32_t> messages) : messages(std::move(messages)) {}
  virtual ~qzWindowMessageHandler() = default;
  virtual int64_t Handle(qzWindow* window, uint32_t message, uint64_t wParam, int64_t lParam) = 0;

  std::vector<uint32_t> messages;
};

// The handler list, in the order added; changed on the main thread only.
void AddWindowHandler(qzWindowMessageHandler* handler);
void RemoveWindowHandler(qzWindowMessageHandler* handler);
std::vector<qzWindowMessageHandler*>& WindowHandlers();

// The abstract window the engine is written against.
class qzWindowInterface {
 public:
  virtual ~qzWindowInterface() {}
  virtual void Reserved0() = 0;
  virtual void Show() = 0;
  virtual void Reserved1() = 0;
  virtual void PumpMessages() = 0;
};

class qzWindow : public qzWindowInterface {
 public:
  // rect is the client area wanted on the desktop; a full-screen window
  // switches the display to its size.
  static qzWindow* Create(const qzWideString& title, const qzIntRect& rect, bool fullScreen);
  qzWindow(const qzWideString& title, const qzIntRect& rect, bool fullScreen);
  ~qzWindow() override;

  void Reserved0() override {}
  void Show() override;
  void Reserved1() override {}
  // Delivers every queued message to WindowProc; never waits.
  void PumpMessages() override;

  // The editor takes the window lock around work that may dispatch messages.
  void Acquire();
  void Release();

  static int64_t WindowProc(void* handle, uint32_t message, uint64_t wParam, int64_t lParam);
  static qzLock& WindowLock();
  static qzWindow* Current();

  // The SDL window, for the video device's OpenGL context.
  void* NativeHandle() const { return handle; }
  bool HasFocus() const { return sysIsForeground(handle); }

  int32_t width = 0;
  int32_t height = 0;
  qzIntRect clientRect;  // on the desktop; 0 until the first WM_MOVE
  bool fullScreen = false;
  void* handle = nullptr;
  // Why the window could not be made (logged too); empty once it was.
  std::string createError;

 private:
  static void InitWindowClass();
};
