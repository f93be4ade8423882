// Test fixtures of the platform layer: system events made up in the process,
// so tests drive the window and the input devices through the real event path.
#pragma once

#include <cstdint>
#include <string>

// code is a keyboard code (DirectInput offset).
void sysInjectKey(int code, bool down);
void sysInjectText(const std::string& utf8);
// x, y: position in the window's client area; dx, dy: relative movement,
// over the given native window (none: over no window of the game's).
void sysInjectMouseMotion(int x, int y, int dx, int dy, void* window = nullptr);
// button 0-4: left, right, middle, X1, X2.
void sysInjectMouseButton(int button, bool down);
// Key and button events that happened at the given time (milliseconds of
// the input clock below), however late a frame reads them.
void sysInjectKeyAt(int code, bool down, uint32_t time);
void sysInjectMouseButtonAt(int button, bool down, uint32_t time);
// The clock input events are timed by, in milliseconds.
uint32_t sysInputClock();
// Notches turned away from the user are positive.
void sysInjectWheel(int notches);
void sysInjectFocus(bool gained);
void sysInjectQuit();

// A virtual controller with the given axes and buttons; returns its index
// among the attached controllers, -1 on failure. From then on controllers
// report also while no window has the focus.
int sysAttachVirtualJoystick(int axes, int buttons);
void sysDetachVirtualJoysticks();
void sysSetVirtualJoystickButton(int index, int button, bool down);
void sysSetVirtualJoystickAxis(int index, int axis, int value);
