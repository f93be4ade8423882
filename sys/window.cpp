#include "sys/window.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include "sys/event_pump.h"
#include "sys/input.h"
#include "sys/video/gl_device.h"

namespace {

// Bounds the queue when nobody pumps messages (input-only use, tests).
constexpr size_t kMaxQueuedMessages = 4096;

std::deque<sysMessage> g_messages;
int g_foregroundOverride = -1;

// A full-screen window's client area as the game asked for it: the frame's
// pixels, whatever the desktop's size.
struct ClientSize {
  int width, height;
};
std::map<SDL_Window*, ClientSize> g_fullScreenClients;

void Post(SDL_Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
  if (g_messages.size() >= kMaxQueuedMessages) g_messages.pop_front();
  g_messages.push_back(sysMessage{window, message, wParam, lParam});
}

int64_t PackPoint(int low, int high) {
  return static_cast<int64_t>((static_cast<uint32_t>(low) & 0xFFFFu) | ((static_cast<uint32_t>(high) & 0xFFFFu) << 16));
}

// The game window is the only window; events of a closed one, and the quit
// request that carries no window, go to it.
SDL_Window* EventWindow(uint32_t windowId) {
  SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
  return window ? window : SDL_GL_GetCurrentWindow() ? SDL_GL_GetCurrentWindow() : SDL_GetKeyboardFocus();
}

void PostText(SDL_Window* window, const char* utf8) {
  // UTF-8 to UTF-16 units, one WM_CHAR each.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    uint32_t cp = *p++;
    int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    if (extra) cp &= (0x3Fu >> extra);
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) cp = (cp << 6) | (*p++ & 0x3Fu);
    if (extra) continue;  // truncated sequence
    if (cp >= 0x10000) {
      cp -= 0x10000;
      Post(window, WM_CHAR, 0xD800 + (cp >> 10), 1);
      Post(window, WM_CHAR, 0xDC00 + (cp & 0x3FF), 1);
    } else {
      Post(window, WM_CHAR, cp, 1);
    }
  }
}

// The display the start-up holds open (sysOpenDisplay).
bool g_displayHeld = false;

// The X display SDL's X11 driver would use: DISPLAY, when SDL is left to
// choose its driver or told to take X11's. Empty otherwise.
std::string XDisplayName() {
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && *driver && SDL_strcasecmp(driver, "x11") != 0) return "";
  const char* display = SDL_getenv("DISPLAY");
  return display ? display : "";
}

// What connecting to the local X server's socket answers: "" when it takes
// the connection, else the call and the system's reason. A display on
// another machine is not tried.
std::string ProbeXSocket(const std::string& display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return "DISPLAY \"" + display + "\" names no display number";
  const std::string host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return "it is on another machine (not tried from here)";
  const char* digits = display.c_str() + colon + 1;
  char* end = nullptr;
  const long number = std::strtol(digits, &end, 10);
  if (end == digits || number < 0) return "DISPLAY \"" + display + "\" names no display number";
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("socket: ") + std::strerror(errno);
  const bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const int error = errno;
  close(fd);
  return taken ? "" : "connect to " + path + ": " + std::strerror(error);
}

}  // namespace

std::string sysVideoFailure() {
  std::string why = std::string(SDL_GetError()) + " (SDL_InitSubSystem(SDL_INIT_VIDEO)";
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  why += driver && *driver ? std::string(", SDL_VIDEODRIVER=") + driver + ")" : std::string(")");
  const std::string display = XDisplayName();
  if (display.empty()) {
    if (!driver || !*driver) why += "; no DISPLAY is set";
    return why;
  }
  const std::string socket = ProbeXSocket(display);
  why += "; the X server on " + display;
  why += socket.empty() ? " takes connections but did not answer SDL's" : ": " + socket;
  return why;
}

sysDisplayState sysOpenDisplay(std::string* why) {
  if (g_displayHeld) return sysDisplayState::Open;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    g_displayHeld = true;
    return sysDisplayState::Open;
  }
  if (why) *why = sysVideoFailure();
  // An X server that is named may be starting or resetting; nothing else
  // comes by waiting.
  return XDisplayName().empty() ? sysDisplayState::Unusable : sysDisplayState::NotYet;
}

