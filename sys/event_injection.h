// Test fixtures of the platform layer: system events made up in the process,
// so tests drive the window and the input devices through the real event path.
#pragma once

#include <string>

// code is a keyboard code (DirectInput offset).
void sysInjectKey(int code, bool down);
void sysInjectText(const std::string& utf8);
// x, y: position in the window's client area; dx, dy: relative movement.
void sysInjectMouseMotion(int x, int y, int dx, int dy);
// button 0-4: left, right, middle, X1, X2.
void sysInjectMouseButton(int button, bool down);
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
