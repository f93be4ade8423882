/*
 * Creates the game window through the sys layer and passes its messages to the registered
 * handlers. WindowProc gets no window object, so it reads a file-wide current pointer, which
 * creation, Show, PumpMessages and Acquire set while holding the window lock. A message goes to
 * the first handler that lists its number, then to a few built-in cases, then to the system
 * default.
 */
#include "engine/platform/window.h"

#include <algorithm>

#include "engine/log/log_hub.h"

namespace {

qzWindow* g_current = nullptr;
int g_windowCount = 0;

}  // namespace

std::vector<qzWindowMessageHandler*>& WindowHandlers() {
  // Never destroyed: static objects (the engine) remove their handlers at exit.
  static auto* handlers = new std::vector<qzWindowMessageHandler*>;
  return *handlers;
}

void AddWindowHandler(qzWindowMessageHandler* handler) { WindowHandlers().push_back(handler); }

void RemoveWindowHandler(qzWindowMessageHandler* handler) {
  auto& list = WindowHandlers();
  auto it = std::find(list.begin(), list.end(), handler);
  // Erases one entry at most: a handler added twice stays registered once, and an unknown one is
  // ignored.
  if (it != list.end()) list.erase(it);
}

qzLock& qzWindow::WindowLock() {
  static qzLock lock;
  return lock;
}

qzWindow* qzWindow::Current() { return g_current; }

qzWindow* qzWindow::Create(const qzWideString& title, const qzIntRect& rect, bool fullScreen) {
  return new qzWindow(title, rect, fullScreen);
}

void qzWindow::InitWindowClass() {
  // Logged whenever the count is zero, so again if a window is made after all others are gone.
  if (g_windowCount == 0) LogVerbose(g_logHub, "qzWindow: Windowing system inited");
  ++g_windowCount;
}

qzWindow::qzWindow(const qzWideString& title, const qzIntRect& rect, bool fullScreen) : fullScreen(fullScreen) {
  InitWindowClass();
  {
    qzLockGuard hold(WindowLock());
    // Set before the call below so that messages dispatched during creation already find this
    // window.
    g_current = this;
    // The window manager adds its frame outside the client rectangle, so the
    // rectangle is the client area as asked for.
    handle = sysCreateGLWindow(qzWideToUtf8(title), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                               fullScreen, &createError);
    g_current = nullptr;
    if (!handle) LogWarning(g_logHub, "qzWindow: Cannot create the window: %hs", createError.c_str());
  }
  sysGetClientSize(handle, width, height);
  if (fullScreen) sysShowCursor(false);
}

qzWindow::~qzWindow() {
  --g_windowCount;
  sysDestroyWindow(handle);
}

void qzWindow::Show() {
  qzLockGuard hold(WindowLock());
  g_current = this;
  sysShowWindow(handle);
  g_current = nullptr;
}

void qzWindow::PumpMessages() {
  qzLockGuard hold(WindowLock());
  qzWindow* previous = g_current;
  g_current = this;
  sysPumpMessages();
  sysMessage message;
  while (sysPeekMessage(message)) WindowProc(message.window, message.message, message.wParam, message.lParam);
  // Puts back the earlier value instead of null, so a window set by an outer caller stays current.
  g_current = previous;
}

void qzWindow::Acquire() {
  WindowLock().Enter();
  g_current = this;
}

void qzWindow::Release() {
  // Cleared while the lock is still held, so the next holder cannot have its own value wiped.
  g_current = nullptr;
  WindowLock().Leave();
}

int64_t qzWindow::WindowProc(void* handle, uint32_t message, uint64_t wParam, int64_t lParam) {
  const sysMessage raw{handle, message, wParam, lParam};
  qzWindow* window = g_current;
  if (!window) return sysDefWindowProc(raw);
  // During creation the member is still null; the first message supplies it, so handlers can
  // already use it.
  if (!window->handle) window->handle = handle;
  // A handler may remove itself while it runs (the movie key handler does
  // not, but nothing forbids it), so the list is copied first.
  const std::vector<qzWindowMessageHandler*> handlers = WindowHandlers();
  for (qzWindowMessageHandler* handler : handlers)
    for (uint32_t listed : handler->messages)
      if (listed == message) return handler->Handle(window, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_QUIT:
    case WM_ENTERSIZEMOVE: return 0;
    case WM_SYSCOMMAND:
      // Swallowed so that the Alt key does not open the window menu.
      if (wParam == SC_KEYMENU) return 0;
      break;
    default: break;
  }
  return sysDefWindowProc(raw);
}