void sysCloseDisplay() {
  if (!g_displayHeld) return;
  g_displayHeld = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void sysRouteWindowEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // The desktop's quit arrives here (and SIGTERM, where the program has
      // not caught it itself: sys/termination.h); the game treats it as a
      // close request of its window.
      Post(EventWindow(0), WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT: {
      SDL_Window* window = EventWindow(event.window.windowID);
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Post(window, WM_SIZE, 0, PackPoint(event.window.data1, event.window.data2));
          break;
        case SDL_WINDOWEVENT_MOVED: Post(window, WM_MOVE, 0, PackPoint(event.window.data1, event.window.data2)); break;
        case SDL_WINDOWEVENT_CLOSE: Post(window, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Post(window, WM_ACTIVATE, 1, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Post(window, WM_ACTIVATE, 0, 0); break;
        default: break;
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      SDL_Window* window = EventWindow(event.key.windowID);
      const int scancode = event.key.keysym.scancode;
      const int code = sysScancodeToKeyCode(scancode);
      // lParam as Windows packs it: repeat count, scan code, extended flag.
      const int64_t lParam = 1 | ((code & 0x7F) << 16) | ((code & 0x80) ? (1 << 24) : 0);
      const uint32_t vk = static_cast<uint32_t>(sysScancodeToVirtualKey(scancode));
      Post(window, event.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, lParam);
      // Text input never reports Backspace; the text fields need it as a character.
      if (event.type == SDL_KEYDOWN && vk == VK_BACK) Post(window, WM_CHAR, VK_BACK, lParam);
      break;
    }
    case SDL_TEXTINPUT: PostText(EventWindow(event.text.windowID), event.text.text); break;
    default: break;
  }
}

void* sysCreateGLWindow(const std::string& utf8Title, int left, int top, int width, int height, bool fullScreen,
                        std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = "no video: " + sysVideoFailure();
    return nullptr;
  }
  sysKeepGLDriverLoaded();
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  // Full screen covers the desktop at its own size: the display's mode is
  // never switched (a server may offer no mode of the game's size, and SDL's
  // window and the server's then disagreed on the size), and the device shows
  // the frame scaled into it (sysGLDevice's window pass).
  int x = left, y = top, w = width, h = height;
  if (fullScreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Made at the desktop's size too: without a window manager the request
    // to fill the screen goes unheard, SDL takes the window for the desktop's
    // size and the server keeps it at the size it was made.
    const SDL_Point corner{left, top};
    const int display = std::max(0, SDL_GetPointDisplayIndex(&corner));
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) == 0) {
      x = bounds.x;
      y = bounds.y;
      w = bounds.w;
      h = bounds.h;
    }
  }
  SDL_Window* window = SDL_CreateWindow(utf8Title.c_str(), x, y, w, h, flags);
  if (!window) {
    if (error) *error = std::string("SDL_CreateWindow (OpenGL): ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  if (fullScreen) g_fullScreenClients[window] = ClientSize{width, height};
  // A new window reports where it is, as it does on Windows: without a window
  // manager SDL never sends a move for the position it was created at.
  SDL_GetWindowPosition(window, &x, &y);
  Post(window, WM_MOVE, 0, PackPoint(x, y));
  return window;
}

void sysDestroyWindow(void* window) {
  if (!window) return;
  g_fullScreenClients.erase(static_cast<SDL_Window*>(window));
  SDL_DestroyWindow(static_cast<SDL_Window*>(window));
  // Messages still queued for it would reach a dead handle.
  for (auto it = g_messages.begin(); it != g_messages.end();) it = it->window == window ? g_messages.erase(it) : it + 1;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

sysFrameRect sysFitFrame(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
  sysFrameRect fit;
  if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return fit;
  // The narrower way decides the scale; the other is rounded to whole pixels.
  const int64_t across = static_cast<int64_t>(windowWidth) * frameHeight;
  const int64_t down = static_cast<int64_t>(windowHeight) * frameWidth;
  if (across <= down) {
    fit.width = windowWidth;
    fit.height = static_cast<int>((across + frameWidth / 2) / frameWidth);
  } else {
    fit.height = windowHeight;
    fit.width = static_cast<int>((down + frameHeight / 2) / frameHeight);
  }
  fit.x = (windowWidth - fit.width) / 2;
  fit.y = (windowHeight - fit.height) / 2;
  return fit;
}

double sysFramePixelsPerWindowPixel(void* window) {
  auto fullScreen = g_fullScreenClients.find(static_cast<SDL_Window*>(window));
  if (fullScreen == g_fullScreenClients.end()) return 1.0;
  int width = 0, height = 0;
  SDL_GetWindowSize(fullScreen->first, &width, &height);
  const sysFrameRect fit = sysFitFrame(fullScreen->second.width, fullScreen->second.height, width, height);
  return fit.width > 0 ? static_cast<double>(fullScreen->second.width) / fit.width : 1.0;
}

void sysShowWindow(void* window) {
  if (window) SDL_ShowWindow(static_cast<SDL_Window*>(window));
}

void sysGetClientSize(void* window, int& width, int& height) {
  width = height = 0;
  auto fullScreen = g_fullScreenClients.find(static_cast<SDL_Window*>(window));
  if (fullScreen != g_fullScreenClients.end()) {
    width = fullScreen->second.width;
    height = fullScreen->second.height;
  } else if (window) {
    SDL_GetWindowSize(static_cast<SDL_Window*>(window), &width, &height);
  }
}

void sysGetClientOrigin(void* window, int& left, int& top) {
  left = top = 0;
  if (window) SDL_GetWindowPosition(static_cast<SDL_Window*>(window), &left, &top);
}

void sysGetDesktopSize(int& width, int& height) {
  width = 800;
  height = 600;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    width = mode.w;
    height = mode.h;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void sysShowCursor(bool show) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void sysPumpMessages() { sysPumpEvents(); }

bool sysPeekMessage(sysMessage& out) {
  if (g_messages.empty()) return false;
  out = g_messages.front();
  g_messages.pop_front();
  return true;
}

int64_t sysDefWindowProc(const sysMessage&) {
  // SDL does the desktop's default work itself; nothing is left to do here.
  return 0;
}

bool sysIsForeground(void* window) {
  if (g_foregroundOverride >= 0) return g_foregroundOverride != 0;
  if (!window) return false;
  return (SDL_GetWindowFlags(static_cast<SDL_Window*>(window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void sysSetForegroundOverride(int value) { g_foregroundOverride = value; }
