// The game window as an SDL window with an OpenGL surface, and its message
// queue: SDL events become the Windows message numbers the engine's window
// handlers are written against.
#pragma once

#include <cstdint>
#include <string>

// Message numbers the handlers rely on.
constexpr uint32_t WM_DESTROY = 2;
constexpr uint32_t WM_MOVE = 3;
constexpr uint32_t WM_SIZE = 5;
constexpr uint32_t WM_ACTIVATE = 6;
constexpr uint32_t WM_CLOSE = 16;
constexpr uint32_t WM_QUIT = 18;
constexpr uint32_t WM_KEYDOWN = 256;
constexpr uint32_t WM_KEYUP = 257;
constexpr uint32_t WM_CHAR = 258;
constexpr uint32_t WM_SYSCOMMAND = 274;
constexpr uint32_t WM_ENTERSIZEMOVE = 561;
constexpr uint32_t SC_KEYMENU = 0xF100;

// Windows virtual-key codes carried by WM_KEYDOWN.
constexpr uint32_t VK_BACK = 8;
constexpr uint32_t VK_RETURN = 13;
constexpr uint32_t VK_ESCAPE = 27;

struct sysMessage {
  void* window;  // the native window the message belongs to
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

// The display the game draws on: SDL's video and, under X, the connection
// to the X server. sysOpenDisplay opens it and holds it open until
// sysCloseDisplay, so that the desktop's size and the window come over one
// connection: an X server whose last client leaves resets itself and drops
// whoever connects meanwhile. NotYet means that the display may still come:
// an X server is named (DISPLAY) but does not take the connection yet (it is
// starting, or resetting); why then says which call failed and why.
enum class sysDisplayState { Open, NotYet, Unusable };
sysDisplayState sysOpenDisplay(std::string* why = nullptr);
void sysCloseDisplay();

// Why SDL's video cannot start here, naming the call, SDL's answer and, under
// X, what connecting to the X server's socket answers.
std::string sysVideoFailure();

// Creates a hidden window whose client area is the given rectangle. A full
// screen window covers the desktop at the desktop's size, and its client
// area stays the size asked for: the frame's pixels, shown scaled to fit.
// Null when SDL cannot make one; error then says why.
void* sysCreateGLWindow(const std::string& utf8Title, int left, int top, int width, int height, bool fullScreen,
                        std::string* error = nullptr);
// Where a frame of frameWidth x frameHeight pixels shows in a window of
// windowWidth x windowHeight: scaled as large as fits with its shape kept
// and centred, the rest of the window black (a full-screen window covers a
// desktop of any size). Offsets from the window's top-left corner.
struct sysFrameRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
sysFrameRect sysFitFrame(int frameWidth, int frameHeight, int windowWidth, int windowHeight);

// A full-screen window's frame pixels per pixel of the window (the frame
// shown scaled to fit); 1 for any other window.
double sysFramePixelsPerWindowPixel(void* window);

void sysDestroyWindow(void* window);
void sysShowWindow(void* window);
void sysGetClientSize(void* window, int& width, int& height);
// The client area's top-left corner on the desktop.
void sysGetClientOrigin(void* window, int& left, int& top);
void sysGetDesktopSize(int& width, int& height);
void sysShowCursor(bool show);

// Reads the system's pending events into the message queue.
void sysPumpMessages();
// Takes the oldest queued window message; never waits.
bool sysPeekMessage(sysMessage& out);
// What a window does with a message no handler takes.
int64_t sysDefWindowProc(const sysMessage& message);

// True while the window has the input focus ("the game window is in front").
bool sysIsForeground(void* window);
// Headless runs never receive focus: 1 or 0 forces the answer, -1 asks SDL.
void sysSetForegroundOverride(int value);
